// MD5 (RFC 1321) and RC4, the primitives of the standard security handler.
#pragma once

#include <cstdint>

namespace folvane {

struct Md5Context {
    std::uint32_t bitCount[2];  // message length in bits, low word first
    std::uint32_t state[4];     // chaining values A, B, C, D
    std::uint8_t block[64];     // bytes of the incomplete block
};

void md5Init(Md5Context* context);
// A length of 0 or less changes nothing.
void md5Update(Md5Context* context, const void* data, std::int32_t length);
void md5Final(Md5Context* context, std::uint8_t digest[16]);
void md5Transform(Md5Context* context, const std::uint8_t block[64]);

// One-shot digest of a buffer.
void md5Digest(const void* data, std::int32_t length, std::uint8_t digest[16]);

// RC4 state: bytes 0-255 the permutation, byte 256 index i, byte 257 index j.
constexpr int kRc4StateSize = 258;

// keyLength must be at least 1.
void rc4Init(const std::uint8_t* key, std::int32_t keyLength, std::uint8_t state[kRc4StateSize]);
void rc4Crypt(std::uint8_t* data, std::int32_t count, std::uint8_t state[kRc4StateSize]);

}  // namespace folvane
