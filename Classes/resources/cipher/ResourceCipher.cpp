#include "Classes/resources/cipher/ResourceCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>

namespace zelto::crypto {

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// One AES-128 block in ECB mode, encrypting or decrypting.
bool aes128Block(const uint8_t* key16, const uint8_t* in, uint8_t* out, bool encrypt) {
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key16, nullptr, encrypt ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int n = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &n, in, 16) != 1 || n != 16) return false;
    return true;
}

// AES-256-CBC over whole blocks, in place (OpenSSL allows input and output to coincide exactly).
bool aes256CbcInPlace(const uint8_t* key, const uint8_t* iv, uint8_t* buf, size_t len, bool encrypt) {
    if (len % 16 != 0) return false;
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // EVP takes int lengths: feed large buffers in block-aligned pieces.
    constexpr size_t kPiece = size_t(1) << 30;
    size_t done = 0;
    while (done < len) {
        size_t n = std::min(kPiece, len - done);
        int outl = 0;
        if (EVP_CipherUpdate(ctx.get(), buf + done, &outl, buf + done, static_cast<int>(n)) != 1 ||
            static_cast<size_t>(outl) != n)
            return false;
        done += n;
    }
    return true;
}

uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void writeLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

size_t saturatingMul(size_t a, size_t b) {
    if (a != 0 && b > std::numeric_limits<size_t>::max() / a) return std::numeric_limits<size_t>::max();
    return a * b;
}

} // namespace

ResourceCipher::~ResourceCipher() {
    OPENSSL_cleanse(key_.data(), key_.size());
    OPENSSL_cleanse(vector_.data(), vector_.size());
    OPENSSL_cleanse(trailerKey_.data(), trailerKey_.size());
}

void ResourceCipher::setKeys(const std::vector<uint8_t>& key, const std::vector<uint8_t>& vector, int flags,
                             uint32_t checkValue) {
    key_.fill(0);
    vector_.fill(0);
    trailerKey_.fill(0);
    std::copy_n(key.begin(), std::min(key.size(), key_.size()), key_.begin());
    std::copy_n(vector.begin(), std::min(vector.size(), vector_.size()), vector_.begin());
    flags_ = flags;
    checkValue_ = checkValue;
    if (trailerMode())
        trailerKey_ = deriveTrailerKey(key_.data(), vector_.data(), static_cast<unsigned>(flags) >> 16);
}

std::array<uint8_t, 16> ResourceCipher::deriveTrailerKey(const uint8_t* key32, const uint8_t* vector16,
                                                         unsigned rounds) {
    std::array<uint8_t, 16> t{};
    std::array<uint8_t, 16> k{};
    std::memcpy(t.data(), vector16, 16);
    std::memcpy(k.data(), key32, 16);
    if (rounds == 0) rounds = 1;
    for (unsigned i = 0; i < rounds; ++i) {
        std::array<uint8_t, 16> next{};
        if (!aes128Block(k.data(), t.data(), next.data(), true)) {
            next.fill(0);
        }
        t = next;
        k = t;
    }
    OPENSSL_cleanse(k.data(), k.size());
    return t;
}

bool ResourceCipher::parseSignInfo(const uint8_t* data, size_t length, SignInfo& info) const {
    info = SignInfo{};
    if (!trailerMode()) {
        info.flags = flags_ & kFlagCompressAll;
        return true;
    }
    if (data == nullptr || length <= kTrailerSize) return false;
    uint8_t plain[16];
    if (!aes128Block(trailerKey_.data(), data + length - kTrailerSize, plain, false)) return false;
    uint32_t a = readLe32(plain);
    uint32_t b = readLe32(plain + 4);
    if ((a ^ b) != checkValue_) return false;
    info.checkA = a;
    info.checkB = b;
    info.flags = plain[8];
    info.size = static_cast<int32_t>(readLe32(plain + 9));
    return true;
}

ResourceCipher::DecodeStatus ResourceCipher::decodeChecked(std::vector<uint8_t>& data, bool strictPadding) const {
    if (data.empty()) return DecodeStatus::NotEncrypted;
    SignInfo info;
    if (!parseSignInfo(data.data(), data.size(), info)) return DecodeStatus::NotEncrypted;
    size_t len = trailerMode() ? data.size() - kTrailerSize : data.size();
    data.resize(len);
    // Whole AES blocks only; anything else cannot be ours and is a broken resource.
    if (len == 0 || len % 16 != 0 || !aes256CbcInPlace(key_.data(), vector_.data(), data.data(), len, false)) {
        data.clear();
        return DecodeStatus::Broken;
    }
    // Padding rule: the last byte counts the padding bytes; a count that is not smaller than the
    // decrypted length leaves nothing. Strictly, only PKCS#7 padding (1 to 16 equal bytes) is ours.
    size_t pad = data.back();
    if (strictPadding) {
        bool good = pad >= 1 && pad <= 16 && pad <= len;
        for (size_t i = 0; good && i < pad; ++i) good = data[len - 1 - i] == pad;
        if (!good) {
            data.clear();
            return DecodeStatus::Broken;
        }
    }
    if (pad < len) data.resize(len - pad);
    else data.clear();
    if ((info.flags & 0x3) != 0) {
        std::vector<uint8_t> out;
        bool ok = inflate(data.data(), data.size(), info.size, out);
        data.swap(out);
        if (!ok) return DecodeStatus::Broken;
    }
    return DecodeStatus::Decoded;
}

