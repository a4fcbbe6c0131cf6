// The interleaved decryption of several ZIP-cipher streams gives, stream for stream, what one
// stream decrypted on its own gives, and leaves each stream's keys where that would.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Classes/resources/cipher/ZipCrypto.h"

using zelto::crypto::ZipCrypto;

TEST(ZipCryptoLanes, InterleavedStreamsMatchOneByOne) {
    std::mt19937 gen(11);
    // Stream counts around the group size (1 to kMaxLanes at once, more in groups), and the data
    // decrypted in two calls so the keys carried from the first call are checked too.
    for (size_t count : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(5), size_t(7), size_t(9)}) {
        for (size_t length : {size_t(0), size_t(1), size_t(777)}) {
            std::vector<std::vector<uint8_t>> plain(count), ref(count), got(count);
            std::vector<ZipCrypto> refCipher, lanes;
            for (size_t j = 0; j < count; ++j) {
                const std::string pw = "pw-" + std::to_string(j * 31 + count);
                for (size_t i = 0; i < 2 * length; ++i) plain[j].push_back(static_cast<uint8_t>(gen()));
                refCipher.emplace_back(pw);
                lanes.emplace_back(pw);
                ref[j] = got[j] = plain[j];
                refCipher[j].decrypt(ref[j].data(), ref[j].size());
            }
            std::vector<ZipCrypto*> ciphers;
            for (auto& c : lanes) ciphers.push_back(&c);
            for (size_t half = 0; half < 2; ++half) {
                std::vector<uint8_t*> data;
                for (auto& g : got) data.push_back(g.data() + half * length);
                ZipCrypto::decryptLanes(ciphers.data(), data.data(), length, count);
            }
            for (size_t j = 0; j < count; ++j) {
                EXPECT_EQ(got[j], ref[j]) << count << " streams, " << length << " bytes, stream " << j;
                // The keys go on as the lone stream's: one more byte decrypts alike.
                uint8_t a = 0x5A, b = 0x5A;
                refCipher[j].decrypt(&a, 1);
                lanes[j].decrypt(&b, 1);
                EXPECT_EQ(a, b) << count << " streams, " << length << " bytes, stream " << j;
            }
        }
    }
}
