#pragma once
// The resource-file format: an encrypted file is AES-256-CBC(content key, content vector,
// padded content or zlib stream) followed, in trailer mode, by a 16-byte trailer encrypted with
// AES-128 (one ECB block) under a key derived from the content key and vector.
//
// Decrypted trailer layout (little-endian):
//   0..3   check word A            4..7  check word B (A ^ B == check value)
//   8      flags (bit 0 or 1: the content is a zlib stream)
//   9..12  uncompressed size, signed, -1 when unknown
//   13..15 reserved
//
// Decoding never reads or writes outside its buffers, whatever the input bytes are; broken
// input yields an empty result.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelto::crypto {

// Mode bits of the flags word; bits 16 and up hold the round count of the trailer-key derivation.
constexpr int kFlagCompressAll = 0x1; // without trailer mode: every file is a zlib stream
constexpr int kFlagTrailer = 0x2;     // encrypted files end with a trailer
constexpr size_t kTrailerSize = 16;
constexpr size_t kKeySize = 32;
constexpr size_t kVectorSize = 16;
// Largest output that decoding or inflating may produce.
constexpr size_t kMaxOutput = size_t(256) << 20;

// What an encrypted file's trailer says.
struct SignInfo {
    uint32_t checkA = 0;
    uint32_t checkB = 0;
    int flags = 0;
    int32_t size = -1;
};

class ResourceCipher {
public:
    ResourceCipher() = default;
    ~ResourceCipher();
    ResourceCipher(const ResourceCipher&) = default;
    ResourceCipher& operator=(const ResourceCipher&) = default;

    // key: its first 32 bytes are used, zero-padded to 32; vector likewise to 16 bytes.
    // In trailer mode the trailer key is derived here.
    void setKeys(const std::vector<uint8_t>& key, const std::vector<uint8_t>& vector, int flags,
                 uint32_t checkValue);

    int flags() const { return flags_; }
    bool trailerMode() const { return (flags_ & kFlagTrailer) != 0; }
    const std::array<uint8_t, 16>& trailerKey() const { return trailerKey_; }

    // Whether data is encrypted and, if so, what its trailer says. Without trailer mode every
    // input counts as encrypted, with flags = the compress-all bit.
    bool parseSignInfo(const uint8_t* data, size_t length, SignInfo& info) const;

    // Decodes a file's bytes in place. Returns false when the bytes are not encrypted (they are
    // left untouched); true when they were, with data replaced by the content (empty when the
    // content is broken).
    bool decode(std::vector<uint8_t>& data) const;

    // The same decoding, telling broken content apart: Broken when the bytes carry a trailer
    // but do not decode (partial blocks, bad padding, a broken zlib stream); data is then empty.
    // strictPadding accepts only PKCS#7 padding instead of the reader's lenient rule (tools use it
    // to refuse files the game would read as cut or empty).
    enum class DecodeStatus { NotEncrypted, Decoded, Broken };
    DecodeStatus decodeChecked(std::vector<uint8_t>& data, bool strictPadding) const;

    // Builds an encrypted file from plain bytes (the tools' side). In trailer mode `compress`
    // chooses a zlib stream; without trailer mode the compress-all bit decides.
    std::vector<uint8_t> encode(const uint8_t* data, size_t length, bool compress) const;

    // T := vector, K := key[0..16); repeat max(rounds, 1) times: T := AES-128(K, T), K := T.
    static std::array<uint8_t, 16> deriveTrailerKey(const uint8_t* key32, const uint8_t* vector16,
                                                    unsigned rounds);

    // Inflates a zlib stream. sizeHint >= 0 is the expected size (reserved up front, bounded by
    // what the input can inflate to), -1 reserves 4 x the input; the hint is no limit. The output
    // is capped at kMaxOutput; a stream that goes past the cap, is truncated, is damaged or asks
    // for a preset dictionary fails with an empty result.
    static bool inflate(const uint8_t* in, size_t length, int64_t sizeHint, std::vector<uint8_t>& out);

private:
    std::array<uint8_t, kKeySize> key_{};
    std::array<uint8_t, kVectorSize> vector_{};
    std::array<uint8_t, 16> trailerKey_{};
    int flags_ = 0;
    uint32_t checkValue_ = 0;
};

} // namespace zelto::crypto
