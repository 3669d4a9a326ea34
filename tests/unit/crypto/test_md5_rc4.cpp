/*
 * Checks the MD5 and RC4 routines against published digests and key streams, and then against
 * themselves. A digest fed in pieces, or read from an unaligned buffer, must equal the one-shot
 * digest, and RC4 split across calls must continue one key stream. MD5 is driven either by
 * md5Digest or by md5Init, any number of md5Update calls and md5Final on one Md5Context. RC4 is
 * driven by rc4Init, which fills a kRc4StateSize-byte state that rc4Crypt then advances in place.
 * Edge tests pin that zero or negative lengths leave the context and state untouched, and that the
 * bit count carries from bitCount[0] into bitCount[1].
 */
#include "crypto/md5_rc4.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace folvane;

namespace {

// Renders each byte as two lowercase hex digits, so 16 digest bytes give 32 characters; pair has
// room for the two digits plus the terminator snprintf writes.
std::string toHex(const std::uint8_t* bytes, std::size_t length) {
    std::string hex;
    char pair[3];
    for (std::size_t k = 0; k < length; ++k) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[k]);
        hex += pair;
    }
    return hex;
}

// One-shot digest of the whole message. The size is narrowed to int32, which holds every message
// here; the largest has one million bytes.
std::string digestOf(const std::string& message) {
    std::uint8_t digest[16];
    md5Digest(message.data(), static_cast<std::int32_t>(message.size()), digest);
    return toHex(digest, 16);
}

// Feeds the message in pieces of pieceLength bytes (the last one shorter).
std::string digestInPieces(const std::string& message, std::size_t pieceLength) {
    // An empty message makes no md5Update call, so its digest comes from md5Init and md5Final
    // alone; for 65 bytes in pieces of 64 the loop feeds 64 bytes and then 1.
    Md5Context context;
    md5Init(&context);
    for (std::size_t at = 0; at < message.size(); at += pieceLength) {
        const std::size_t length = std::min(pieceLength, message.size() - at);
        md5Update(&context, message.data() + at, static_cast<std::int32_t>(length));
    }
    std::uint8_t digest[16];
    md5Final(&context, digest);
    return toHex(digest, 16);
}

struct DigestCase {
    std::string message;
    const char* digest;
};

// RFC 1321's test suite, then messages around the length where the padding
// takes a second block.
const std::vector<DigestCase>& digestCases() {
    // 55 bytes is the longest message whose 0x80 byte and 8-byte length still fit one 64-byte
    // block (55 + 1 + 8 = 64); 56 pushes the length into a second block, while 63, 64 and 65
    // straddle the block edge itself.
    static const std::vector<DigestCase> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    };
    return cases;
}

TEST(Md5, DigestsOfTheKnownMessages) {
    for (const DigestCase& known : digestCases()) {
        EXPECT_EQ(digestOf(known.message), known.digest) << "message of " << known.message.size() << " bytes";
    }
}

TEST(Md5, PiecesOfAnySizeGiveTheSameDigest) {
    for (const DigestCase& known : digestCases()) {
        // Piece sizes 1 through 70 give pieces smaller than, equal to and larger than one 64-byte
        // block for every message in the table.
        for (std::size_t piece = 1; piece <= 70; ++piece) {
            EXPECT_EQ(digestInPieces(known.message, piece), known.digest)
                << "message of " << known.message.size() << " bytes in pieces of " << piece;
        }
    }
}

