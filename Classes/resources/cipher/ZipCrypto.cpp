/*
 * Runs a byte-wise stream cipher whose whole state is three 32-bit keys. The constructor feeds the
 * password into them; after that each call starts from the keys the previous call left behind and
 * writes them back at its end. An entry therefore has to pass through one object in order, first
 * the 12-byte header and then the data, in chunks of any size. Both directions advance the keys
 * with the plaintext byte, which keeps reader and writer in step.
 */
#include "Classes/resources/cipher/ZipCrypto.h"

#include <array>

namespace zelto::crypto {

namespace {

// Works out, at compile time, the reflected CRC-32 remainder of each byte value. For n = 128 the
// low bit is clear for seven shifts, then c is 1 and the eighth step gives 0xEDB88320.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        t[n] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kCrc = makeCrcTable();

// The raw table step, without the inversion a complete CRC-32 applies before and after.
inline uint32_t crcStep(uint32_t crc, uint8_t b) { return kCrc[(crc ^ b) & 0xffu] ^ (crc >> 8); }

} // namespace

ZipCrypto::ZipCrypto(const std::string& password) : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
    for (unsigned char c : password) update(c);
}

void ZipCrypto::update(uint8_t plain) {
    keys_[0] = crcStep(keys_[0], plain);
    // The order matters: this uses the low byte of the new key 0, and key 2 then takes the top
    // byte of the new key 1. The product is meant to wrap at 32 bits.
    keys_[1] = (keys_[1] + (keys_[0] & 0xffu)) * 134775813u + 1u;
    keys_[2] = crcStep(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
}

// The cipher is a chain through the three keys, one byte at a time, so its speed is the latency
// of that chain. The loops keep the keys in locals (registers) and do the key update inline; a
// call per byte or keys kept in memory cost about 40 %.
void ZipCrypto::decrypt(uint8_t* data, size_t length) {
    uint32_t k0 = keys_[0], k1 = keys_[1], k2 = keys_[2];
    for (size_t i = 0; i < length; ++i) {
        // The key stream byte depends only on the low 16 bits of k2. With 0x0100 there, t is 258,
        // 258 * 259 is 66822, and bits 8 to 15 give 0x05. t is at most 65535, so the product fits
        // 32 bits.
        const uint32_t t = (k2 & 0xffffu) | 2u;
        const uint8_t p = static_cast<uint8_t>(data[i] ^ static_cast<uint8_t>((t * (t ^ 1u)) >> 8));
        // The keys advance with the decrypted byte, so p must be known before this step.
        k0 = kCrc[(k0 ^ p) & 0xffu] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xffu)) * 134775813u + 1u;
        k2 = kCrc[(k2 ^ (k1 >> 24)) & 0xffu] ^ (k2 >> 8);
        data[i] = p;
    }
    keys_[0] = k0;
    keys_[1] = k1;
    keys_[2] = k2;
}

namespace {

// K is a template parameter so that the lane loop has a constant count and can be unrolled. Every
// lane needs at least `length` bytes.
template <size_t K>
void decryptInterleaved(uint32_t (*keys)[3], uint8_t* const* data, size_t length) {
    uint32_t k0[K], k1[K], k2[K];
    uint8_t* p[K];
    for (size_t j = 0; j < K; ++j) {
        k0[j] = keys[j][0];
        k1[j] = keys[j][1];
        k2[j] = keys[j][2];
        p[j] = data[j];
    }
    for (size_t i = 0; i < length; ++i) {
#pragma GCC unroll 4
        // Byte i of every lane is done before byte i + 1. No lane reads another lane's keys.
        for (size_t j = 0; j < K; ++j) {
            const uint32_t t = (k2[j] & 0xffffu) | 2u;
            const uint8_t x = static_cast<uint8_t>(p[j][i] ^ static_cast<uint8_t>((t * (t ^ 1u)) >> 8));
            k0[j] = kCrc[(k0[j] ^ x) & 0xffu] ^ (k0[j] >> 8);
            k1[j] = (k1[j] + (k0[j] & 0xffu)) * 134775813u + 1u;
            k2[j] = kCrc[(k2[j] ^ (k1[j] >> 24)) & 0xffu] ^ (k2[j] >> 8);
            p[j][i] = x;
        }
    }
    for (size_t j = 0; j < K; ++j) {
        keys[j][0] = k0[j];
        keys[j][1] = k1[j];
        keys[j][2] = k2[j];
    }
}

} // namespace

