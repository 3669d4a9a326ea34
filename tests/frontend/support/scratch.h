// Scratch folders and small file helpers for the front end's tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvora_test {

// A new folder below the system's temporary folder, removed with all it
// holds when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return folderPath; }
    // A folder below this one, made when missing.
    std::filesystem::path folder(const std::string& name) const;

private:
    std::filesystem::path folderPath;
};

void writeBytes(const std::filesystem::path& file, const std::string& bytes);
std::string readBytes(const std::filesystem::path& file);

// The names of the entries of folder, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// Runs a program with arguments (no shell) and returns what it wrote to
// its standard output; exitCode gets its exit status, -1 when it failed.
std::string runTool(const std::vector<std::string>& command, int* exitCode = nullptr);

// Independent views of a PDF file through qpdf and pdftotext.
int qpdfPageCount(const std::filesystem::path& pdf);
bool qpdfCheckPasses(const std::filesystem::path& pdf);
std::string pdfText(const std::filesystem::path& pdf);

// True when each text occurs in pdf's text, each after the one before.
bool textsInOrder(const std::filesystem::path& pdf, const std::vector<std::string>& texts);

}  // namespace kelvora_test
