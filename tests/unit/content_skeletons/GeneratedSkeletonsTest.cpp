// Every skeleton of the generated content set loads in our own runtime: the generator and the
// reader agree on the format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "skeleton/core/Atlas.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/SkeletonJson.h"

namespace fs = std::filesystem;

namespace {
std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
} // namespace

TEST(GeneratedSkeletons, EveryOneLoadsWithItsAtlasAndHasAnimations) {
    const char* bin = std::getenv("ZELTO_BINARY_DIR");
    fs::path spine = fs::path(bin ? bin : ".") / "content" / "gen" / "spine";
    if (!fs::is_directory(spine)) GTEST_SKIP() << "no generated content at " << spine << " (build the content target)";
    int count = 0;
    for (auto& e : fs::directory_iterator(spine)) {
        if (e.path().extension() != ".json") continue;
        ++count;
        fs::path atlasPath = e.path();
        atlasPath.replace_extension(".atlas");
        ASSERT_TRUE(fs::exists(atlasPath)) << atlasPath;
        std::string error;
        auto atlas = skel::Atlas::parse(readAll(atlasPath), spine.string(), nullptr, &error);
        ASSERT_TRUE(atlas) << atlasPath << ": " << error;
        skel::SkeletonJson reader(atlas.get());
        auto data = reader.readSkeletonData(readAll(e.path()));
        ASSERT_TRUE(data) << e.path() << ": " << reader.getError();
        EXPECT_FALSE(data->getAnimations().empty()) << e.path();
    }
    EXPECT_GT(count, 0);
}
