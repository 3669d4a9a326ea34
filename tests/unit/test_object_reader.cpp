/*
 * Tests readObjectText and readWindow over a stdio file. readObjectText reads from an offset in
 * growing chunks until it finds "endobj", and returns the index just past it within the text read,
 * or -1. readWindow is a single bounded read that returns its byte count. TempFile holds each
 * test's bytes in an anonymous std::tmpfile.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "object_reader.h"

namespace {

// An anonymous temporary file holding bytes, open for reading.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) : file_(std::tmpfile()) {
        // std::tmpfile can fail and return null, which each test checks before reading.
        if (file_ == nullptr) return;
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::fflush(file_);
        // Rewinding after the flush leaves the file ready to read from its start.
        std::rewind(file_);
    }
    // Closing a std::tmpfile file also deletes it.
    ~TempFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    // Copying is deleted so that one FILE* is never closed twice.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

// The 'x' body contains no "endobj", so a large bodySize forces several chunk reads before the
// real one is found.
std::string objectOfSize(std::size_t bodySize) {
    return "7 0 obj\r\n<</Length " + std::to_string(bodySize) + ">>stream\r\n" + std::string(bodySize, 'x') +
           "\r\nendstream\r\nendobj\r\n";
}

TEST(ReadObjectText, ReadsThroughEndobj) {
    const std::string prefix = "%PDF-1.4\r\n";
    const std::string object = "1 0 obj\r\n<</Type/Catalog>>\r\nendobj\r\n";
    const std::string file = prefix + object + "2 0 obj\r\nnull\r\nendobj\r\n";
    TempFile temp(file);
    ASSERT_NE(temp.get(), nullptr);
    std::string text = "old content";
    // The result counts from the offset: 9 + 17 + 2 = 28 bytes before "endobj", so end is 34, and
    // the old contents of text are replaced.
    const std::int32_t end = readObjectText(temp.get(), static_cast<std::int64_t>(prefix.size()), text);
    EXPECT_EQ(end, static_cast<std::int32_t>(object.find("endobj") + 6));
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(end)), object.substr(0, object.find("endobj") + 6));
}

TEST(ReadObjectText, GrowsPastTheFirstChunk) {
    // 300000 bytes needs several doubling reads.
    for (std::size_t body : {5000u, 20000u, 300000u}) {
        const std::string object = objectOfSize(body);
        TempFile temp("junk" + object + "trailer");
        ASSERT_NE(temp.get(), nullptr);
        std::string text;
        const std::int32_t end = readObjectText(temp.get(), 4, text);
        EXPECT_EQ(end, static_cast<std::int32_t>(object.rfind("endobj") + 6)) << body;
        EXPECT_EQ(text.substr(0, object.size()), object) << body;
    }
}

TEST(ReadObjectText, FindsEndobjAcrossChunkBoundaries) {
    // Reads are 4096, 8192, 16384, ... bytes: put "endobj" across each seam.
    for (std::size_t seam : {4096u, 4096u + 8192u}) {
        // Starting positions seam-6 through seam put the six letters of "endobj" across the seam
        // at every possible split.
        for (std::size_t start = seam - 6; start <= seam; ++start) {
            const std::string file = std::string(start, 'a') + "endobj" + std::string(100, 'b');
            TempFile temp(file);
            ASSERT_NE(temp.get(), nullptr);
            std::string text;
            EXPECT_EQ(readObjectText(temp.get(), 0, text), static_cast<std::int32_t>(start + 6)) << start;
        }
    }
}

TEST(ReadObjectText, EndOfFileBeforeEndobj) {
    const std::string file = "1 0 obj\r\n<</A 1>>\r\n" + std::string(10000, 'z') + "endob";
    TempFile temp(file);
    ASSERT_NE(temp.get(), nullptr);
    std::string text;
    // Without "endobj", the result is -1 and text holds everything from the offset to the end of
    // file.
    EXPECT_EQ(readObjectText(temp.get(), 0, text), -1);
    EXPECT_EQ(text, file);
    EXPECT_EQ(readObjectText(temp.get(), 9, text), -1);
    EXPECT_EQ(text, file.substr(9));
}

TEST(ReadObjectText, OffsetOutsideTheFile) {
    const std::string file = "1 0 obj null endobj";
    TempFile temp(file);
    ASSERT_NE(temp.get(), nullptr);
    std::string text = "stale";
    // An offset past the end, a negative offset and a null file all give -1, with text emptied.
    EXPECT_EQ(readObjectText(temp.get(), static_cast<std::int64_t>(file.size()) + 100, text), -1);
    EXPECT_TRUE(text.empty());
    text = "stale";
    EXPECT_EQ(readObjectText(temp.get(), -1, text), -1);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(readObjectText(nullptr, 0, text), -1);
    // An "endobj" that begins before the offset is not seen.
    EXPECT_EQ(readObjectText(temp.get(), 14, text), -1);
    // "endobj" starts at 13, so reading from 14 sees only "ndobj".
    EXPECT_EQ(text, "ndobj");
}

TEST(ReadWindow, PlainReadOfUpToSizeBytes) {
    const std::string file = "0123456789";
    TempFile temp(file);
    ASSERT_NE(temp.get(), nullptr);
    std::string text = "stale";
    // readWindow replaces text and returns the bytes read, fewer than size near the end.
    EXPECT_EQ(readWindow(temp.get(), 2, 4, text), 4u);
    EXPECT_EQ(text, "2345");
    EXPECT_EQ(readWindow(temp.get(), 7, 100, text), 3u);
    EXPECT_EQ(text, "789");
    // An offset past the end, a negative offset, a null file or a size of 0 each read nothing.
    EXPECT_EQ(readWindow(temp.get(), 50, 4, text), 0u);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(readWindow(temp.get(), -5, 4, text), 0u);
    EXPECT_EQ(readWindow(nullptr, 0, 4, text), 0u);
    EXPECT_EQ(readWindow(temp.get(), 0, 0, text), 0u);
}

}  // namespace
