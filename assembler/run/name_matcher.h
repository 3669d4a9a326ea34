// A set of compiled regular expressions built from one pattern text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The library's own types, declared where it declares them.
struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace folvane {

struct CompiledPattern {
    pcre2_real_code_8* code = nullptr;
    std::string piece;  // the text it was compiled from
};

// A piece of a pattern text that the library would not compile.
struct RefusedPiece {
    std::string piece;
    std::string reason;      // the library's message
    std::size_t offset = 0;  // where in the piece the library stopped
};

class NameMatcher {
public:
    static constexpr std::int32_t kCaseless = 1;
    // Match data of 10 pairs (the whole match and groups 1 to 9): a match that
    // sets group 10 or above does not fit and counts as no match.
    static constexpr std::uint32_t kMatchPairs = 10;

    // Splits patternText at ";" and "," unless noSplit; each piece that
    // compiles is kept, the others are dropped and listed in refusedPieces.
    NameMatcher(const std::string& patternText, bool noSplit, std::int32_t options);
    ~NameMatcher();
    NameMatcher(const NameMatcher&) = delete;
    NameMatcher& operator=(const NameMatcher&) = delete;

    // Whether any expression matches name anywhere. An expression that the
    // library gives up on (its match limit, say) matches nothing, and says so
    // on the error stream.
    bool matches(const std::string& name) const;
    // The pieces dropped, in the order of the text.
    const std::vector<RefusedPiece>& refusedPieces() const { return refused; }
    std::int32_t options() const { return matchOptions; }

private:
    std::int32_t matchOptions = 0;
    std::uint32_t libraryOptions = 0;
    std::vector<CompiledPattern> patterns;
    std::vector<RefusedPiece> refused;
    pcre2_real_match_data_8* matchData = nullptr;
};

// Version text of the linked regular-expression library.
std::string regexLibraryVersion();

}  // namespace folvane
