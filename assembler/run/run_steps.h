// Steps that the join, split and update runs share.
#pragma once

#include <string>

#include "run/command_line.h"

namespace folvane {

class PdfOutput;
struct InputRefusal;

// Hands the run's passwords, restriction letters, never-encrypt flag, key
// length and information pairs to an output that the run created.
void applyOutputSettings(PdfOutput& file, const RunSettings& settings);

// Tells on the error stream why the input name was refused for its form;
// nothing when its form is not the reason.
void reportRefusal(const std::string& name, const InputRefusal& refusal);

}  // namespace folvane
