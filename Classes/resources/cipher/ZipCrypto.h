#pragma once
// The ZIP format's traditional password protection ("ZipCrypto", PKWARE APPNOTE section 6.1):
// a byte-wise stream cipher keyed from the password, with a 12-byte encryption header in front
// of each entry's (compressed) data whose last byte checks the password.
//
// We carry our own because the minizip build this project links cannot be relied on for it: its
// reader is compiled without decryption, and its writer produces headers other ZIP tools reject.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zelto::crypto {

class ZipCrypto {
public:
    static constexpr size_t kHeaderSize = 12;

    explicit ZipCrypto(const std::string& password);

    void decrypt(uint8_t* data, size_t length);

    // Decrypts `length` bytes of each of `count` independent streams, `ciphers[j]` over `data[j]`,
    // with their key chains interleaved in one loop. Each chain is a serial dependency through
    // loads and a multiply, so a single stream runs at the chain's latency; several chains in
    // flight overlap that latency (up to kMaxLanes at once, more are taken in groups).
    static constexpr size_t kMaxLanes = 4;
    static void decryptLanes(ZipCrypto* const* ciphers, uint8_t* const* data, size_t length, size_t count);
    void encrypt(uint8_t* data, size_t length);

    // Decrypts an entry's 12-byte header in place and tells whether its check byte matches:
    // the high byte of the entry's CRC, or of its DOS time when the entry has a data descriptor
    // (general-purpose flag bit 3).
    bool readHeader(uint8_t* header12, uint32_t crc, uint16_t dosTime, bool hasDataDescriptor);

    // Builds an encrypted header: `random10` gives the first ten bytes, the last two are the
    // high half of the CRC (so the entry needs no data descriptor).
    void makeHeader(const uint8_t* random10, uint32_t crc, uint8_t* header12);

private:
    void update(uint8_t plain);

    uint32_t keys_[3];
};

} // namespace zelto::crypto
