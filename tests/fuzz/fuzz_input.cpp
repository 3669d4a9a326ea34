// libFuzzer target: any bytes as an input file, opened, walked and joined
// into an output, page by page and whole, then the output closed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "page_spec.h"
#include "pdf_file.h"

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
        C_pdfFile input(inputPath, C_pdfFile::kInput);
        if (input.isOpen()) {
            for (std::int32_t page = input.firstPage(); page != 0; page = input.nextPage()) {
            }
            C_pdfFile output(outputPath, C_pdfFile::kOutput);
            output.carryOutlines = true;
            insertPageList("1-3 L -*", output, input, 1, 0, nullptr);
            output.insertFile(inputPath);
            output.loadOutlines(inputPath);  // the same bytes as a bookmark text file
            output.closeFile();
            C_pdfFile copy(outputPath + ".copy", C_pdfFile::kOutput);
            copy.copyFile(inputPath);
        }
    }
    std::remove(inputPath.c_str());
    std::remove(outputPath.c_str());
    std::remove((outputPath + ".copy").c_str());
    return 0;
}
