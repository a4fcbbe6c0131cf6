// Fuzzes the encrypted-file reader: arbitrary bytes as a file, and arbitrary bytes behind a
// valid trailer whose flags and size field come from the input (so decryption, the padding rule
// and inflation see hostile data, not only the trailer check). Nothing may read or write outside
// its buffers, and the output stays within the reader's limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <openssl/evp.h>

#include "Classes/resources/cipher/ResourceCipher.h"
#include "zelto_settings/BuildSettings.h"

using zelto::crypto::ResourceCipher;

namespace {

const ResourceCipher& trailerCipher() {
    static ResourceCipher c = [] {
        ResourceCipher r;
        r.setKeys(zelto::settings::contentKey(), zelto::settings::contentVector(), zelto::settings::encryptFlags(),
                  zelto::settings::checkValue());
        return r;
    }();
    return c;
}

const ResourceCipher& blanketCipher() {
    static ResourceCipher c = [] {
        ResourceCipher r;
        r.setKeys(zelto::settings::contentKey(), zelto::settings::contentVector(), 1, 0);
        return r;
    }();
    return c;
}

std::vector<uint8_t> validTrailer(uint8_t flags, int32_t size) {
    uint8_t t[16] = {};
    uint32_t a = 0x12345678u, b = a ^ zelto::settings::checkValue();
    std::memcpy(t, &a, 4);
    std::memcpy(t + 4, &b, 4);
    t[8] = flags;
    std::memcpy(t + 9, &size, 4);
    std::vector<uint8_t> out(32);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, trailerCipher().trailerKey().data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, t, 16);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(16);
    return out;
}

void check(const std::vector<uint8_t>& in, const std::vector<uint8_t>& out) {
    if (out.size() > zelto::crypto::kMaxOutput) std::abort();
    (void)in;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // 1. The bytes as a file.
    std::vector<uint8_t> raw(data, data + size);
    trailerCipher().decode(raw);
    check({}, raw);

    // 2. The rest behind a valid trailer: flags and size field from the first five bytes.
    if (size >= 5) {
        int32_t sizeField;
        std::memcpy(&sizeField, data + 1, 4);
        std::vector<uint8_t> f(data + 5, data + size);
        std::vector<uint8_t> t = validTrailer(data[0], sizeField);
        f.insert(f.end(), t.begin(), t.end());
        trailerCipher().decode(f);
        check({}, f);

        // 3. The rest as a plain zlib stream with the size field as hint.
        std::vector<uint8_t> inflated;
        ResourceCipher::inflate(data + 5, size - 5, sizeField, inflated);
        check({}, inflated);
    }

    // 4. The mode without trailer: every file is decrypted and inflated.
    std::vector<uint8_t> all(data, data + size);
    blanketCipher().decode(all);
    check({}, all);
    return 0;
}
