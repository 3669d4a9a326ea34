// Any bytes as an input file: opened, walked and joined into an output, page
// by page and whole, then the output closed; and copied whole as an update
// copies a file.
#include <cstdint>
#include <string>

#include "copy/object_copier.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "input/pdf_input.h"
#include "output/pdf_output.h"
#include "run/page_spec.h"

using namespace folvane;

void fuzz_targets::wholeInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_support::ScratchFile;
    const ScratchFile input(fuzz_support::scratchPath("in.pdf"));
    const ScratchFile output(fuzz_support::scratchPath("out.pdf"));
    const ScratchFile copy(fuzz_support::scratchPath("copy.pdf"));
    if (!fuzz_support::writeBytes(input.path(), fuzz_support::asText(data, size))) return;

    PdfInput file(input.path());
    if (!file.isOpen()) return;
    file.readPageTree();
    {
        PdfOutput joined(output.path());
        joined.setCarryOutlines(true);
        ObjectCopier copier = joined.copierFor(file);
        insertPageList("1-3 L -*", joined, copier, 1, 0, nullptr);
        PdfInput whole(input.path());
        joined.insertFile(whole);
        joined.loadOutlines(input.path());  // the same bytes as a bookmark text file
        joined.close();
    }
    PdfOutput updated(copy.path());
    PdfInput copied(input.path());
    updated.copyFile(copied);
}
