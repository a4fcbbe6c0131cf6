// Fuzzes the first-run extraction: the input is a resource archive (raw, or patched into a
// valid password-protected archive so the fuzzer reaches entry data, names and encryption
// headers quickly). Whatever the bytes, extraction ends (success or failure) without writing
// anything outside its folder, and a success leaves the completion marker. The scratch folder
// (in /dev/shm where there is one) goes when the process exits.
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Classes/resources/ZeltoRes.h"
#include "PackArchive.h"

namespace fs = std::filesystem;

namespace {

const std::string kPassword = "fuzz-password-16chars";

struct Place {
    fs::path base;      // holds the canary and the extraction folder
    fs::path folder;    // where the archive sits and extracts
    fs::path canary;    // must stay empty
    std::vector<uint8_t> templ;
};

Place& place() {
    static Place p = [] {
        Place r;
        fs::path tmp = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        r.base = tmp / ("zelto_extract_fuzz_" + std::to_string(::getpid()));
        r.folder = r.base / "x" / "y";
        r.canary = r.base / "canary";
        fs::create_directories(r.folder);
        fs::create_directories(r.canary);
        // Template archive: a few entries, stored and deflated, encrypted and plain.
        fs::path t = r.base / "template.zip";
        zipFile zf = zipOpen64(t.c_str(), APPEND_STATUS_CREATE);
        const std::vector<std::pair<std::string, bool>> entries = {
            {"gfx/a.png", true}, {"Resources/sfx/b.ogg", false}, {"spine/c.json", true}, {"d/", false}};
        uint32_t seed = 1;
        for (const auto& [name, deflate] : entries) {
            std::vector<uint8_t> data;
            if (name.back() != '/')
                for (int i = 0; i < 300; ++i) data.push_back(static_cast<uint8_t>((i * 7 + seed) % 251));
            restool::ZipEntryOptions o;
            o.deflate = deflate;
            o.password = (seed % 2) ? kPassword : std::string();
            o.headerSeed = seed++;
            restool::addZipEntry(zf, name, data, o);
        }
        zipClose(zf, nullptr);
        std::ifstream in(t, std::ios::binary);
        r.templ.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fs::remove(t);
        return r;
    }();
    return p;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    place();
    // Registered after the folder's record is made, so it runs while that record still lives.
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(place().base, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Place& p = place();
    std::vector<uint8_t> archive;
    if (data[0] & 1) {
        archive.assign(data + 1, data + size);
    } else {
        // Patches: (offset, byte) pairs from the input applied to the template.
        archive = p.templ;
        for (size_t i = 1; i + 2 < size; i += 3) {
            size_t off = (size_t(data[i]) << 8 | data[i + 1]) % archive.size();
            archive[off] = data[i + 2];
        }
    }
    const fs::path zipPath = p.folder / "dat.zip";
    {
        std::ofstream out(zipPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    }
    const bool ok = ZeltoRes::unzipFile(zipPath.string(), true, kPassword);
    if (ok && !fs::is_regular_file(p.folder / ZeltoRes::kExtractedMarker)) std::abort();

    // Nothing may appear beside the extraction folder.
    for (const auto& e : fs::directory_iterator(p.base)) {
        const std::string n = e.path().filename().string();
        if (n != "x" && n != "canary") std::abort();
    }
    for (const auto& e : fs::directory_iterator(p.base / "x")) {
        if (e.path().filename() != "y") std::abort();
    }
    if (!fs::is_empty(p.canary)) std::abort();
    std::error_code ec;
    fs::remove_all(p.folder, ec);
    fs::create_directories(p.folder, ec);
    return 0;
}
