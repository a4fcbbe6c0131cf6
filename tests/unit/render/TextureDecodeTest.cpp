// Pictures decoded in the background and released when no node uses them: the size is there at
// once, the pixels are the file's (waited for on first look), a damaged body gives a transparent
// picture of the header's size, other formats decode at once; the cache releases only what it
// alone holds, the director does so after a scene change, and a picture in use is never decoded
// twice. Real PNG files written by SDL_image into a temporary folder.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/WorkQueue.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/WorkQueueGate.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Pixel (x, y) of the test pictures: every pixel different, alpha varying too.
std::vector<uint8_t> pattern(int w, int h) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.insert(px.end(), {uint8_t(10 * x + 1), uint8_t(20 * y + 2), uint8_t(x * y + 3), uint8_t(255 - x - y)});
    return px;
}

using QueueGate = testsupport::WorkQueueGate;

class TextureDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("texdecode-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        FileUtils::getInstance()->setSearchPaths({dir_.string()});
        hook_ = addLogHook([this](const std::string& l) { lines_.push_back(l); });
    }
    void TearDown() override {
        removeLogHook(hook_);
        Director::reset();
        TextureCache::instance().removeAllTextures();
        AutoreleasePool::instance().drain();
        FileUtils::destroyInstance();
        fs::remove_all(dir_);
    }
    // Writes the pattern picture as PNG and returns the file's bytes.
    Data picture(const std::string& name, int w, int h) {
        std::vector<uint8_t> px = pattern(w, h);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
        const std::string path = (dir_ / name).string();
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
        return read(name);
    }
    // A w x h grey 24-bit BMP, written byte by byte.
    Data bmp(const std::string& name, int w, int h) {
        const int row = (w * 3 + 3) / 4 * 4;
        const uint32_t size = 54 + static_cast<uint32_t>(row * h);
        Data b(size, 0x80);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
        };
        b[0] = 'B';
        b[1] = 'M';
        put32(2, size);
        put32(6, 0);
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<uint32_t>(w));
        put32(22, static_cast<uint32_t>(h));
        put32(26, 1 | (24u << 16)); // one plane, 24 bits
        for (size_t at = 30; at < 54; at += 4) put32(at, 0);
        std::ofstream((dir_ / name).string(), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        return b;
    }
    Data read(const std::string& name) const {
        std::ifstream in((dir_ / name).string(), std::ios::binary);
        return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool logged(const std::string& text) const {
        for (auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path dir_;
    int hook_ = 0;
    std::vector<std::string> lines_;
};

TEST_F(TextureDecodeTest, APngHasItsSizeAtOnceAndItsPixelsOnFirstLook) {
    Data bytes = picture("a.png", 7, 5);
    QueueGate gate; // nothing decodes until the gate opens
    Texture2D* t = Texture2D::createDecodingInBackground(bytes);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(bytes.empty()); // taken by the decode
    EXPECT_EQ(t->getPixelsWide(), 7);
    EXPECT_EQ(t->getPixelsHigh(), 5);
    EXPECT_EQ(t->memoryBytes(), 7u * 5 * 4);
    EXPECT_FALSE(t->isDecodeFinished());
    gate.open();
    EXPECT_TRUE(t->isDecodeFinished());
    EXPECT_EQ(t->getPixels(), pattern(7, 5));
    EXPECT_EQ(t->alphaAt(6, 4), 255 - 6 - 4);
}

TEST_F(TextureDecodeTest, LookingAtThePixelsWaitsForADecodeStillRunning) {
    Data bytes = picture("a.png", 9, 3);
    Texture2D* t = Texture2D::createDecodingInBackground(bytes);
    ASSERT_NE(t, nullptr);
    // Whether or not the decode has run yet, the first look sees the whole picture.
    EXPECT_EQ(t->getPixels(), pattern(9, 3));
    EXPECT_TRUE(t->isDecodeFinished());
}

TEST_F(TextureDecodeTest, ADamagedBodyBecomesTransparentOfTheHeadersSizeAndOtherFormatsDecodeAtOnce) {
    Data damaged = picture("a.png", 6, 4);
    damaged.resize(40); // the header survives, the image data does not
    Texture2D* t = Texture2D::createDecodingInBackground(damaged);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixels(), std::vector<uint8_t>(6 * 4 * 4, 0));
    EXPECT_TRUE(logged("cannot decode a 6 x 4 picture"));

    // Not a PNG: left to the caller, bytes untouched; the cache decodes it at once.
    Data other = bmp("b.bmp", 3, 2);
    const size_t n = other.size();
    EXPECT_EQ(Texture2D::createDecodingInBackground(other), nullptr);
    EXPECT_EQ(other.size(), n);
    Texture2D* fromCache = TextureCache::instance().addImage("b.bmp");
    ASSERT_NE(fromCache, nullptr);
    EXPECT_TRUE(fromCache->isDecodeFinished());
    EXPECT_EQ(fromCache->getPixelsWide(), 3);

    // A header claiming an impossible size is no PNG either.
    Data huge = picture("c.png", 2, 2);
    huge[16] = 0x7f; // width over two billion
    EXPECT_EQ(Texture2D::createDecodingInBackground(huge), nullptr);
}

TEST_F(TextureDecodeTest, TheCacheReleasesOnlyWhatItAloneHoldsAndNeverDecodesAPictureInUseTwice) {
    picture("used.png", 4, 4);
    picture("kept.png", 4, 4);
    picture("alone.png", 4, 4);
    auto& cache = TextureCache::instance();
    const uint64_t before = cache.decodeCount(); // counted since the program started
    Sprite* sprite = Sprite::createWithTexture(cache.addImage("used.png"));
    sprite->retain();
    Texture2D* kept = cache.addImage("kept.png");
    kept->retain(); // an atlas page, say
    cache.addImage("alone.png");
    AutoreleasePool::instance().drain();
    const uint64_t decodes = cache.decodeCount();
    EXPECT_EQ(decodes - before, 3u);

    EXPECT_EQ(cache.removeUnusedTextures(), 1u);
    EXPECT_EQ(cache.getTextureForKey("alone.png"), nullptr);
    EXPECT_NE(cache.getTextureForKey("used.png"), nullptr);
    EXPECT_NE(cache.getTextureForKey("kept.png"), nullptr);
    EXPECT_EQ(cache.decodedBytes(), 2u * 4 * 4 * 4);

    // Asked for again: the pictures in use come from the cache, the released one is read anew.
    EXPECT_EQ(cache.addImage("used.png"), sprite->getTexture());
    EXPECT_EQ(cache.addImage("kept.png"), kept);
    EXPECT_EQ(cache.decodeCount(), decodes);
    cache.addImage("alone.png");
    EXPECT_EQ(cache.decodeCount(), decodes + 1);

    sprite->release();
    kept->release();
}

TEST_F(TextureDecodeTest, TheDirectorReleasesTheOldScenesPicturesOnceTheChangeIsDoneHooksFirst) {
    picture("old.png", 4, 4);
    picture("new.png", 4, 4);
    auto& cache = TextureCache::instance();
    auto* director = Director::getInstance();
    Scene* first = Scene::create();
    first->addChild(Sprite::createWithTexture(cache.addImage("old.png")));
    director->runWithScene(first);
    director->stepFrame(1.0f / 60);
    ASSERT_NE(cache.getTextureForKey("old.png"), nullptr);

    // A hook sees the change before the pictures go (and can still free what holds them).
    bool oldThereInHook = false;
    const int hook = Director::addSceneChangeHook([&] { oldThereInHook = cache.getTextureForKey("old.png"); });
    // Frames without a change release nothing, even a picture only the cache holds.
    cache.addImage("new.png");
    director->stepFrame(1.0f / 60);
    EXPECT_NE(cache.getTextureForKey("new.png"), nullptr);
    EXPECT_FALSE(oldThereInHook);

    Scene* second = Scene::create();
    second->addChild(Sprite::createWithTexture(cache.addImage("new.png")));
    director->replaceScene(second);
    director->stepFrame(1.0f / 60);
    Director::removeSceneChangeHook(hook);
    EXPECT_TRUE(oldThereInHook);
    EXPECT_EQ(cache.getTextureForKey("old.png"), nullptr);
    EXPECT_NE(cache.getTextureForKey("new.png"), nullptr);
}

} // namespace
