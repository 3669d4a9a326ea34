// Compiles a pattern text into PCRE2 expressions, one per piece, and tests names against them. The
// constructor splits the text, compiles each piece, keeps each failure as a RefusedPiece, and
// creates one match data block that every match call reuses; the destructor frees the compiled
// codes and that block. The code-unit width must be defined before the header is included,
// selecting the 8-bit functions and types.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "run/name_matcher.h"

#include <pcre2.h>

#include "common/messages.h"

namespace folvane {

namespace {

bool isPieceSeparator(char c) { return c == ';' || c == ','; }

// The pieces between separators, in order: a separator at the start or two in
// a row give an empty piece, one at the very end adds none.
std::vector<std::string> splitPieces(const std::string& text, bool noSplit) {
    // With noSplit the whole text is one piece, separators included.
    if (noSplit) return {text};
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (isPieceSeparator(c)) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // "a;;b;" gives "a", "", "b". The text must not be empty here; the constructor returns before
    // calling on empty text.
    if (!isPieceSeparator(text.back())) pieces.push_back(piece);
    return pieces;
}

std::string errorMessage(int errorCode) {
    std::vector<PCRE2_UCHAR> buffer(256);
    // The returned length excludes the terminator; a negative result (an unknown code or too small
    // a buffer) falls back to "error N".
    const int length = pcre2_get_error_message(errorCode, buffer.data(), buffer.size());
    if (length < 0) return "error " + std::to_string(errorCode);
    return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
}

}  // namespace

NameMatcher::NameMatcher(const std::string& patternText, bool noSplit, std::int32_t options)
    : matchOptions(options), libraryOptions((options & kCaseless) ? PCRE2_CASELESS : 0u) {
    // Empty text leaves no patterns and no match data, so matches returns false for every name.
    if (patternText.empty()) return;

    for (const std::string& piece : splitPieces(patternText, noSplit)) {
        CompiledPattern compiled;
        compiled.piece = piece;
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        compiled.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(piece.data()), piece.size(), libraryOptions,
                                      &errorCode, &errorOffset, nullptr);
        if (compiled.code == nullptr) {
            refused.push_back({piece, errorMessage(errorCode), errorOffset});
            continue;
        }
        // A failed JIT compile is ignored, since pcre2_match then runs the interpreter.
        pcre2_jit_compile(compiled.code, PCRE2_JIT_COMPLETE);  // the interpreter serves when JIT is missing
        patterns.push_back(compiled);
    }
    // Match data exists only when some piece compiled; matches uses its absence to answer false at
    // once.
    if (!patterns.empty()) matchData = pcre2_match_data_create(kMatchPairs, nullptr);
}

NameMatcher::~NameMatcher() {
    for (CompiledPattern& compiled : patterns) pcre2_code_free(compiled.code);
    pcre2_match_data_free(matchData);
}

bool NameMatcher::matches(const std::string& name) const {
    if (matchData == nullptr) return false;
    const auto subject = reinterpret_cast<PCRE2_SPTR>(name.data());
    for (const CompiledPattern& compiled : patterns) {
        // 0 means the match data could not hold every group the match set.
        const int result = pcre2_match(compiled.code, subject, name.size(), 0, 0, matchData, nullptr);
        if (result > 0) return true;
        // Any other error is reported and the next expression is still tried.
        if (result < 0 && result != PCRE2_ERROR_NOMATCH)
            diagnostic(kDiagnosticPatternNotMatched, withControlEscapes(compiled.piece).c_str(),
                       withControlEscapes(name).c_str(), errorMessage(result).c_str());
    }
    return false;
}

std::string regexLibraryVersion() {
    // A null buffer asks for the needed length in code units, terminator included.
    const int needed = pcre2_config(PCRE2_CONFIG_VERSION, nullptr);
    if (needed <= 0) return std::string();
    std::vector<PCRE2_UCHAR> buffer(static_cast<std::size_t>(needed));
    if (pcre2_config(PCRE2_CONFIG_VERSION, buffer.data()) < 0) return std::string();
    return std::string(reinterpret_cast<const char*>(buffer.data()));
}

}  // namespace folvane
