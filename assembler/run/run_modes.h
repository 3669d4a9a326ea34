// Choosing and running the mode of one program run.
#pragma once

#include <cstdio>
#include <string>

#include "run/command_line.h"

namespace folvane {

// Copies help.txt of the current folder to stream, or prints the banner when
// there is none (nothing when stream is null).
void printHelp(std::FILE* stream);

// Prints the version line to stream (nothing when stream is null).
void printVersion(std::FILE* stream);

// Whether the settings hold what the chosen mode needs.
bool modeRequirementMet(const RunSettings& settings);

// Runs the chosen mode, or prints the help text when its requirement fails.
// Returns the exit value.
int runMode(RunSettings& settings);

// The whole program: scan, mode, return to the saved folder. Returns the
// exit value.
int runFolvane(int argc, const char* const argv[]);

// The exit value of a run that failed to write an output.
inline constexpr int kExitWriteFailed = -1;

// Bodies of the modes that work on PDF files. A join or split run returns
// the total of pages inserted, or kExitWriteFailed.
int runJoinOrSplit(RunSettings& settings);
int runListMode(RunSettings& settings);
int runUpdateMode(RunSettings& settings);

}  // namespace folvane