bool ResourceCipher::decode(std::vector<uint8_t>& data) const {
    return decodeChecked(data, false) != DecodeStatus::NotEncrypted;
}

std::vector<uint8_t> ResourceCipher::encode(const uint8_t* data, size_t length, bool compress) const {
    if (!trailerMode()) compress = (flags_ & kFlagCompressAll) != 0;
    std::vector<uint8_t> body;
    if (compress) {
        uLongf bound = compressBound(static_cast<uLong>(length));
        body.resize(bound);
        if (compress2(body.data(), &bound, data, static_cast<uLong>(length), Z_BEST_COMPRESSION) != Z_OK)
            return {};
        body.resize(bound);
    } else {
        body.assign(data, data + length);
    }
    size_t pad = 16 - body.size() % 16; // PKCS#7: 1 to 16 bytes, each holding the count
    body.insert(body.end(), pad, static_cast<uint8_t>(pad));
    if (!aes256CbcInPlace(key_.data(), vector_.data(), body.data(), body.size(), true)) return {};
    if (trailerMode()) {
        uint8_t plain[16] = {};
        // Check word A varies with the content so trailers of different files differ; the output
        // stays reproducible for the same input.
        uint32_t a = static_cast<uint32_t>(crc32(0x5A5A5A5Au, data, static_cast<uInt>(std::min<size_t>(length, UINT_MAX))));
        writeLe32(plain, a);
        writeLe32(plain + 4, a ^ checkValue_);
        plain[8] = compress ? 1 : 0;
        int32_t size = length <= static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(length) : -1;
        writeLe32(plain + 9, static_cast<uint32_t>(size));
        uint8_t enc[16];
        if (!aes128Block(trailerKey_.data(), plain, enc, true)) return {};
        body.insert(body.end(), enc, enc + 16);
    }
    return body;
}

bool ResourceCipher::inflate(const uint8_t* in, size_t length, int64_t sizeHint, std::vector<uint8_t>& out) {
    out.clear();
    // The size field only says how much to reserve: a valid stream longer than it still comes
    // out whole. The absolute cap is the only limit.
    const size_t limit = kMaxOutput;
    // Reserve what the hint promises (4 x the input without one), but never more than deflate
    // can possibly produce from this input (about 1032 : 1), so a lying size field cannot make
    // us allocate a huge buffer.
    size_t reserve = sizeHint >= 0 ? static_cast<size_t>(std::min<int64_t>(sizeHint, INT64_MAX)) : saturatingMul(length, 4);
    reserve = std::min({reserve, limit, saturatingMul(length, 1032) + 64});
    reserve = std::max<size_t>(reserve, 512);
    reserve = std::min(reserve, limit + 1);

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&zs};

    std::vector<uint8_t> buf(reserve);
    size_t produced = 0;
    size_t consumed = 0;
    for (;;) {
        if (produced == buf.size()) {
            if (produced > limit) return false;
            size_t grown = std::min(std::max(saturatingMul(buf.size(), 2), size_t(4096)), limit + 1);
            buf.resize(grown);
        }
        size_t inChunk = std::min<size_t>(length - consumed, UINT_MAX);
        size_t outChunk = std::min<size_t>(buf.size() - produced, UINT_MAX);
        zs.next_in = const_cast<Bytef*>(in + consumed);
        zs.avail_in = static_cast<uInt>(inChunk);
        zs.next_out = buf.data() + produced;
        zs.avail_out = static_cast<uInt>(outChunk);
        int ret = ::inflate(&zs, Z_NO_FLUSH);
        consumed += inChunk - zs.avail_in;
        produced += outChunk - zs.avail_out;
        if (ret == Z_STREAM_END) break;
        if (ret == Z_OK) continue;
        if (ret == Z_BUF_ERROR && zs.avail_out == 0) continue; // output full: grow and go on
        return false; // truncated stream, damaged data, preset dictionary, out of memory
    }
    if (produced > limit) return false;
    buf.resize(produced);
    out.swap(buf);
    return true;
}

} // namespace zelto::crypto
