// Driver for extract_bench.sh (its own main; no Google Benchmark loop, since the comparison is
// against separate command-line tools, each timed as a whole process):
//   res_extract_bench extract ARCHIVE PASSWORD   ZeltoRes::unzipFile next to the archive
//   res_extract_bench first-run ASSETS WRITABLE  ZeltoRes::unzipResources end to end
//   res_extract_bench encrypt IN OUT             the game's format, build-setting keys
//   res_extract_bench decrypt IN OUT             read through the game's decrypting reader
//   res_extract_bench decode IN OUT              the same decoding on a buffer read in one go
//                                                (separates the cipher's cost from the read's)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "Classes/resources/EncryptManager.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/resources/cipher/ResourceCipher.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/storage/UserDefault.h"
#include "zelto_settings/BuildSettings.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: res_extract_bench extract ARCHIVE PASSWORD | first-run ASSETS WRITABLE |"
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    const std::string cmd = argv[1];
    eng::setLogToStderr(false);
    if (cmd == "extract") return ZeltoRes::unzipFile(argv[2], false, argv[3]) ? 0 : 1;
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
