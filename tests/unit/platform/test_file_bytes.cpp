#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

using namespace folvane;

namespace {

using testing_support::ScratchFolder;
using testing_support::writeFile;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// size bytes that differ from position to position and from file to file,
// so that bytes left over from another file or a shifted copy show.
std::string patterned(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// One storage read file after file, larger and smaller ones in turn (the
// large ones taken in storage of their own, the small ones in what a larger
// file left), gives each file's bytes exactly, as a fresh one does.
TEST(FileBytes, ReadsEachFileWholeWhateverTheStorageHeldBefore) {
    ScratchFolder folder;
    const std::vector<std::size_t> sizes = {
        1, 4095, 2 * kMiB - 1, 2 * kMiB, 0, 2 * kMiB + 1, 5 * kMiB + 123, 300, 13 * kMiB + 4097, 2 * kMiB, 17,
    };
    platform::FileBytes kept;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const std::string path = (folder / ("file" + std::to_string(k))).string();
        const std::string bytes = patterned(sizes[k], static_cast<std::uint32_t>(k));
        writeFile(path, bytes);
        ASSERT_TRUE(platform::readWholeFile(path, kept)) << sizes[k];
        EXPECT_GE(kept.storageSize(), bytes.size());
        EXPECT_TRUE(kept.view() == bytes) << "kept storage, file of " << sizes[k] << " bytes";

        platform::FileBytes fresh;
        ASSERT_TRUE(platform::readWholeFile(path, fresh));
        EXPECT_TRUE(fresh.view() == bytes) << "fresh storage, file of " << sizes[k] << " bytes";

        // Swapped storage serves the next file and still frees as it was taken.
        if (k % 3 == 0) kept.swap(fresh);
    }
}

TEST(FileBytes, NoFileLeavesItEmpty) {
    ScratchFolder folder;
    platform::FileBytes bytes;
    const std::string path = (folder / "large").string();
    writeFile(path, patterned(3 * kMiB, 7));
    ASSERT_TRUE(platform::readWholeFile(path, bytes));
    EXPECT_FALSE(platform::readWholeFile((folder / "missing").string(), bytes));
    EXPECT_TRUE(bytes.view().empty());
    EXPECT_FALSE(platform::readWholeFile(folder.path().string(), bytes));  // a folder
    EXPECT_TRUE(bytes.view().empty());
}

}  // namespace