TEST(Md5, PiecesAcrossBlockBoundariesOfALongMessage) {
    std::string message;
    // A repeating pattern of differing bytes, so a piece fed at the wrong offset, or fed twice,
    // changes the digest.
    for (int k = 0; k < 1000; ++k) message += static_cast<char>((k * 7 + 3) & 0xFF);
    const std::string whole = digestOf(message);
    // Sizes around one and two block lengths, plus 999, which leaves a single trailing byte.
    for (std::size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 127u, 128u, 129u, 999u}) {
        EXPECT_EQ(digestInPieces(message, piece), whole) << "pieces of " << piece;
    }
    // A first piece that leaves the block part full, then whole blocks.
    Md5Context context;
    md5Init(&context);
    // 10 + 54 = 64 bytes fill exactly one block through the partial buffer; the next 936 bytes
    // arrive as 14 whole blocks (896 bytes) plus 40 leftover bytes.
    md5Update(&context, message.data(), 10);
    md5Update(&context, message.data() + 10, 54);
    md5Update(&context, message.data() + 64, 936);
    std::uint8_t digest[16];
    md5Final(&context, digest);
    EXPECT_EQ(toHex(digest, 16), whole);
}

TEST(Md5, MillionLetters) {
    const std::string message(1000000, 'a');
    // A long run of full blocks; the bit count, 8,000,000, stays inside the low word.
    EXPECT_EQ(digestOf(message), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, UnalignedInputGivesTheSameDigest) {
    const std::string message(200, 'q');
    // The vector's storage comes from operator new and is suitably aligned, so data() + 3 gives an
    // input pointer that is not word aligned.
    std::vector<std::uint8_t> shifted(message.size() + 3);
    std::memcpy(shifted.data() + 3, message.data(), message.size());
    std::uint8_t digest[16];
    md5Digest(shifted.data() + 3, static_cast<std::int32_t>(message.size()), digest);
    EXPECT_EQ(toHex(digest, 16), digestOf(message));
}

TEST(Md5, EmptyOrNegativeLengthChangesNothing) {
    Md5Context context;
    md5Init(&context);
    md5Update(&context, "abcdefghij", 10);
    Md5Context before;
    // A byte copy of the whole context, so the comparison also covers the buffered bytes, not only
    // the hash words and the count.
    std::memcpy(&before, &context, sizeof context);
    md5Update(&context, "xyz", 0);
    md5Update(&context, "xyz", -5);
    EXPECT_EQ(std::memcmp(&before, &context, sizeof context), 0);
}

TEST(Md5, BitCountCarriesIntoTheHighWord) {
    Md5Context context{};
    md5Init(&context);
    context.bitCount[0] = 0xFFFFFFF8u;  // one byte short of wrapping; the block is 63 bytes full
    md5Update(&context, "z", 1);
    // 0xFFFFFFF8 / 8 = 0x1FFFFFFF bytes, and 0x1FFFFFFF mod 64 = 63. One more byte adds 8 bits,
    // which makes 2^32: the low word becomes 0 and 1 is carried into the high word.
    EXPECT_EQ(context.bitCount[0], 0u);
    EXPECT_EQ(context.bitCount[1], 1u);
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// data is taken by value and encrypted in place, so the caller's bytes stay as they were. The
// state comes fresh from rc4Init on every call, so each call starts at the first key-stream byte.
std::string rc4Hex(const std::vector<std::uint8_t>& key, std::vector<std::uint8_t> data) {
    std::uint8_t state[kRc4StateSize];
    rc4Init(key.data(), static_cast<std::int32_t>(key.size()), state);
    rc4Crypt(data.data(), static_cast<std::int32_t>(data.size()), state);
    return toHex(data.data(), data.size());
}

TEST(Rc4, PublishedVectors) {
    EXPECT_EQ(rc4Hex(bytesOf("Key"), bytesOf("Plaintext")), "bbf316e8d940af0ad3");
    EXPECT_EQ(rc4Hex(bytesOf("Wiki"), bytesOf("pedia")), "1021bf0420");
    EXPECT_EQ(rc4Hex(bytesOf("Secret"), bytesOf("Attack at dawn")), "4543cb48deea40ac797757fb1333");
}

// RFC 6229: the key stream (plaintext of zeros) at offsets 0, 16, 240 and 256.
TEST(Rc4, Rfc6229KeyStreams) {
    struct StreamCase {
        std::vector<std::uint8_t> key;
        std::size_t offset;
        const char* stream;
    };
    const std::vector<std::uint8_t> key40 = {0x01, 0x02, 0x03, 0x04, 0x05};
    const std::vector<std::uint8_t> key128 = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                              0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10};
    const std::vector<StreamCase> cases = {
        {key40, 0, "b2396305f03dc027ccc3524a0a1118a8"},   {key40, 16, "6982944f18fc82d589c403a47a0d0919"},
        {key40, 240, "28cb1132c96ce286421dcaadb8b69eae"}, {key40, 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
        {key128, 0, "9ac7cc9a609d1ef7b2932899cde41b97"},  {key128, 16, "5248c4959014126a6e8a84f11d1a9e1c"},
    };
    for (const StreamCase& known : cases) {
        // Encrypting zeros yields the key stream itself. offset + 16 zeros are encrypted and only
        // the last 16 bytes are compared, from hex character 2 * offset; for offset 240 that is
        // 256 bytes, compared from character 480.
        const std::string stream = rc4Hex(known.key, std::vector<std::uint8_t>(known.offset + 16, 0));
        EXPECT_EQ(stream.substr(2 * known.offset), known.stream)
            << "key of " << known.key.size() << " bytes at offset " << known.offset;
    }
}

TEST(Rc4, SplitCallsContinueOneKeyStream) {
    const std::vector<std::uint8_t> key = bytesOf("Secret");
    std::vector<std::uint8_t> data(300);
    for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::uint8_t>(k * 13);
    const std::string whole = rc4Hex(key, data);
    // Split points include 0 and 300, where one call is empty, and 255 and 256, around the byte
    // count where RC4's counter wraps modulo 256.
    for (std::int32_t first : {0, 1, 7, 255, 256, 299, 300}) {
        std::vector<std::uint8_t> pieces = data;
        std::uint8_t state[kRc4StateSize];
        rc4Init(key.data(), static_cast<std::int32_t>(key.size()), state);
        rc4Crypt(pieces.data(), first, state);
        rc4Crypt(pieces.data() + first, static_cast<std::int32_t>(data.size()) - first, state);
        EXPECT_EQ(toHex(pieces.data(), pieces.size()), whole) << "first call over " << first << " bytes";
    }
}

TEST(Rc4, SameKeyTwiceRestoresTheBytes) {
    const std::vector<std::uint8_t> key = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                           0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10};
    const std::vector<std::uint8_t> original = bytesOf("a stream of bytes to hide and show again");
    std::vector<std::uint8_t> data = original;
    std::uint8_t state[kRc4StateSize];
    rc4Init(key.data(), static_cast<std::int32_t>(key.size()), state);
    rc4Crypt(data.data(), static_cast<std::int32_t>(data.size()), state);
    EXPECT_NE(data, original);
    // Calling rc4Init again restarts the key stream from its start; XOR with the same stream a
    // second time restores the original bytes.
    rc4Init(key.data(), static_cast<std::int32_t>(key.size()), state);
    rc4Crypt(data.data(), static_cast<std::int32_t>(data.size()), state);
    EXPECT_EQ(data, original);
}

TEST(Rc4, CountZeroChangesNeitherBytesNorState) {
    const std::vector<std::uint8_t> key = bytesOf("Key");
    std::uint8_t state[kRc4StateSize];
    rc4Init(key.data(), 3, state);
    std::uint8_t warmUp[5] = {};
    rc4Crypt(warmUp, 5, state);  // i and j away from 0
    std::uint8_t before[kRc4StateSize];
    // A count of zero must leave every state byte and the data unchanged.
    std::memcpy(before, state, sizeof state);
    std::uint8_t data[4] = {1, 2, 3, 4};
    rc4Crypt(data, 0, state);
    EXPECT_EQ(std::memcmp(before, state, sizeof state), 0);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[3], 4);
}

}  // namespace
