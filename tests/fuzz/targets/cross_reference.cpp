// Any bytes as a file whose cross-reference sections and trailers are read.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "objects/output_xref_table.h"
#include "objects/read_xref_table.h"

using namespace folvane;

void fuzz_targets::crossReference(const std::uint8_t* data, std::size_t size) {
    const ReadXrefTable table = ReadXrefTable::readFrom(FileSource(fuzz_support::asText(data, size)));
    // Every entry it holds, and a few numbers around and beyond them.
    const std::int32_t count = table.entryCount();
    for (std::int32_t n = -2; n <= count + 2 && n < 100000; ++n) {
        (void)table.getOffset(n);
        (void)table.offsetChecked(n);
        (void)table.getGeneration(n);
        (void)table.getType(n);
    }
    for (const std::int32_t n :
         {XrefTable::kMaxObjectNumber, table.rootObject(), table.infoObject(), table.encryptObject()})
        (void)table.getOffset(n);
    (void)table.fileId(0).render(false);
    (void)table.fileId(1).render(true);

    // A new table with as many objects, written as an output writes its own.
    OutputXrefTable written;
    for (std::int32_t n = 1; n < count && n < 2000; ++n) written.addObject(table.getOffset(n), 0, 'n');
    written.setRootObject(table.rootObject());
    written.setInfoObject(table.infoObject());
    (void)written.sectionText(static_cast<std::int64_t>(size));
}
