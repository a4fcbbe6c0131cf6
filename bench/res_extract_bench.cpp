// Driver for extract_bench.sh (its own main; no Google Benchmark loop, since the comparison is
// against separate command-line tools, each timed as a whole process):
//   res_extract_bench extract ARCHIVE PASSWORD [WORKERS]
//                                                ZeltoRes::unzipFile next to the archive, with
//                                                WORKERS workers (default: one per core, at most 4)
//   res_extract_bench cipher MEGABYTES RUNS      the traditional ZIP decryption (ZipCrypto) against
//                                                a tight loop with the keys in registers, best of
//                                                RUNS over a buffer of MEGABYTES, in MB/s; and the
//                                                same buffer as four streams decrypted together
//                                                (ZipCrypto::decryptLanes, as the extraction does)
//   res_extract_bench first-run ASSETS WRITABLE  ZeltoRes::unzipResources end to end
//   res_extract_bench encrypt IN OUT             the game's format, build-setting keys
//   res_extract_bench decrypt IN OUT             read through the game's decrypting reader
//   res_extract_bench decode IN OUT              the same decoding on a buffer read in one go
//                                                (separates the cipher's cost from the read's)
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>
#include <cstring>
#include <string>
#include <thread>

#include "Classes/resources/EncryptManager.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/resources/cipher/ResourceCipher.h"
#include "Classes/resources/cipher/ZipCrypto.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/storage/UserDefault.h"
#include "zelto_settings/BuildSettings.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: res_extract_bench extract ARCHIVE PASSWORD [WORKERS] | cipher MB RUNS | first-run ASSETS WRITABLE |"
                         " encrypt IN OUT | decrypt IN OUT | decode IN OUT\n");
    return 2;
}

bool writeAll(const std::string& path, const eng::Data& d) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = d.empty() || std::fwrite(d.data(), 1, d.size(), f) == d.size();
    return (std::fclose(f) == 0) && ok;
}

void enableGameEncryption() {
    EncryptManager::getInstance()->setEncryptEnabled(true, zelto::settings::contentKey(),
                                                     zelto::settings::contentVector(),
                                                     zelto::settings::encryptFlags());
}

// The limit the cipher can reach: the key chain in three locals, the CRC table and the update
// inline, nothing else in the loop. Written here on its own so the comparison does not depend on
// the code under test.
struct TightZipDecrypt {
    std::array<uint32_t, 256> crc{};
    TightZipDecrypt() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            crc[n] = c;
        }
    }
    void run(const std::string& password, uint8_t* p, size_t n) const {
        uint32_t a = 0x12345678u, b = 0x23456789u, c = 0x34567890u;
        for (unsigned char ch : password) {
            a = crc[(a ^ ch) & 0xff] ^ (a >> 8);
            b = (b + (a & 0xff)) * 134775813u + 1u;
            c = crc[(c ^ (b >> 24)) & 0xff] ^ (c >> 8);
        }
        for (size_t i = 0; i < n; ++i) {
            uint32_t t = (c & 0xffff) | 2;
            uint8_t x = p[i] ^ uint8_t((t * (t ^ 1)) >> 8);
            a = crc[(a ^ x) & 0xff] ^ (a >> 8);
            b = (b + (a & 0xff)) * 134775813u + 1u;
            c = crc[(c ^ (b >> 24)) & 0xff] ^ (c >> 8);
            p[i] = x;
        }
    }
};

