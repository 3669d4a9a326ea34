/*
 * Looks up object n first among the entries held in order of number, then among those held apart.
 * Each getter answers 0 for any number the table does not hold.
 */
#include "objects/xref_table.h"

namespace folvane {

const XrefEntry* XrefTable::entryOf(std::int32_t n) const {
    // A number at or past entryCount is refused even when an entry for it is still stored.
    if (n < 0 || n >= objectCount) return nullptr;
    if (static_cast<std::size_t>(n) < entries.size()) return &entries[static_cast<std::size_t>(n)];
    const auto held = sparseEntries.find(n);
    return held == sparseEntries.end() ? nullptr : &held->second;
}

XrefEntry* XrefTable::entryOf(std::int32_t n) {
    // The non-const overload reuses the const lookup, so both overloads find the same entry.
    return const_cast<XrefEntry*>(static_cast<const XrefTable&>(*this).entryOf(n));
}

char XrefTable::getType(std::int32_t n) const {
    const XrefEntry* entry = entryOf(n);
    return entry ? entry->type : 0;
}

std::int64_t XrefTable::getOffset(std::int32_t n) const {
    const XrefEntry* entry = entryOf(n);
    return entry ? entry->offset : 0;
}

std::int32_t XrefTable::getGeneration(std::int32_t n) const {
    const XrefEntry* entry = entryOf(n);
    return entry ? entry->generation : 0;
}

}  // namespace folvane
