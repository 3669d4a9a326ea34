/*
 * Maps page dictionary key names to PageKey values and back by scanning a table row by row until
 * its end row, whose name is null. pageKeyAt cuts the key's name off the front of text and passes
 * it to pageKeyNamed. pageKeyLength measures the name that pageKeyName finds. Each lookup accepts
 * another table of the same shape, and a null table finds nothing.
 */
#include "objects/page_keys.h"

namespace folvane {

// The end row stops every scan below, so it must stay last. Where a name or key appears twice, the
// first row wins.
const PageKeyEntry pageKeyTable[29] = {
    {"/Type", PageKey::type},
    {"/Parent", PageKey::parent},
    {"/LastModified", PageKey::lastModified},
    {"/Contents", PageKey::contents},
    {"/Resources", PageKey::resources},
    {"/MediaBox", PageKey::mediaBox},
    {"/CropBox", PageKey::cropBox},
    {"/BleedBox", PageKey::bleedBox},
    {"/TrimBox", PageKey::trimBox},
    {"/ArtBox", PageKey::artBox},
    {"/BoxColorInfo", PageKey::boxColorInfo},
    {"/Rotate", PageKey::rotate},
    {"/Group", PageKey::group},
    {"/Thumb", PageKey::thumb},
    {"/B", PageKey::beads},
    {"/Dur", PageKey::duration},
    {"/Trans", PageKey::transition},
    {"/Annots", PageKey::annotations},
    {"/AA", PageKey::additionalActions},
    {"/Metadata", PageKey::metadata},
    {"/PieceInfo", PageKey::pieceInfo},
    {"/ID", PageKey::id},
    {"/PZ", PageKey::preferredZoom},
    {"/SeparationInfo", PageKey::separationInfo},
    {"/ColorSpace", PageKey::colorSpace},
    {"/StructParents", PageKey::structParents},
    {"/BCLPrivAnnots", PageKey::bclPrivateAnnotations},
    {"/UserUnit", PageKey::userUnit},
    {nullptr, PageKey::none},
};

namespace {

bool endsKey(char c) { return c == ' ' || c == '/' || c == '[' || c == '<'; }

}  // namespace

// A linear scan returns the first row whose name equals name exactly. A name of fewer than two
// bytes skips the second-byte filter and is compared with every row.
PageKey pageKeyNamed(std::string_view name, const PageKeyEntry* table) {
    if (table == nullptr) return PageKey::none;
    for (const PageKeyEntry* row = table; row->keyName != nullptr; ++row) {
        // Names that differ in their second byte (the terminator of a short
        // row included) differ: most rows are passed over without a compare.
        if (name.size() >= 2 && row->keyName[1] != name[1]) continue;
        if (name == row->keyName) return row->key;
    }
    return PageKey::none;
}

PageKey pageKeyAt(std::string_view text, const PageKeyEntry* table) {
    if (text.empty()) return PageKey::none;
    // The scan starts at 1, so the leading "/" is never taken as the end of the name. For example,
    // "/MediaBox[0 0 612 792]" stops at "[" and yields "/MediaBox".
    std::size_t keyLength = 1;
    while (keyLength < text.size() && !endsKey(text[keyLength])) ++keyLength;
    return pageKeyNamed(text.substr(0, keyLength), table);
}

// PageKey::none gives nullptr, because the scan stops at the end row before comparing its key.
const char* pageKeyName(PageKey key, const PageKeyEntry* table) {
    if (table == nullptr) return nullptr;
    for (const PageKeyEntry* row = table; row->keyName != nullptr; ++row) {
        if (row->key == key) return row->keyName;
    }
    return nullptr;
}

std::int32_t pageKeyLength(PageKey key, const PageKeyEntry* table) {
    const char* name = pageKeyName(key, table);
    // 0 stands for a key that the table does not name.
    return name == nullptr ? 0 : static_cast<std::int32_t>(std::string_view(name).size());
}

}  // namespace folvane
