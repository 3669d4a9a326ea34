// The program's version and the web addresses shown in its banner.
#pragma once

namespace folvane {

inline constexpr const char* kFolvaneVersion = "1.0.13";

// Web address of the regular-expression library named in the banner.
inline constexpr const char* kRegexLibraryAddress = "https://www.pcre.org/";

// Web page of the program itself.
inline constexpr const char* kProgramAddress = "https://folvane.example.org/";

}  // namespace folvane
