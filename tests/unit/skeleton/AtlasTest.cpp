/*
 * Checks how atlas text becomes pages and regions: pixel rectangles, texture coordinates and the
 * loading of page textures. One parameterised suite runs the same expectations over two text
 * layouts, and single tests then cover turned and trimmed regions and the size limit.
 * RecordingLoader notes every path it is asked for and every texture handed back, so loads can be
 * compared with unloads once an atlas is gone. A second parameterised suite feeds in broken texts,
 * each of which must give no atlas, a reason, and as many unloads as loads.
 */
#include <gtest/gtest.h>

#include "skeleton/core/Atlas.h"
#include "skeleton/core/TextureLoader.h"

using skel::Atlas;

namespace {

// The same two regions written in the older and in the newer layout.
const char* kOldFormat = R"(
page.png
size: 200,100
format: RGBA8888
filter: Nearest,Linear
repeat: xy
plain
  rotate: false
  xy: 10, 20
  size: 30, 40
  orig: 50, 60
  offset: 5, 6
  index: -1
turned
  rotate: true
  xy: 100, 0
  size: 30, 20
  orig: 30, 20
  offset: 0, 0
  index: 3
)";

// In this layout bounds holds position and size together, offsets holds the offset and the
// original size, and the rotation is in degrees. "turned" has no offsets line, so its original
// size must fall back to its own 30 x 20.
const char* kNewFormat = "page.png\n"
                         "\tsize: 200, 100\n"
                         "\tformat: RGBA8888\n"
                         "\tfilter: Nearest, Linear\n"
                         "\trepeat: xy\n"
                         "plain\n"
                         "\tbounds: 10, 20, 30, 40\n"
                         "\toffsets: 5, 6, 50, 60\n"
                         "turned\n"
                         "\tbounds: 100, 0, 30, 20\n"
                         "\trotate: 90\n"
                         "\tindex: 3\n";

class RecordingLoader : public skel::TextureLoader {
public:
    void load(skel::AtlasPage& page, const std::string& path) override {
        loaded.push_back(path);
        // A pointer to a member is enough as a texture: it is not null, and a test can recognise
        // it as coming from this loader.
        page.rendererObject = &token;
    }
    void unload(void* texture) override { unloaded.push_back(texture); }
    int token = 0;
    std::vector<std::string> loaded;
    std::vector<void*> unloaded;
};

class AtlasFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(AtlasFormats, ReadsPagesAndRegions) {
    std::string error;
    // Without a loader no texture is loaded, and the page size comes from the text alone.
    auto atlas = Atlas::parse(GetParam(), "spine", nullptr, &error);
    ASSERT_TRUE(atlas) << error;
    ASSERT_EQ(atlas->getPages().size(), 1u);
    const auto& page = *atlas->getPages()[0];
    EXPECT_EQ(page.name, "page.png");
    EXPECT_EQ(page.width, 200);
    EXPECT_EQ(page.height, 100);
    EXPECT_EQ(page.minFilter, skel::AtlasFilter::Nearest);
    EXPECT_EQ(page.magFilter, skel::AtlasFilter::Linear);
    EXPECT_EQ(page.uWrap, skel::AtlasWrap::Repeat);

