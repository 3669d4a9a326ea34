// The keys of a page dictionary, and the plain reading of a key's name.
#pragma once

#include <cstdint>
#include <string_view>

namespace folvane {

enum class PageKey : std::int32_t {
    none = 0,
    type,
    parent,
    lastModified,
    contents,
    resources,
    mediaBox,
    cropBox,
    bleedBox,
    trimBox,
    artBox,
    boxColorInfo,
    rotate,
    group,
    thumb,
    beads,
    duration,
    transition,
    annotations,
    additionalActions,
    metadata,
    pieceInfo,
    id,
    preferredZoom,
    separationInfo,
    colorSpace,
    structParents,
    bclPrivateAnnotations,
    userUnit,
};

struct PageKeyEntry {
    const char* keyName;  // the key with its leading "/"; null in the end row
    PageKey key;          // PageKey::none in the end row
};

// The 28 keys of a page dictionary, then an end row.
extern const PageKeyEntry pageKeyTable[29];

// The key whose name is exactly name ("/Rotate"), none when it is not in the table.
PageKey pageKeyNamed(std::string_view name, const PageKeyEntry* table = pageKeyTable);

// The key that starts text ("/Name"), read the plain way: the name ends
// before a blank, "/", "[" or "<", or at the end of text. none when it is
// not in the table.
PageKey pageKeyAt(std::string_view text, const PageKeyEntry* table = pageKeyTable);
const char* pageKeyName(PageKey key, const PageKeyEntry* table = pageKeyTable);
std::int32_t pageKeyLength(PageKey key, const PageKeyEntry* table = pageKeyTable);

}  // namespace folvane
