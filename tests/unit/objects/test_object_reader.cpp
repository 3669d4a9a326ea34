// Reading objects out of a file's bytes held in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "objects/object_reader.h"
#include "test_support.h"

using namespace folvane;

namespace {

// A source only views the bytes it is made from: one made from a temporary
// string would read freed memory, and none is made without being asked for.
static_assert(!std::is_constructible_v<FileSource, std::string&&>);
static_assert(std::is_constructible_v<FileSource, const std::string&>);
static_assert(!std::is_convertible_v<const std::string&, FileSource>);
static_assert(!std::is_convertible_v<std::string_view, FileSource>);
static_assert(!std::is_convertible_v<const char*, FileSource>);

std::string objectOfSize(std::size_t bodySize) {
    return "7 0 obj\r\n<</Length " + std::to_string(bodySize) + ">>stream\r\n" + std::string(bodySize, 'x') +
           "\r\nendstream\r\nendobj\r\n";
}

TEST(ReadObjectText, ReadsThroughEndobj) {
    const std::string prefix = "%PDF-1.4\r\n";
    const std::string object = "1 0 obj\r\n<</Type/Catalog>>\r\nendobj\r\n";
    const std::string file = prefix + object + "2 0 obj\r\nnull\r\nendobj\r\n";
    std::string text = "old content";
    EXPECT_TRUE(readObjectText(FileSource(file), static_cast<std::int64_t>(prefix.size()), text));
    EXPECT_EQ(text, object.substr(0, object.find("endobj") + 6));
}

TEST(ReadObjectText, LargeObjectsAreReadWhole) {
    for (std::size_t body : {5000u, 20000u, 300000u}) {
        const std::string object = objectOfSize(body);
        const std::string file = "junk" + object + "trailer";
        std::string text;
        EXPECT_TRUE(readObjectText(FileSource(file), 4, text)) << body;
        EXPECT_EQ(text, object.substr(0, object.rfind("endobj") + 6)) << body;
    }
}

TEST(ReadObjectText, FindsTheFirstEndobjWhereverItStands) {
    for (std::size_t seam : {4096u, 4096u + 8192u}) {
        for (std::size_t start = seam - 6; start <= seam; ++start) {
            const std::string file = std::string(start, 'a') + "endobj" + std::string(100, 'b') + "endobj";
            std::string text;
            EXPECT_TRUE(readObjectText(FileSource(file), 0, text)) << start;
            EXPECT_EQ(text.size(), start + 6) << start;
        }
    }
}

TEST(ReadObjectText, EndOfFileBeforeEndobj) {
    const std::string file = "1 0 obj\r\n<</A 1>>\r\n" + std::string(10000, 'z') + "endob";
    std::string text;
    EXPECT_FALSE(readObjectText(FileSource(file), 0, text));
    EXPECT_EQ(text, file);
    EXPECT_FALSE(readObjectText(FileSource(file), 9, text));
    EXPECT_EQ(text, file.substr(9));
}

TEST(ReadObjectText, OffsetOutsideTheFile) {
    const std::string file = "1 0 obj null endobj";
    std::string text = "stale";
    EXPECT_FALSE(readObjectText(FileSource(file), static_cast<std::int64_t>(file.size()) + 100, text));
    EXPECT_TRUE(text.empty());
    text = "stale";
    EXPECT_FALSE(readObjectText(FileSource(file), -1, text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(readObjectText({}, 0, text));
    // An "endobj" that begins before the offset is not seen.
    EXPECT_FALSE(readObjectText(FileSource(file), 14, text));
    EXPECT_EQ(text, "ndobj");
}

TEST(FileWindow, UpToSizeBytes) {
    const std::string file = "0123456789";
    EXPECT_EQ(fileWindow(FileSource(file), 2, 4), "2345");
    EXPECT_EQ(fileWindow(FileSource(file), 7, 100), "789");
    EXPECT_EQ(fileWindow(FileSource(file), 50, 4), "");
    EXPECT_EQ(fileWindow(FileSource(file), -5, 4), "");
    EXPECT_EQ(fileWindow({}, 0, 4), "");
    EXPECT_EQ(fileWindow(FileSource(file), 0, 0), "");
}

TEST(ReadWholeObject, StreamDataHoldingEndobjIsReadThroughItsLength) {
    struct Case {
        const char* name;
        std::string object;
        std::string expected;  // the text read
    };
    const std::string data = "q endobj Q";
    const std::string whole = "5 0 obj\n<< /Length 10 >>\nstream\n" + data + "\nendstream\nendobj";
    const std::string indirect = "5 0 obj\n<< /Length 6 0 R >>\nstream\n" + data + "\nendstream\nendobj";
    // A wrong length: the object ends at its first "endobj", the data before
    // it is declared and "endstream" supplied.
    const std::string cut = "5 0 obj\n<< /Length 2 >>\nstream\nq \r\nendstream\r\nendobj";
    const std::vector<Case> cases = {
        {"the length is right", whole, whole},
        {"an indirect length", indirect, indirect},
        {"the length ends before the first endobj", "5 0 obj\n<< /Length 3 >>\nstream\n" + data + "\nendstream\nendobj",
         cut},
        {"the length runs past the file", "5 0 obj\n<< /Length 900 >>\nstream\n" + data + "\nendstream\nendobj", cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.object + "\n6 0 obj 10 endobj\n";
        std::string text;
        EXPECT_TRUE(readWholeObject(FileSource(file), 0, text, [&](std::int32_t n) -> std::int64_t {
            return n == 6 ? numberObjectValue(FileSource(file), static_cast<std::int64_t>(c.object.size()) + 1) : -1;
        }));
        EXPECT_EQ(text, c.expected);
    }
}

// A stream whose /Length does not end its data at "endstream" is read with
// the length of the data up to "endstream" in its place; a length that does
// is kept as the file gives it, whatever its form.
TEST(ReadWholeObject, DamagedStreamLengthsAreReplacedByTheDataLength) {
    struct Case {
        const char* name;
        std::string dictionary;  // the stream dictionary as the file gives it
        std::string data;        // from the stream keyword's line end to "endstream"
        std::string expected;    // the dictionary read
    };
    const std::vector<Case> cases = {
        {"missing", "<< /Filter /X >>", "\nBT ET\n", "<< /Length 5 /Filter /X >>"},
        {"missing in an empty dictionary", "<<>>", "\nBT ET\n", "<< /Length 5>>"},
        {"too short", "<< /Length 3 >>", "\nBT ET\n", "<< /Length 5 >>"},
        {"too long", "<< /Length 40 /Filter /X >>", "\nBT ET\n", "<< /Length 5 /Filter /X >>"},
        {"negative", "<</Length -5>>", "\nBT ET\n", "<</Length 5>>"},
        {"indirect to a missing object", "<< /Length 60 0 R >>", "\nBT ET\n", "<< /Length 5 >>"},
        {"indirect to a wrong number", "<< /Length 6 0 R >>", "\nBT ET\n", "<< /Length 5 >>"},
        {"CR LF before endstream", "<< /Length 9 >>", "\r\nBT ET\r\n", "<< /Length 5 >>"},
        {"no line end before endstream", "<< >>", "\nBT ET", "<< /Length 5 >>"},
        {"only /Length1", "<< /Length1 100 >>", "\nBT ET\n", "<< /Length 5 /Length1 100 >>"},
        {"right", "<< /Length 5 >>", "\nBT ET\n", "<< /Length 5 >>"},
        {"right with the line end counted", "<< /Length 7 >>", "\r\nBT ET\r\n", "<< /Length 7 >>"},
        {"right, no line end", "<</Length 5>>", "\nBT ET", "<</Length 5>>"},
        {"right, an unreadable dictionary", "<< /Length 5 /X (open >>", "\nBT ET\n", "<< /Length 5 /X (open >>"},
        {"wrong, an unreadable dictionary", "<< /Length 2 /X (open >>", "\nBT ET\n", "<< /Length 5 /X (open >>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tail = "stream" + c.data + "endstream\nendobj";
        const std::string file = "5 0 obj\n" + c.dictionary + "\n" + tail + "\n6 0 obj 12 endobj\n";
        std::string text;
        EXPECT_TRUE(readWholeObject(FileSource(file), 0, text, [&](std::int32_t n) -> std::int64_t {
            return n == 6 ? numberObjectValue(FileSource(file), static_cast<std::int64_t>(file.find("6 0 obj"))) : -1;
        }));
        EXPECT_EQ(text, "5 0 obj\n" + c.expected + "\n" + tail);
    }
}

TEST(ReadWholeObject, AStreamWithoutEndstreamEndsAtItsFirstEndobj) {
    const std::string file = "5 0 obj\n<< >>\nstream\nBT ET\nendobj\n6 0 obj\n<< >>\nstream\nx\nendstream\nendobj\n";
    std::string text;
    EXPECT_TRUE(readWholeObject(FileSource(file), 0, text, nullptr));
    EXPECT_EQ(text, "5 0 obj\n<< /Length 5 >>\nstream\nBT ET\nendstream\r\nendobj");
    EXPECT_TRUE(readWholeObject(FileSource(file), 0, text, nullptr)) << "the same read twice";
    std::string noLineEnd;
    EXPECT_TRUE(readWholeObject(FileSource("1 0 obj <</Length 8>> stream\nabcendobj"), 0, noLineEnd, nullptr));
    EXPECT_EQ(noLineEnd, "1 0 obj <</Length 3>> stream\nabc\r\nendstream\r\nendobj");
}

// Bytes held in memory are read from what their first "endobj" or "stream"
// tells; a file read in windows holds nothing at its first read, which
// goes through the object's first "endobj". The two readings agree on every
// shape of object, the plain and the damaged alike.
TEST(ReadWholeObject, HeldBytesAndAFirstWindowReadAlike) {
    struct Case {
        const char* name;
        std::string object;
    };
    const std::vector<Case> cases = {
        {"no stream", "5 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj"},
        {"an array", "5 0 obj [1 0 R (a) <</A 2>>] endobj"},
        {"a stream", "5 0 obj\n<< /Length 5 >>\nstream\nBT ET\nendstream\nendobj"},
        {"stream data holding endobj", "5 0 obj\n<< /Length 10 >>\nstream\nq endobj Q\nendstream\nendobj"},
        {"an indirect length", "5 0 obj\n<< /Length 6 0 R >>\nstream\nq endobj Q\nendstream\nendobj"},
        {"a wrong length", "5 0 obj\n<< /Length 2 >>\nstream\nBT ET\nendstream\nendobj"},
        {"no length", "5 0 obj\n<< /Filter /X >>\nstream\nBT ET\nendstream\nendobj"},
        {"no endstream", "5 0 obj\n<< /Length 5 >>\nstream\nBT ET\nendobj"},
        {"a name holding stream", "5 0 obj\n<< /Type /Upstream /Length 5 >>\nstream\nBT ET\nendstream\nendobj"},
        {"a string holding stream", "5 0 obj\n<< /T (a stream) >>\nendobj"},
        {"a string holding endobj", "5 0 obj\n<< /T (endobj) /Length 1 >>\nstream\nx\nendstream\nendobj"},
        {"a comment before the keyword", "5 0 obj\n<< /Length 5 >> % note\nstream\nBT ET\nendstream\nendobj"},
        {"a comment holding stream", "5 0 obj\n<< /Length 5 >> % stream\nendobj"},
        {"an unclosed dictionary", "5 0 obj\n<< /Length 5 (open >>\nstream\nBT ET\nendstream\nendobj"},
        {"a dictionary closing at endobj", "5 0 obj\n<< /A 1 endobj"},
        {"the next object's stream", "5 0 obj\n<< /A 1 >>\nendobj\n7 0 obj << /Length 1 >> stream\nx\nendstream"},
        {"no header", "<< /Length 5 >>\nstream\nBT ET\nendstream\nendobj"},
        {"no endobj at all", "5 0 obj\n<< /Length 5 >>\nstream\nBT ET\nendstream\n"},
        {"nothing but a header", "5 0 obj"},
    };
    testing_support::ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.object + "\n6 0 obj 10 endobj\n";
        const std::string path = (folder / "object.pdf").string();
        testing_support::writeFile(path, file);
        const FileSource held(file);
        const FileSource windows = FileSource::onDemand(path);
        const std::int64_t lengthObject = static_cast<std::int64_t>(file.find("6 0 obj"));
        std::string heldScratch, windowScratch;
        std::string_view heldText, windowText;
        bool heldStreamless = false, windowStreamless = false;
        const bool heldEnded = wholeObjectView(
            held, 0, heldText, [&](std::int32_t) { return numberObjectValue(held, lengthObject); }, heldScratch,
            &heldStreamless);
        const bool windowEnded = wholeObjectView(
            windows, 0, windowText, [&](std::int32_t) { return numberObjectValue(windows, lengthObject); },
            windowScratch, &windowStreamless);
        EXPECT_EQ(heldEnded, windowEnded);
        EXPECT_EQ(heldText, windowText);
        EXPECT_EQ(heldStreamless, windowStreamless);
    }
}

TEST(NumberObjectValue, FirstDigitsAfterTheHeader) {
    const std::string file = "%PDF\n12 0 obj\n345\nendobj\n13 0 obj /x endobj";
    EXPECT_EQ(numberObjectValue(FileSource(file), 5), 345);
    EXPECT_EQ(numberObjectValue(FileSource(file), 0), -1);
    EXPECT_EQ(numberObjectValue(FileSource(file), static_cast<std::int64_t>(file.find("13 0 obj"))), -1);
    EXPECT_EQ(numberObjectValue(FileSource(file), 500), -1);
}

}  // namespace

// The quick reading of a header that names the object looked for gives what
// the general one gives, on plain headers and on every spelling around them.
TEST(HeaderNumberAt, ExpectedNumberReadsAsTheGeneralReading) {
    struct Case {
        std::string bytes;
        std::int64_t offset;
        std::int32_t expected;
        std::int64_t number;
    };
    const std::vector<Case> cases = {
        {"12 0 obj<<>>", 0, 12, 12},
        {"x\n12 0 obj\n", 2, 12, 12},
        {"12 0 obj", 0, 12, 12},            // the file ends after "obj"
        {"12 0 obj", 0, 13, 12},            // another object's header
        {"12 0 obj", 0, 1, 12},             // a number that begins like the one expected
        {"112 0 obj", 1, 12, -1},           // inside a longer number
        {"012 0 obj", 0, 12, 12},           // leading zero
        {"  12 0 obj", 0, 12, 12},          // white space before it
        {"12  0\tobj", 0, 12, 12},          // other white space between
        {"12 00017 obj", 0, 12, 12},        // any generation
        {"12 0 objx", 0, 12, -1},           // "obj" runs on
        {"12 0 obj/Type", 0, 12, 12},       // a delimiter after it
        {"12 0 ob", 0, 12, -1},             // cut short
        {"12 obj", 0, 12, -1},              // no generation
        {"12 0 obj", 8, 12, -1},            // at the file's end
        {"12 0 obj", -1, 12, -1},           // before the file
        {"8388608 0 obj", 0, 8388608, -1},  // beyond the largest object number
        {"0 0 obj", 0, 0, 0},
        {"00 0 obj", 0, 0, 0},                        // leading zero of zero
        {"12 0 obj", 0, 120, 12},                     // the number expected runs on
        {"12000000000 0 obj", 0, 12, -1},             // more digits than any object number
        {std::string(70, '1') + " 0 obj", 0, 1, -1},  // longer than a header's room
    };
    for (const Case& c : cases) {
        const FileSource file(c.bytes);
        EXPECT_EQ(headerNumberAt(file, c.offset), c.number) << c.bytes;
        EXPECT_EQ(headerNumberAt(file, c.offset, c.expected), c.number) << c.bytes << " expecting " << c.expected;
    }
}
