// Any bytes as a page specification, applied to a three-page input as a
// join applies it and as a split run does (from a later page, two pages to
// a part).
#include <cstdint>
#include <memory>
#include <string>

#include "copy/object_copier.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "input/pdf_input.h"
#include "output/pdf_output.h"
#include "run/page_spec.h"

using namespace folvane;

void fuzz_targets::pageSpecification(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::ScratchFile inputFile(fuzz_support::scratchPath("pages.pdf"));
    static const bool written = fuzz_support::writeBytes(inputFile.path(), fuzz_support::sampleInput(3));
    static PdfInput input(inputFile.path());
    if (!written || !input.isOpen()) std::abort();

    const std::string_view spec = fuzz_support::asText(data, size);
    const fuzz_support::ScratchFile outputFile(fuzz_support::scratchPath("spec-out.pdf"));
    PdfOutput output(outputFile.path());
    ObjectCopier whole = output.copierFor(input);
    insertPageList(spec, output, whole, 1, 0, nullptr);
    std::int64_t lastPosition = 0;
    ObjectCopier part = output.copierFor(input);
    insertPageList(spec, output, part, 2, 2, nullptr, &lastPosition);
    output.close();
}
