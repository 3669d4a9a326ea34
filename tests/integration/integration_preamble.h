// What every integration test starts from: GoogleTest, the helpers that run
// folvane in a folder of real PDF files (join_run_support.h), the fixture
// generators and reference tools (fixtures.h), the oracle scripts
// (oracles.h), and the names the tests use from them unqualified.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "join_run_support.h"
#include "oracles.h"
#include "test_support.h"

namespace fs = std::filesystem;
namespace fx = testing_support::fixtures;
using namespace join_support;
using testing_support::ProcessResult;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::ScratchFolder;
using testing_support::writeFile;
