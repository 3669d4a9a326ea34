// libFuzzer target: any bytes as an input file, opened, walked and joined
// into an output, page by page and whole, then the output closed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "object_copier.h"
#include "page_spec.h"
#include "pdf_input.h"
#include "pdf_output.h"

namespace {

std::string scratchName(const char* suffix) {
    return "/tmp/folvane-fuzz-" + std::to_string(getpid()) + suffix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string inputPath = scratchName(".in.pdf");
    const std::string outputPath = scratchName(".out.pdf");
    std::FILE* file = std::fopen(inputPath.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        PdfInput input(inputPath);
        if (input.isOpen()) {
            for (std::int32_t page = input.firstPage(); page != 0; page = input.nextPage()) {
            }
            PdfOutput output(outputPath);
            output.setCarryOutlines(true);
            ObjectCopier copier = output.copierFor(input);
            insertPageList("1-3 L -*", output, copier, 1, 0, nullptr);
            output.insertFile(inputPath);
            output.loadOutlines(inputPath);  // the same bytes as a bookmark text file
            output.close();
            PdfOutput copy(outputPath + ".copy");
            copy.copyFile(inputPath);
        }
    }
    std::remove(inputPath.c_str());
    std::remove(outputPath.c_str());
    std::remove((outputPath + ".copy").c_str());
    return 0;
}
