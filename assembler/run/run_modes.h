// Choosing and running the mode of one program run.
#pragma once

#include <cstdio>
#include <string>

#include "run/command_line.h"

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

class PdfOutput;
// Hands the run's passwords, restriction letters, never-encrypt flag, key
// length and information pairs to an output that the run created.
void applyOutputSettings(PdfOutput& file, const RunSettings& settings);
int runListMode(RunSettings& settings);

struct InputRefusal;
// Tells on the error stream why the input name was refused for its form;
// nothing when its form is not the reason.
void reportRefusal(const std::string& name, const InputRefusal& refusal);
int runUpdateMode(RunSettings& settings);