void ZipCrypto::decryptLanes(ZipCrypto* const* ciphers, uint8_t* const* data, size_t length, size_t count) {
    while (count > 0) {
        // Six streams run as four and then two; five run as four and then one through decrypt. The
        // ciphers of a group must be distinct objects, because each lane starts from its own copy
        // of the keys and writes it back.
        const size_t k = count < kMaxLanes ? count : kMaxLanes;
        if (k == 1) {
            ciphers[0]->decrypt(data[0], length);
        } else {
            // The keys are copied out and back so the loop works on locals, whatever the
            // streams' objects alias.
            uint32_t keys[kMaxLanes][3];
            for (size_t j = 0; j < k; ++j)
                for (int q = 0; q < 3; ++q) keys[j][q] = ciphers[j]->keys_[q];
            if (k == 2) decryptInterleaved<2>(keys, data, length);
            else if (k == 3) decryptInterleaved<3>(keys, data, length);
            else decryptInterleaved<4>(keys, data, length);
            for (size_t j = 0; j < k; ++j)
                for (int q = 0; q < 3; ++q) ciphers[j]->keys_[q] = keys[j][q];
        }
        ciphers += k;
        data += k;
        count -= k;
    }
}

void ZipCrypto::encrypt(uint8_t* data, size_t length) {
    uint32_t k0 = keys_[0], k1 = keys_[1], k2 = keys_[2];
    for (size_t i = 0; i < length; ++i) {
        const uint32_t t = (k2 & 0xffffu) | 2u;
        // The plaintext is saved before the buffer is overwritten, since the key update needs it.
        const uint8_t p = data[i];
        data[i] = static_cast<uint8_t>(p ^ static_cast<uint8_t>((t * (t ^ 1u)) >> 8));
        k0 = kCrc[(k0 ^ p) & 0xffu] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xffu)) * 134775813u + 1u;
        k2 = kCrc[(k2 ^ (k1 >> 24)) & 0xffu] ^ (k2 >> 8);
    }
    keys_[0] = k0;
    keys_[1] = k1;
    keys_[2] = k2;
}

// Call this once, before the entry's data: it moves the keys to where the data begins. The header
// is overwritten and the keys advance even when the result is false. Only one byte is compared, so
// a match does not prove the password.
bool ZipCrypto::readHeader(uint8_t* header12, uint32_t crc, uint16_t dosTime, bool hasDataDescriptor) {
    decrypt(header12, kHeaderSize);
    // A CRC of 0xA1B2C3D4 expects 0xA1; a DOS time of 0x7A3C expects 0x7A.
    uint8_t expected = hasDataDescriptor ? static_cast<uint8_t>(dosTime >> 8) : static_cast<uint8_t>(crc >> 24);
    return header12[kHeaderSize - 1] == expected;
}

void ZipCrypto::makeHeader(const uint8_t* random10, uint32_t crc, uint8_t* header12) {
    for (int i = 0; i < 10; ++i) header12[i] = random10[i];
    // For CRC 0xA1B2C3D4 these two bytes are 0xB2 and 0xA1, the last being what readHeader
    // compares when there is no data descriptor.
    header12[10] = static_cast<uint8_t>(crc >> 16);
    header12[11] = static_cast<uint8_t>(crc >> 24);
    // Encrypting here also moves the keys on, so the entry's data must follow through encrypt on
    // this same object.
    encrypt(header12, kHeaderSize);
}

} // namespace zelto::crypto