int cipherBench(size_t megabytes, int runs) {
    const std::string pw = "bench-password-0123456789";
    std::vector<uint8_t> data(megabytes << 20);
    std::mt19937 gen(7);
    for (auto& b : data) b = static_cast<uint8_t>(gen());
    std::vector<uint8_t> a = data, b = data;
    TightZipDecrypt tight;
    double bestOurs = 0, bestTight = 0;
    auto mbps = [&](auto&& fn, std::vector<uint8_t>& buf) {
        buf = data;
        auto t0 = std::chrono::steady_clock::now();
        fn(buf);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return double(data.size()) / 1e6 / s;
    };
    for (int r = 0; r < runs; ++r) {
        bestOurs = std::max(bestOurs, mbps([&](std::vector<uint8_t>& buf) {
                                zelto::crypto::ZipCrypto z(pw);
                                z.decrypt(buf.data(), buf.size());
                            }, a));
        bestTight = std::max(bestTight, mbps([&](std::vector<uint8_t>& buf) { tight.run(pw, buf.data(), buf.size()); }, b));
    }
    if (a != b) {
        std::fprintf(stderr, "ZipCrypto and the tight loop disagree\n");
        return 1;
    }
    // The extraction's path: the same bytes as four streams (each its own key chain, as four
    // entries of an archive) decrypted together with the chains interleaved.
    constexpr size_t kStreams = zelto::crypto::ZipCrypto::kMaxLanes;
    const size_t part = data.size() / kStreams;
    std::vector<uint8_t> c;
    double bestLanes = 0;
    for (int r = 0; r < runs; ++r) {
        bestLanes = std::max(bestLanes, mbps([&](std::vector<uint8_t>& buf) {
                                 std::vector<zelto::crypto::ZipCrypto> z(kStreams, zelto::crypto::ZipCrypto(pw));
                                 zelto::crypto::ZipCrypto* ciphers[kStreams];
                                 uint8_t* ptrs[kStreams];
                                 for (size_t j = 0; j < kStreams; ++j) {
                                     ciphers[j] = &z[j];
                                     ptrs[j] = buf.data() + j * part;
                                 }
                                 zelto::crypto::ZipCrypto::decryptLanes(ciphers, ptrs, part, kStreams);
                             }, c));
    }
    std::vector<uint8_t> d = data;
    for (size_t j = 0; j < kStreams; ++j) tight.run(pw, d.data() + j * part, part);
    if (c != d) {
        std::fprintf(stderr, "interleaved ZipCrypto and the tight loop disagree\n");
        return 1;
    }
    std::printf("cipher-ours %.1f\ncipher-tight %.1f\ncipher-lanes %.1f\n", bestOurs, bestTight, bestLanes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string cmd = argv[1];
    eng::setLogToStderr(false);
    if (cmd == "extract") {
        if (argc > 5) return usage();
        if (argc == 5) ZeltoRes::unzWorkers = std::atoi(argv[4]);
        // Outputs under temporary names instead of unnamed files (the fallback path), to compare.
        if (const char* t = std::getenv("ZELTO_BENCH_TEMP_NAMES"); t && *t == '1') ZeltoRes::unzTempNames = true;
        return ZeltoRes::unzipFile(argv[2], false, argv[3]) ? 0 : 1;
    }
    if (argc != 4) return usage();
    if (cmd == "cipher") return cipherBench(std::strtoul(argv[2], nullptr, 10), std::atoi(argv[3]));
    if (cmd == "first-run") {
        eng::FileUtils* fu = eng::FileUtils::getInstance();
        fu->setWritablePath(argv[3]);
        fu->setSearchPaths({argv[2]});
        eng::UserDefault::setStorePath(std::string(argv[3]) + "/bench.sqlite");
        enableGameEncryption();
        ZeltoRes::unzipResources();
        while (!ZeltoRes::getUnzIsDone() && !ZeltoRes::getUnzIsFailed())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ZeltoRes::getUnzIsDone() ? 0 : 1;
    }
    if (cmd == "decode") {
        FILE* f = std::fopen(argv[2], "rb");
        if (!f) return 1;
        std::fseek(f, 0, SEEK_END);
        long n = std::ftell(f);
        std::rewind(f);
        eng::Data d(static_cast<size_t>(n > 0 ? n : 0));
        bool ok = d.empty() || std::fread(d.data(), 1, d.size(), f) == d.size();
        std::fclose(f);
        if (!ok) return 1;
        zelto::crypto::ResourceCipher c;
        c.setKeys(zelto::settings::contentKey(), zelto::settings::contentVector(), zelto::settings::encryptFlags(),
                  zelto::settings::checkValue());
        if (!c.decode(d)) return 1;
        return writeAll(argv[3], d) ? 0 : 1;
    }
    if (cmd == "encrypt" || cmd == "decrypt") {
        eng::FileUtils::getInstance()->setSearchPaths({});
        if (cmd == "decrypt") enableGameEncryption();
        eng::Data d = eng::FileUtils::getInstance()->getDataFromFile(argv[2]);
        if (cmd == "encrypt") {
            zelto::crypto::ResourceCipher c;
            c.setKeys(zelto::settings::contentKey(), zelto::settings::contentVector(), zelto::settings::encryptFlags(),
                      zelto::settings::checkValue());
            d = c.encode(d.data(), d.size(), false);
        }
        return writeAll(argv[3], d) ? 0 : 1;
    }
    return usage();
}
