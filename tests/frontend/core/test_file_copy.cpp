// Copying without overwriting.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_copy.h"
#include "scratch.h"

namespace {

using namespace kelvora;
using kelvora_test::readBytes;
using kelvora_test::ScratchFolder;
using kelvora_test::writeBytes;
namespace fs = std::filesystem;

// The copy must keep every byte, a NUL in the middle included, and a second copy onto an existing
// target must be refused.
TEST(CopyWithoutOverwrite, CopiesAndNeverOverwrites) {
    ScratchFolder scratch;
    const fs::path source = scratch.path() / "joined.cpd";
    std::string bytes(200000, 'p');
    // A NUL placed well inside the data shows whether the copy stops at the first zero byte.
    bytes[12345] = '\0';
    writeBytes(source, bytes);

    const fs::path target = scratch.path() / "result.pdf";
    EXPECT_EQ(copyWithoutOverwrite(source, target).result, CopyResult::copied);
    EXPECT_EQ(readBytes(target), bytes);

    // The source now differs, so any overwrite of the target would show in its bytes.
    writeBytes(source, "newer");
    EXPECT_EQ(copyWithoutOverwrite(source, target).result, CopyResult::targetExists);
    EXPECT_EQ(readBytes(target), bytes);
}

// Each failure kind is told apart, and for the target the reason carries the system's error text.
TEST(CopyWithoutOverwrite, TellsWhyItFailed) {
    ScratchFolder scratch;
    const fs::path source = scratch.path() / "joined.cpd";
    EXPECT_EQ(copyWithoutOverwrite(source, scratch.path() / "a.pdf").result, CopyResult::sourceMissing);

    writeBytes(source, "joined");
    writeBytes(scratch.path() / "plain-file", "x");
    // A path through a plain file fails with ENOTDIR, and a missing folder fails with ENOENT.
    const CopyOutcome throughFile = copyWithoutOverwrite(source, scratch.path() / "plain-file" / "a.pdf");
    EXPECT_EQ(throughFile.result, CopyResult::targetNotWritable);
    EXPECT_EQ(throughFile.reason, "Not a directory");
    const CopyOutcome missingFolder = copyWithoutOverwrite(source, scratch.path() / "missing" / "a.pdf");
    EXPECT_EQ(missingFolder.result, CopyResult::targetNotWritable);
    EXPECT_EQ(missingFolder.reason, "No such file or directory");
}

}  // namespace
