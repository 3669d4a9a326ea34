// The program's version information.
#pragma once

namespace kelvora::version {

inline constexpr char kProductName[] = "The Kelvora";
inline constexpr char kFileDescription[] = "Retreives Patents from Espacenet and puts them in one pdf file";
inline constexpr char kFileVersion[] = "4.1.0.0";

}  // namespace kelvora::version
