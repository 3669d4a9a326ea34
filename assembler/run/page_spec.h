// Page specifications: single pages, ranges, all pages, all pages backwards,
// the last page ("1-3 7 L", "-*", "5-L").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace folvane {

class ObjectCopier;
class PdfOutput;

// Inserts the pages that spec chooses from the copier's input into output, in
// the order read, printing one line per page to stream (none when null). Pages whose
// position in the walk is below startIndex are passed over; no more than
// room pages are inserted (room below 1 means 100000). Returns the number of
// pages inserted. lastPosition, when given, receives the position of the last
// page walked, failed pages included.
std::int32_t insertPageList(std::string_view spec, PdfOutput& output, ObjectCopier& copier, std::int32_t startIndex,
                            std::int32_t room, std::FILE* stream, std::int64_t* lastPosition = nullptr);

}  // namespace folvane
