/*
 * Holds MD5 hashing and RC4 enciphering over a caller-owned context or state array. md5Init fills
 * the context, md5Update may be called any number of times and buffers an incomplete block, and
 * md5Final pads, adds the bit length and writes the digest. md5Digest runs that sequence in a
 * single call. rc4Init builds the permutation from a key, and each rc4Crypt continues the same
 * keystream.
 */
#include "crypto/md5_rc4.h"

#include <bit>
#include <cstring>

namespace folvane {

namespace {

// 0x80 and zeros: the padding that brings a message to 56 bytes modulo 64.
constexpr std::uint8_t kPadding[64] = {0x80};

constexpr std::uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Defined only for amounts 1 to 31; every shift passed in below lies between 4 and 23, so neither
// shift reaches 32.
constexpr std::uint32_t rotateLeft(std::uint32_t value, int amount) {
    return (value << amount) | (value >> (32 - amount));
}

constexpr std::uint32_t roundF(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
constexpr std::uint32_t roundG(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) | (y & ~z); }
constexpr std::uint32_t roundH(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
constexpr std::uint32_t roundI(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// The block as sixteen words, each read low-order byte first.
void decodeWords(const std::uint8_t block[64], std::uint32_t words[16]) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(words, block, 64);
    } else {
        for (int k = 0; k < 16; ++k) {
            const std::uint8_t* bytes = block + 4 * k;
            words[k] = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                       (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
        }
    }
}

using RoundFunction = std::uint32_t (*)(std::uint32_t, std::uint32_t, std::uint32_t);

// One step: a becomes b plus the rotated sum of a, the round function of the other three words,
// one message word and the step's constant.
template <RoundFunction function>
void step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t word, int shift,
          std::uint32_t constant) {
    a = b + rotateLeft(a + function(b, c, d) + word + constant, shift);
}

// Writes low-order byte first, the reverse of decodeWords, for both the length field and the
// digest.
void encodeWord(std::uint32_t word, std::uint8_t* bytes) {
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<std::uint8_t>(word >> (8 * k));
}

// Bytes waiting in context->block: the low word of the bit count divided by 8, modulo 64; e.g. 100
// bytes hashed is 800 bits, giving 36.
std::uint32_t bytesInBlock(const Md5Context* context) { return (context->bitCount[0] >> 3) & 0x3Fu; }

// The count is 64 bits in two words. The low word takes length << 3 and carries into the high word
// when it wraps, while length >> 29 restores the three bits the shift dropped; e.g. length
// 0x20000000 adds 0 low and 1 high.
void addToBitCount(Md5Context* context, std::uint32_t length) {
    const std::uint32_t addedBits = length << 3;
    context->bitCount[0] += addedBits;
    if (context->bitCount[0] < addedBits) ++context->bitCount[1];
    context->bitCount[1] += length >> 29;
}

void swapBytes(std::uint8_t& first, std::uint8_t& second) {
    const std::uint8_t kept = first;
    first = second;
    second = kept;
}

}  // namespace

// context->block is not cleared, since a zero bit count means no byte of it is read before being
// written.
void md5Init(Md5Context* context) {
    context->bitCount[0] = 0;
    context->bitCount[1] = 0;
    for (int k = 0; k < 4; ++k) context->state[k] = kInitialState[k];
}

// Mixes one 64-byte block into context->state; block may be context->block or any caller address.
void md5Transform(Md5Context* context, const std::uint8_t block[64]) {
    std::uint32_t x[16];
    decodeWords(block, x);
    std::uint32_t a = context->state[0];
    std::uint32_t b = context->state[1];
    std::uint32_t c = context->state[2];
    std::uint32_t d = context->state[3];

    // Round 1
    step<roundF>(a, b, c, d, x[0], 7, 0xd76aa478u);
    // The four registers pass round in turn, so each step updates the register that the previous
    // step fed from.
    step<roundF>(d, a, b, c, x[1], 12, 0xe8c7b756u);
    step<roundF>(c, d, a, b, x[2], 17, 0x242070dbu);
    step<roundF>(b, c, d, a, x[3], 22, 0xc1bdceeeu);
    step<roundF>(a, b, c, d, x[4], 7, 0xf57c0fafu);
    step<roundF>(d, a, b, c, x[5], 12, 0x4787c62au);
    step<roundF>(c, d, a, b, x[6], 17, 0xa8304613u);
    step<roundF>(b, c, d, a, x[7], 22, 0xfd469501u);
    step<roundF>(a, b, c, d, x[8], 7, 0x698098d8u);
    step<roundF>(d, a, b, c, x[9], 12, 0x8b44f7afu);
    step<roundF>(c, d, a, b, x[10], 17, 0xffff5bb1u);
    step<roundF>(b, c, d, a, x[11], 22, 0x895cd7beu);
    step<roundF>(a, b, c, d, x[12], 7, 0x6b901122u);
    step<roundF>(d, a, b, c, x[13], 12, 0xfd987193u);
    step<roundF>(c, d, a, b, x[14], 17, 0xa679438eu);
    step<roundF>(b, c, d, a, x[15], 22, 0x49b40821u);

    // Round 2
    step<roundG>(a, b, c, d, x[1], 5, 0xf61e2562u);
    step<roundG>(d, a, b, c, x[6], 9, 0xc040b340u);
    step<roundG>(c, d, a, b, x[11], 14, 0x265e5a51u);
    step<roundG>(b, c, d, a, x[0], 20, 0xe9b6c7aau);
    step<roundG>(a, b, c, d, x[5], 5, 0xd62f105du);
    step<roundG>(d, a, b, c, x[10], 9, 0x02441453u);
    step<roundG>(c, d, a, b, x[15], 14, 0xd8a1e681u);
    step<roundG>(b, c, d, a, x[4], 20, 0xe7d3fbc8u);
    step<roundG>(a, b, c, d, x[9], 5, 0x21e1cde6u);
    step<roundG>(d, a, b, c, x[14], 9, 0xc33707d6u);
    step<roundG>(c, d, a, b, x[3], 14, 0xf4d50d87u);
    step<roundG>(b, c, d, a, x[8], 20, 0x455a14edu);
    step<roundG>(a, b, c, d, x[13], 5, 0xa9e3e905u);
    step<roundG>(d, a, b, c, x[2], 9, 0xfcefa3f8u);
    step<roundG>(c, d, a, b, x[7], 14, 0x676f02d9u);
    step<roundG>(b, c, d, a, x[12], 20, 0x8d2a4c8au);

    // Round 3
    step<roundH>(a, b, c, d, x[5], 4, 0xfffa3942u);
    step<roundH>(d, a, b, c, x[8], 11, 0x8771f681u);
    step<roundH>(c, d, a, b, x[11], 16, 0x6d9d6122u);
    step<roundH>(b, c, d, a, x[14], 23, 0xfde5380cu);
    step<roundH>(a, b, c, d, x[1], 4, 0xa4beea44u);
    step<roundH>(d, a, b, c, x[4], 11, 0x4bdecfa9u);
    step<roundH>(c, d, a, b, x[7], 16, 0xf6bb4b60u);
    step<roundH>(b, c, d, a, x[10], 23, 0xbebfbc70u);
    step<roundH>(a, b, c, d, x[13], 4, 0x289b7ec6u);
    step<roundH>(d, a, b, c, x[0], 11, 0xeaa127fau);
    step<roundH>(c, d, a, b, x[3], 16, 0xd4ef3085u);
    step<roundH>(b, c, d, a, x[6], 23, 0x04881d05u);
    step<roundH>(a, b, c, d, x[9], 4, 0xd9d4d039u);
    step<roundH>(d, a, b, c, x[12], 11, 0xe6db99e5u);
    step<roundH>(c, d, a, b, x[15], 16, 0x1fa27cf8u);
    step<roundH>(b, c, d, a, x[2], 23, 0xc4ac5665u);

    // Round 4
    step<roundI>(a, b, c, d, x[0], 6, 0xf4292244u);
    step<roundI>(d, a, b, c, x[7], 10, 0x432aff97u);
    step<roundI>(c, d, a, b, x[14], 15, 0xab9423a7u);
    step<roundI>(b, c, d, a, x[5], 21, 0xfc93a039u);
    step<roundI>(a, b, c, d, x[12], 6, 0x655b59c3u);
    step<roundI>(d, a, b, c, x[3], 10, 0x8f0ccc92u);
    step<roundI>(c, d, a, b, x[10], 15, 0xffeff47du);
    step<roundI>(b, c, d, a, x[1], 21, 0x85845dd1u);
    step<roundI>(a, b, c, d, x[8], 6, 0x6fa87e4fu);
    step<roundI>(d, a, b, c, x[15], 10, 0xfe2ce6e0u);
    step<roundI>(c, d, a, b, x[6], 15, 0xa3014314u);
    step<roundI>(b, c, d, a, x[13], 21, 0x4e0811a1u);
    step<roundI>(a, b, c, d, x[4], 6, 0xf7537e82u);
    step<roundI>(d, a, b, c, x[11], 10, 0xbd3af235u);
    step<roundI>(c, d, a, b, x[2], 15, 0x2ad7d2bbu);
    step<roundI>(b, c, d, a, x[9], 21, 0xeb86d391u);

    // Adding the block's result to the state it started from chains the blocks together.
    context->state[0] += a;
    context->state[1] += b;
    context->state[2] += c;
    context->state[3] += d;
}

// Nothing happens for length zero or below, the count included.
void md5Update(Md5Context* context, const void* data, std::int32_t length) {
    if (length <= 0) return;
    const auto* input = static_cast<const std::uint8_t*>(data);
    const auto inputLength = static_cast<std::uint32_t>(length);
    // Read before addToBitCount, so it counts only the bytes buffered by earlier calls.
    const std::uint32_t buffered = bytesInBlock(context);
    addToBitCount(context, inputLength);

    std::uint32_t used = 0;
    if (buffered > 0) {
        const std::uint32_t room = 64 - buffered;
        // Too little to fill the buffered block: the bytes are only stored.
        if (inputLength < room) {
            std::memcpy(context->block + buffered, input, inputLength);
            return;
        }
        std::memcpy(context->block + buffered, input, room);
        md5Transform(context, context->block);
        used = room;
    }
    // Whole blocks straight from the caller's buffer; decodeWords copies,
    // so the buffer's alignment does not matter.
    for (; inputLength - used >= 64; used += 64) md5Transform(context, input + used);
    // The remaining fewer-than-64 bytes wait at the start of the block for the next update or
    // md5Final.
    std::memcpy(context->block, input + used, inputLength - used);
}

// Afterwards the context holds a finished message, so it takes md5Init again before a new hash.
void md5Final(Md5Context* context, std::uint8_t digest[16]) {
    std::uint8_t lengthBytes[8];
    // The length is taken before padding because the padding's md5Update adds to the bit count
    // too.
    encodeWord(context->bitCount[0], lengthBytes);
    encodeWord(context->bitCount[1], lengthBytes + 4);

    const std::uint32_t buffered = bytesInBlock(context);
    // Brings the buffered count to 56 so that the 8 length bytes end a block: 0 buffered gives 56,
    // 55 gives 1, and 56 gives ((55 - 56) & 63) + 1 = 64, a whole extra block.
    const std::uint32_t paddingLength = ((55 - buffered) & 0x3Fu) + 1;
    md5Update(context, kPadding, static_cast<std::int32_t>(paddingLength));
    md5Update(context, lengthBytes, 8);

    for (int k = 0; k < 4; ++k) encodeWord(context->state[k], digest + 4 * k);
}

// A context on the stack for one buffer; length zero or below hashes the empty message.
void md5Digest(const void* data, std::int32_t length, std::uint8_t digest[16]) {
    Md5Context context;
    md5Init(&context);
    md5Update(&context, data, length);
    md5Final(&context, digest);
}

// state holds the 256-byte permutation followed by the two keystream indices, which kRc4StateSize
// must leave room for.
void rc4Init(const std::uint8_t* key, std::int32_t keyLength, std::uint8_t state[kRc4StateSize]) {
    for (int k = 0; k < 256; ++k) state[k] = static_cast<std::uint8_t>(k);
    // Both indices start at zero; rc4Crypt stores them back here, so a later call continues where
    // the last one stopped.
    state[256] = 0;
    state[257] = 0;
    // Without key bytes the schedule runs on zeros rather than reading past the key.
    std::uint8_t mixer = 0;
    std::int32_t keyPosition = 0;
    // Each position is swapped with one chosen by the running sum of state bytes and key bytes,
    // reusing the key cyclically; e.g. a 5-byte key supplies each byte about 51 times.
    for (int k = 0; k < 256; ++k) {
        const std::uint8_t keyByte = keyLength > 0 ? key[keyPosition] : 0;
        mixer = static_cast<std::uint8_t>(mixer + state[k] + keyByte);
        swapBytes(state[k], state[mixer]);
        if (keyLength > 0) keyPosition = (keyPosition + 1) % keyLength;
    }
}

// Enciphers and deciphers in place with the same operation, since each byte is XORed with the
// keystream; a count of zero or below leaves data alone.
void rc4Crypt(std::uint8_t* data, std::int32_t count, std::uint8_t state[kRc4StateSize]) {
    std::uint8_t i = state[256];
    std::uint8_t j = state[257];
    for (std::int32_t n = 0; n < count; ++n) {
        i = static_cast<std::uint8_t>(i + 1);
        j = static_cast<std::uint8_t>(j + state[i]);
        swapBytes(state[i], state[j]);
        // The keystream byte is looked up by the sum of the two swapped entries, truncated to 8
        // bits.
        data[n] ^= state[static_cast<std::uint8_t>(state[i] + state[j])];
    }
    state[256] = i;
    state[257] = j;
}

}  // namespace folvane
