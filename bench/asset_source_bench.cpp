// The asset sources' cost on the build's own packaged assets: the folder (build/<preset>/assets)
// against the package (build/<preset>/lorvik-botanza.apk) that holds the same files.
//   BM_ReadEveryFile/<source>: every file read whole (pictures, sound, font, the archive).
//   BM_FindName/<source>: one name resolved through the file utilities, as each picture and
//     sound load does first.
//   BM_OpenPackage: the package's index read and checked (once per start on a phone).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/platform/PackageAssetSource.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = ZELTO_BENCH_BINARY_DIR;

std::vector<std::string> assetNames() {
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(kBuild + "/assets"))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), kBuild + "/assets").string());
    return names;
}

std::shared_ptr<eng::AssetSource> source(bool package) {
    if (!package) return std::make_shared<eng::FolderAssetSource>(kBuild + "/assets");
    std::string error;
    return eng::PackageAssetSource::open(kBuild + "/lorvik-botanza.apk", "assets/", error);
}

void BM_ReadEveryFile(benchmark::State& state) {
    auto src = source(state.range(0) == 1);
    if (!src) {
        state.SkipWithError("no package: build the apk target");
        return;
    }
    auto names = assetNames();
    int64_t bytes = 0;
    eng::Data data;
    for (auto _ : state) {
        for (auto& n : names) {
            if (!src->read(n, data)) state.SkipWithError(("cannot read " + n).c_str());
            bytes += static_cast<int64_t>(data.size());
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(state.range(0) == 1 ? "package" : "folder");
}
BENCHMARK(BM_ReadEveryFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FindName(benchmark::State& state) {
    bool package = state.range(0) == 1;
    auto keep = source(package); // the package stays open between the calls
    auto* fu = eng::FileUtils::getInstance();
    fu->setSearchPaths({package ? eng::PackageAssetSource::searchPath(kBuild + "/lorvik-botanza.apk") : kBuild + "/assets"});
    const std::string name = "splash/hd_gfx/LogoZelto.png";
    for (auto _ : state) benchmark::DoNotOptimize(fu->isFileExist(name));
    state.SetLabel(package ? "package" : "folder");
    eng::FileUtils::destroyInstance(); // lets the package close
}
BENCHMARK(BM_FindName)->Arg(0)->Arg(1);

void BM_OpenPackage(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        auto s = eng::PackageAssetSource::open(kBuild + "/lorvik-botanza.apk", "assets/", error);
        if (!s) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
