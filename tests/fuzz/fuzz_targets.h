// The fuzz targets: one entry function for each way outside input comes in.
// Each takes any bytes, must return on every input, and leaves nothing behind
// but its scratch files, which it removes. libFuzzer calls them through
// fuzz_main.cpp; the ordinary test suite replays the seed corpora and every
// input a fuzz run found on them (test_fuzz_replay.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_targets {

// Any bytes as an input file: opened, its pages walked, inserted page by
// page and whole into an output, read as a bookmark text file, closed; then
// copied whole as an update copies a file.
void wholeInput(const std::uint8_t* data, std::size_t size);
// Any bytes as a file whose cross-reference sections and trailers are read,
// every entry looked up, and a new table written from them.
void crossReference(const std::uint8_t* data, std::size_t size);
// The first line is a user password, the rest a file whose standard security
// handler is read and tried, and whose objects are decrypted; the bytes also
// give an output's passwords, permissions and key length, and its objects
// are encrypted with them.
void securityHandler(const std::uint8_t* data, std::size_t size);
// Any bytes as a page specification, applied to a three-page input whole and
// as a split run applies it (from a later page, into a part of two pages).
void pageSpecification(const std::uint8_t* data, std::size_t size);
// Any bytes as a script file of a join run (the first byte chooses a split
// run), in a folder that holds three input files.
void scriptFile(const std::uint8_t* data, std::size_t size);
// Any bytes as a bookmark text file loaded into an output of four pages,
// with and without bookmarks carried from an input; the outline it makes is
// checked to be a tree before it is written.
void bookmarkFile(const std::uint8_t* data, std::size_t size);
// Any bytes as a command line, its arguments separated by NUL bytes.
void commandLine(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name;  // the folder of its corpus and regressions
    void (*run)(const std::uint8_t* data, std::size_t size);
};

inline constexpr Target kTargets[] = {
    {"whole_input", wholeInput},           {"cross_reference", crossReference},
    {"security_handler", securityHandler}, {"page_specification", pageSpecification},
    {"script_file", scriptFile},           {"bookmark_file", bookmarkFile},
    {"command_line", commandLine},
};

}  // namespace fuzz_targets