    const skel::AtlasRegion* plain = atlas->findRegion("plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->x, 10);
    EXPECT_EQ(plain->y, 20);
    EXPECT_EQ(plain->width, 30);
    EXPECT_EQ(plain->height, 40);
    EXPECT_EQ(plain->originalWidth, 50);
    EXPECT_EQ(plain->originalHeight, 60);
    EXPECT_FLOAT_EQ(plain->offsetX, 5);
    EXPECT_FLOAT_EQ(plain->offsetY, 6);
    EXPECT_EQ(plain->degrees, 0);
    // The edges divided by the 200 x 100 page: 10 / 200 = 0.05, 20 / 100 = 0.2, (10 + 30) / 200 =
    // 0.2 and (20 + 40) / 100 = 0.6.
    EXPECT_FLOAT_EQ(plain->u, 0.05f);
    EXPECT_FLOAT_EQ(plain->v, 0.2f);
    EXPECT_FLOAT_EQ(plain->u2, 0.2f);
    EXPECT_FLOAT_EQ(plain->v2, 0.6f);

    // A turned region occupies height x width pixels of the page.
    const skel::AtlasRegion* turned = atlas->findRegion("turned");
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->degrees, 90);
    EXPECT_EQ(turned->index, 3);
    EXPECT_EQ(turned->originalWidth, 30);
    // Width and height change places on the page: the 30 x 20 picture covers 20 pixels across and
    // 30 down, so u2 is 0.6 and v2 is 0.3.
    EXPECT_FLOAT_EQ(turned->u2, (100 + 20) / 200.0f);
    EXPECT_FLOAT_EQ(turned->v2, 30 / 100.0f);
    EXPECT_EQ(atlas->findRegion("missing"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(OldAndNew, AtlasFormats, ::testing::Values(kOldFormat, kNewFormat));

TEST(Atlas, TurnedRegionMapsPictureCornersOntoThePage) {
    auto atlas = Atlas::parse(kOldFormat, "", nullptr);
    ASSERT_TRUE(atlas);
    const skel::AtlasRegion& r = *atlas->findRegion("turned");
    // Stored turned a quarter counter-clockwise: the picture's top-left corner is the stored
    // picture's bottom-left, its top-right the stored top-left.
    float u, v;
    // Picture coordinates run from (0, 0) at the top left to (1, 1) at the bottom right. Three
    // corners are enough to tell this quarter turn from the opposite one and from a mirror image.
    r.packedUV(0, 0, u, v);
    EXPECT_FLOAT_EQ(u, r.u);
    EXPECT_FLOAT_EQ(v, r.v2);
    r.packedUV(1, 0, u, v);
    EXPECT_FLOAT_EQ(u, r.u);
    EXPECT_FLOAT_EQ(v, r.v);
    r.packedUV(1, 1, u, v);
    EXPECT_FLOAT_EQ(u, r.u2);
    EXPECT_FLOAT_EQ(v, r.v);
}

TEST(Atlas, TrimmedRegionPlacesThePackedPartInsideTheOriginal) {
    auto atlas = Atlas::parse(kOldFormat, "", nullptr);
    ASSERT_TRUE(atlas);
    const skel::AtlasRegion& r = *atlas->findRegion("plain");
    // Packed 30 x 40 at 5 from the left and 6 from the bottom of a 50 x 60 original: its top-left
    // corner is original point (5, 60 - 6 - 40 = 14) from the top.
    float u, v;
    r.imageUV(5.0f / 50, 14.0f / 60, u, v);
    EXPECT_NEAR(u, r.u, 1e-6);
    EXPECT_NEAR(v, r.v, 1e-6);
    // The opposite corner of the packed part is at 5 + 30 = 35 from the left and 14 + 40 = 54 from
    // the top of the original.
    r.imageUV(35.0f / 50, 54.0f / 60, u, v);
    EXPECT_NEAR(u, r.u2, 1e-6);
    EXPECT_NEAR(v, r.v2, 1e-6);
}

TEST(Atlas, LoadsEachPageFromTheAtlasFolderAndReleasesIt) {
    // The loader stands outside the block because the atlas calls it on destruction; the unloads
    // can be counted only after the block ends.
    RecordingLoader loader;
    {
        // The blank line closes the first page, so second.png is read as a page name and not as
        // another region.
        auto atlas = Atlas::parse(std::string(kOldFormat) + "\nsecond.png\nsize: 8,8\nx\n  xy: 0,0\n  size: 8,8\n",
                                  "spine/robots", &loader);
        ASSERT_TRUE(atlas);
        EXPECT_EQ(atlas->getPages().size(), 2u);
        EXPECT_EQ(atlas->findRegion("x")->page->name, "second.png");
        EXPECT_EQ(atlas->findRegion("plain")->page->rendererObject, &loader.token);
    }
    EXPECT_EQ(loader.loaded, (std::vector<std::string>{"spine/robots/page.png", "spine/robots/second.png"}));
    EXPECT_EQ(loader.unloaded.size(), 2u);
}

TEST(Atlas, LoaderMaySupplyTheSizeOfAPageThatHasNone) {
    // The size is filled in during load, so texture coordinates have to be worked out after it: 32
    // / 64 and 16 / 32 both give 0.5.
    struct SizingLoader : RecordingLoader {
        void load(skel::AtlasPage& page, const std::string& path) override {
            RecordingLoader::load(page, path);
            page.width = 64;
            page.height = 32;
        }
    } loader;
    auto atlas = Atlas::parse("p.png\nr\nbounds: 0, 0, 32, 16\n", "", &loader);
    ASSERT_TRUE(atlas);
    EXPECT_FLOAT_EQ(atlas->findRegion("r")->u2, 0.5f);
    EXPECT_FLOAT_EQ(atlas->findRegion("r")->v2, 0.5f);
}

TEST(Atlas, OversizedTextIsRefusedBeforeAnyPageLoads) {
    std::string text = "p.png\nsize: 8,8\nr\nbounds: 0,0,4,4\n";
    // Padding with line breaks keeps the text well formed, so its length is the only reason to
    // refuse it.
    text.resize(Atlas::kMaxInputBytes + 1, '\n');
    RecordingLoader loader;
    std::string error;
    EXPECT_FALSE(Atlas::parse(text, "", &loader, &error));
    EXPECT_NE(error.find("larger than the limit"), std::string::npos) << error;
    EXPECT_TRUE(loader.loaded.empty());
    // Cutting off one byte brings the text to exactly the limit, which is still accepted.
    text.resize(Atlas::kMaxInputBytes);
    EXPECT_TRUE(Atlas::parse(text, "", &loader, &error)) << "at the limit it reads: " << error;
}

// A broken text and a description of its fault, which also supplies the test's name.
struct BadAtlas {
    const char* what;
    const char* text;
};

class MalformedAtlas : public ::testing::TestWithParam<BadAtlas> {};

TEST_P(MalformedAtlas, IsRejectedWithAReason) {
    std::string error;
    RecordingLoader loader;
    auto atlas = Atlas::parse(GetParam().text, "", &loader, &error);
    EXPECT_FALSE(atlas);
    EXPECT_FALSE(error.empty());
    // Whatever was loaded before the fault is handed back.
    EXPECT_EQ(loader.loaded.size(), loader.unloaded.size());
}

// Some cases fail on the page line and others only at a region, after a page may have been loaded.
// "page without size" depends on RecordingLoader, which supplies none. The huge number has twenty
// digits, too many for a 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedAtlas,
    ::testing::Values(BadAtlas{"negative region size", "p.png\nsize: 8,8\nr\n  xy: 0,0\n  size: -4, 4\n"},
                      BadAtlas{"negative page size", "p.png\nsize: -8,8\n"},
                      BadAtlas{"negative position", "p.png\nsize: 8,8\nr\n  xy: -1,0\n  size: 4,4\n"},
                      BadAtlas{"text for a number", "p.png\nsize: 8,8\nr\n  xy: a,b\n"},
                      BadAtlas{"missing value", "p.png\nsize: 8\n"},
                      BadAtlas{"bounds with three numbers", "p.png\nsize: 8,8\nr\nbounds: 1,2,3\n"},
                      BadAtlas{"odd rotation", "p.png\nsize: 8,8\nr\nbounds: 0,0,4,4\nrotate: 45\n"},
                      BadAtlas{"huge number", "p.png\nsize: 99999999999999999999,8\n"},
                      BadAtlas{"entry before any page", "size: 8,8\n"},
                      BadAtlas{"page without size", "p.png\nr\nbounds: 0,0,4,4\n"},
                      BadAtlas{"page outside the folder", "../secret.png\nsize: 8,8\n"},
                      BadAtlas{"absolute page path", "/etc/passwd\nsize: 8,8\n"},
                      BadAtlas{"unknown filter", "p.png\nsize: 8,8\nfilter: Blurry,Linear\n"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "odd rotation" becomes
        // odd_rotation. Descriptions must stay distinct after this change. The cast is needed
        // because isalnum is undefined for negative char values.
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

} // namespace
