// Fuzzes the package back end of the asset sources: the input is an APK-format package. Whatever
// the bytes, opening either refuses it or gives an index; then every entry listed is checked,
// sized, located, read whole and streamed, and a read either fails or gives exactly the promised
// number of bytes, the same whole and streamed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/PackageAssetSource.h"

namespace fs = std::filesystem;

namespace {

const std::string& packagePath() {
    static const std::string p = [] {
        fs::path tmp = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        return (tmp / ("zelto_package_fuzz_" + std::to_string(::getpid()) + ".apk")).string();
    }();
    return p;
}

void visit(const eng::PackageAssetSource& source, const std::string& folder, int depth) {
    if (depth > 8) return;
    for (const std::string& name : source.list(folder)) {
        std::string full = folder.empty() ? name : folder + "/" + name;
        if (!name.empty() && name.back() == '/') {
            full.pop_back();
            if (source.kind(full) != eng::AssetKind::Folder) std::abort();
            visit(source, full, depth + 1);
            continue;
        }
        if (source.kind(full) != eng::AssetKind::File) std::abort();
        auto size = source.size(full);
        if (!size) std::abort();
        source.locate(full);
        eng::Data whole;
        bool ok = source.read(full, whole);
        if (ok && whole.size() != *size) std::abort();
        if (!ok && !whole.empty()) std::abort();
        auto stream = source.open(full);
        if (!stream) continue;
        eng::Data streamed, buf(1000);
        for (;;) {
            int64_t n = stream->read(buf.data(), buf.size());
            if (n < 0) {
                if (ok) std::abort(); // the same bytes read whole were intact
                break;
            }
            if (n == 0) {
                if (!ok || streamed != whole) std::abort();
                break;
            }
            streamed.insert(streamed.end(), buf.begin(), buf.begin() + n);
            if (streamed.size() > *size) std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = packagePath();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    }
    std::string error;
    auto source = eng::PackageAssetSource::open(path, "", error);
    if (source) visit(*source, "", 0);
    else if (error.empty()) std::abort();
    fs::remove(path);
    return 0;
}
