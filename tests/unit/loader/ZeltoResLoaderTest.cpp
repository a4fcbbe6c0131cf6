// The resource loader: the folder rule, the missing-file path, the common button's pressed
// image and the language forms, on real picture files in a temporary folder.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/UserDefault.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Each test starts with an empty resource folder, a fresh settings store and known ZeltoRes
// statics, while log lines are collected for logged(). The settings and singletons are
// process-wide, so whatever SetUp changes must not leak into the next test.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("loader-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        FileUtils::getInstance()->setSearchPaths({dir_.string()});
        UserDefault::setStorePath((dir_ / "store.sqlite").string());
        // Drops an instance left from earlier, so that the next use starts from the path just set.
        UserDefault::destroyInstance();
        // The hook captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        hook_ = addLogHook([this](const std::string& l) { lines_.push_back(l); });
        ZeltoRes::USING_DOUBLE_RESOURCES = false;
        ZeltoRes::prefixLang = "EN";
    }
    void TearDown() override {
        removeLogHook(hook_);
        Director::reset();
        TextureCache::instance().removeAllTextures();
        // The store's file lies in the scratch folder, so the instance is let go before the folder
        // is deleted.
        UserDefault::destroyInstance();
        UserDefault::setStorePath("");
        FileUtils::destroyInstance();
        fs::remove_all(dir_);
    }
    // A w x h picture at a path relative to the resource root.
    void picture(const std::string& rel, int w, int h) {
        // IMG_SavePNG doesn't create folders, so the parents have to exist first.
        fs::create_directories((dir_ / rel).parent_path());
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 100, 50, 255));
        IMG_SavePNG(s, (dir_ / rel).c_str());
        SDL_FreeSurface(s);
    }
    // Matches part of a line, so tests needn't know the rest of the message.
    bool logged(const std::string& text) const {
        for (auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path dir_;
    int hook_ = 0;
    std::vector<std::string> lines_;
};

} // namespace

TEST_F(LoaderTest, ThePathRuleAddsTheImageFolderUnlessRaw) {
    struct Case {
        std::string name;
        bool raw, doubleRes;
        std::string path;
    };
    // The two flags act independently: raw leaves out "gfx/", and double resources put "hd_res/"
    // in front of whatever results. "Title.png" with only the second flag set becomes
    // "hd_res/gfx/Title.png".
    const Case cases[] = {
        {"TKB0700_SceneMenu/ButtonPlay.png", false, false, "gfx/TKB0700_SceneMenu/ButtonPlay.png"},
        {"splash/hd_gfx/LogoZelto.png", true, false, "splash/hd_gfx/LogoZelto.png"},
        {"Title.png", false, true, "hd_res/gfx/Title.png"},
        {"particles/Partikel1.png", true, true, "hd_res/particles/Partikel1.png"},
    };
    for (auto& c : cases) {
        ZeltoRes::USING_DOUBLE_RESOURCES = c.doubleRes;
        EXPECT_EQ(ZeltoRes::resolvePath(c.name, c.raw), c.path) << c.name;
    }
}

TEST_F(LoaderTest, AMissingPictureIsLoggedAndMarksTheResourcesForExtraction) {
    ZeltoUserData::SaveBoolData("assetLoaded", true);
    picture("gfx/Here.png", 10, 10);
    EXPECT_NE(ZeltoRes::createSprite("Here.png"), nullptr);
    // The default passed is the opposite of the expected value, here and in the last check, so a
    // key that was never stored can't pass either of them. The pair shows that a found picture
    // leaves the flag alone and a missing one clears it.
    EXPECT_TRUE(ZeltoUserData::LoadBoolData("assetLoaded", false));
    EXPECT_EQ(ZeltoRes::createSprite("Gone.png"), nullptr);
    EXPECT_TRUE(logged("HILANG ")) << "the missing file is named in the log";
    EXPECT_TRUE(logged("gfx/Gone.png"));
    EXPECT_FALSE(ZeltoUserData::LoadBoolData("assetLoaded", true));
}

TEST_F(LoaderTest, ThePressedImageShrinksTowardsTheAlignedSide) {
    picture("gfx/Btn.png", 200, 100);
    Sprite* s = ZeltoRes::createSprite("Btn.png");
    ASSERT_NE(s, nullptr);
    // Scaling 200 x 100 by 0.99 frees 2 units of width and 1 of height. Alignment 0 takes half of
    // each, (1, 0.5); the others take none, half or all per axis, as 4 does with (2, 0). Alignment
    // 12 must give the same offset as 8.
    const std::pair<int, Vec2> cases[] = {{0, {1, 0.5f}}, {1, {1, 1}}, {2, {2, 1}},   {3, {2, 0.5f}}, {4, {2, 0}},
                                          {5, {1, 0}},    {6, {0, 0}}, {7, {0, 0.5f}}, {8, {0, 1}},   {12, {0, 1}}};
    for (auto& [alignment, offset] : cases) {
        Vec2 p = ZeltoRes::getButtonPosition(s, alignment);
        EXPECT_NEAR(p.x, offset.x, 1e-3) << alignment;
        EXPECT_NEAR(p.y, offset.y, 1e-3) << alignment;
    }
    // Built with alignment 0, so the pressed image must sit at the first case's offset, (1, 0.5).
    MenuButton* b = ZeltoRes::createButton("Btn.png", [](Node*) {}, 0, false);
    ASSERT_NE(b, nullptr);
    auto* pressed = dynamic_cast<Sprite*>(b->getSelectedImage());
    ASSERT_NE(pressed, nullptr);
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 0.99f);
    EXPECT_EQ(pressed->getColor(), Color3B::gray());
    EXPECT_NEAR(pressed->getPositionX(), 1, 1e-3);
    EXPECT_NEAR(pressed->getPositionY(), 0.5f, 1e-3);
    // The grey tint must stay on the pressed image, so the normal one is checked for plain white.
    auto* normal = dynamic_cast<Sprite*>(b->getNormalImage());
    EXPECT_EQ(normal->getColor(), Color3B::white());
}

TEST_F(LoaderTest, LanguageFormsAndTexturePacks) {
    // Only the IN folder gets the picture, so the EN lookup below must fail rather than fall back
    // to another language.
    picture("gfx/assets_IN/Title.png", 8, 8);
    ZeltoRes::prefixLang = "IN";
    EXPECT_NE(ZeltoRes::createSpriteMultilingual("Title.png"), nullptr);
    ZeltoRes::prefixLang = "EN";
    EXPECT_EQ(ZeltoRes::createSpriteMultilingual("Title.png"), nullptr);
    EXPECT_TRUE(logged("gfx/assets_EN/Title.png"));
    // The cache size is compared only after both calls, so this shows that the pair together
    // leaves the number of cached textures unchanged.
    size_t before = TextureCache::instance().size();
    ZeltoRes::loadTexturePack("anything");
    ZeltoRes::unloadTexturePack("anything");
    EXPECT_EQ(TextureCache::instance().size(), before);
}
