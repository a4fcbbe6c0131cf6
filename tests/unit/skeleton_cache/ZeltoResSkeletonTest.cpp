/*
 * Checks how ZeltoRes pools skeleton data: how a name becomes a key, when files are read and when
 * an entry is reused, and what creation gives when loading has failed. The fixture swaps in a file
 * reader that counts requests, so a test can tell a pool hit from a fresh read by its number. The
 * pool is static state shared by the tests, so each one has to leave it empty for the next.
 */
#include <gtest/gtest.h>

#include <map>

#include "Classes/resources/ZeltoRes.h"
#include "skeleton/core/BoneData.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/node/SkeletonAnimation.h"
#include "unit/skeleton_node/SkeletonFilesFixture.h"

namespace {

// Counts which files are read as text.
class CountingFiles : public eng::FileUtils {
public:
    // Counts the name as the engine asks for it, before the search path is applied, so keys look
    // like spine/DizaResult.json.
    std::string getStringFromFile(const std::string& name) override {
        ++reads[name];
        return FileUtils::getStringFromFile(name);
    }
    // Reading with [] adds a zero entry for an unknown name; count() tells whether a file was
    // asked for at all.
    std::map<std::string, int> reads;
};

class SkeletonCache : public skelnode::SkeletonFilesFixture {
protected:
    void SetUp() override {
        SkeletonFilesFixture::SetUp();
        auto paths = eng::FileUtils::getInstance()->getSearchPaths();
        // The new reader starts with its own search paths, so those set by the base fixture are
        // copied before it takes over.
        files = new CountingFiles();
        eng::FileUtils::setDelegate(files);
        files->setSearchPaths(paths);
        writeRobot("DizaResult");
        writeRobot("Review");
    }
    void TearDown() override {
        // Animations go before the pooled data they borrow.
        eng::Director::reset();
        // The tests hold their animations by raw pointer and put none in a scene, so this drain is
        // what lets go of them.
        eng::AutoreleasePool::instance().drain();
        ZeltoRes::unloadAllSkeletonData();
        SkeletonFilesFixture::TearDown();
    }
    CountingFiles* files = nullptr;
};

// The line carries the name as the caller gave it, without the spine/ prefix of the pool key.
const char* kNoPreload = "ZELTO_INFO : ZeltoRes::createSkeletonByDataName : DizaResult created without preload";

TEST(SkeletonNames, Normalisation) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The prefix is added unless it is there in exactly this case, and one trailing .json or
    // .atlas is cut. Thus x.json.atlas loses .atlas alone, and Robot.png keeps its extension.
    for (Case c : {Case{"DizaResult", "spine/DizaResult"}, Case{"DizaResult.json", "spine/DizaResult"},
                   Case{"spine/DizaResult.json", "spine/DizaResult"}, Case{"Dialog/Diza.atlas", "spine/Dialog/Diza"},
                   Case{"spine/Dialog/Diza", "spine/Dialog/Diza"}, Case{"Robot.png", "spine/Robot.png"},
                   Case{"Spine/X", "spine/Spine/X"}, Case{"x.json.atlas", "spine/x.json"}})
        EXPECT_EQ(ZeltoRes::normalizeSkeletonName(c.in), c.out) << c.in;
}

// The third argument picks the atlas; with samadenganjson it takes the skeleton's own name. Data
// read this way does not enter the pool.
TEST_F(SkeletonCache, WithoutPreloadReadsBothFilesAndSaysSo) {
    skel::SkeletonAnimation* a = ZeltoRes::createSkeletonByDataName("DizaResult", 1.0f, "samadenganjson");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->isEmpty());
    EXPECT_EQ(files->reads["spine/DizaResult.json"], 1);
    EXPECT_EQ(files->reads["spine/DizaResult.atlas"], 1);
    EXPECT_EQ(countLogged(kNoPreload), 1);
    EXPECT_TRUE(ZeltoRes::preloadPool.empty());
}

// Both atlases hold the region box, so DizaResult.json loads with either one.
TEST_F(SkeletonCache, AtlasOfAnotherNameIsReadWhenGiven) {
    skel::SkeletonAnimation* a = ZeltoRes::createSkeletonByDataName("DizaResult", 1.0f, "Review");
    EXPECT_FALSE(a->isEmpty());
    EXPECT_EQ(files->reads["spine/Review.atlas"], 1);
    EXPECT_EQ(files->reads.count("spine/DizaResult.atlas"), 0u);
}

// The three spellings reduce to the one key spine/DizaResult, and the read count staying at 1
// shows that creation took the pooled data.
TEST_F(SkeletonCache, EveryNameFormFindsThePooledEntryWithoutReadingAgain) {
    skel::SkeletonData* data = ZeltoRes::preloadSkeletonData("DizaResult", 1.0f);
    ASSERT_TRUE(data);
    ASSERT_EQ(ZeltoRes::preloadPool.size(), 1u);
    EXPECT_EQ(ZeltoRes::preloadPool[0].name, "spine/DizaResult");
    EXPECT_TRUE(ZeltoRes::preloadPool[0].atlas);
    EXPECT_TRUE(ZeltoRes::preloadPool[0].attachmentLoader);
    for (const char* name : {"DizaResult", "DizaResult.json", "spine/DizaResult.json"}) {
        EXPECT_EQ(ZeltoRes::getPreloadedSkeletonDataByName(name), data) << name;
        skel::SkeletonAnimation* a = ZeltoRes::createSkeletonByDataName(name, 1.0f, "samadenganjson");
        EXPECT_EQ(a->getSkeletonData(), data) << name;
    }
    EXPECT_EQ(files->reads["spine/DizaResult.json"], 1);
    EXPECT_EQ(countLogged("created without preload"), 0);
    // Review is on disk but was not preloaded; a lookup gives null instead of loading it.
    EXPECT_EQ(ZeltoRes::getPreloadedSkeletonDataByName("Review"), nullptr);
}

// The scale given at creation goes into the root bone of the pooled data, so the latest value
// reaches the other animations too: first takes 0.5 once it returns to the setup pose.
TEST_F(SkeletonCache, RootScaleIsWrittenIntoTheSharedData) {
    skel::SkeletonData* data = ZeltoRes::preloadSkeletonData("DizaResult", 1.0f);
    skel::SkeletonAnimation* first = ZeltoRes::createSkeletonByDataName("DizaResult", 1.0f, "samadenganjson");
    EXPECT_FLOAT_EQ(first->findBone("root")->scaleX, 1.0f);
    skel::SkeletonAnimation* second = ZeltoRes::createSkeletonByDataName("DizaResult", 0.5f, "samadenganjson");
    EXPECT_FLOAT_EQ(data->findBone("root")->scaleX, 0.5f);
    EXPECT_FLOAT_EQ(data->findBone("root")->scaleY, 0.5f);
    EXPECT_FLOAT_EQ(second->findBone("root")->scaleX, 0.5f);
    // The hand is at 10 + 20 = 30 unscaled, and 30 * 0.5 = 15.
    EXPECT_NEAR(second->getBoneWorldPosition("hand").x, 15, 1e-4);
    first->setToSetupPose();
    EXPECT_FLOAT_EQ(first->findBone("root")->scaleX, 0.5f);
}

TEST_F(SkeletonCache, DuplicatesAreKeptInOrderAndLookupsTakeTheFirst) {
    skel::SkeletonData* a = ZeltoRes::preloadSkeletonData("DizaResult", 1.0f);
    skel::SkeletonData* b = ZeltoRes::preloadSkeletonData("spine/DizaResult.json", "DizaResult", 2.0f);
    ZeltoRes::preloadSkeletonData("Review", 1.0f);
    ASSERT_EQ(ZeltoRes::preloadPool.size(), 3u);
    ASSERT_NE(a, b);
    EXPECT_EQ(ZeltoRes::getPreloadedSkeletonDataByName("DizaResult"), a);

    // Unloading by pointer removes that one entry; b moves to the front and now answers the
    // lookup.
    ZeltoRes::unloadSkeletonData(a);
    ASSERT_EQ(ZeltoRes::preloadPool.size(), 2u);
    EXPECT_EQ(ZeltoRes::getPreloadedSkeletonDataByName("DizaResult"), b);
    EXPECT_EQ(ZeltoRes::preloadPool[1].name, "spine/Review");

    ZeltoRes::unloadSkeletonDataByName("DizaResult.json"); // the extension is not removed here
    EXPECT_EQ(ZeltoRes::preloadPool.size(), 2u);
    ZeltoRes::unloadSkeletonDataByName("DizaResult");
    ASSERT_EQ(ZeltoRes::preloadPool.size(), 1u);
    EXPECT_EQ(ZeltoRes::preloadPool[0].name, "spine/Review");
    ZeltoRes::unloadAllSkeletonData();
    EXPECT_TRUE(ZeltoRes::preloadPool.empty());
}

// Bone x names a parent that does not exist, so reading fails although both files are there. The
// entry stays with null data, which keeps later creations from reading the file again.
TEST_F(SkeletonCache, FailedPreloadKeepsAnEntryAndCreationGivesAnEmptyAnimation) {
    writeFile("spine/Broken.json", R"({"bones": [{"name": "root"}, {"name": "x", "parent": "ghost"}]})");
    writeFile("spine/Broken.atlas", skelnode::robotAtlas("DizaResult.png"));
    EXPECT_EQ(ZeltoRes::preloadSkeletonData("Broken", 1.0f), nullptr);
    ASSERT_EQ(ZeltoRes::preloadPool.size(), 1u);
    EXPECT_EQ(ZeltoRes::preloadPool[0].skeletonData, nullptr);
    EXPECT_TRUE(logged("parent bone not found: ghost"));

    // A pooled entry without data is logged differently from a name that was not preloaded.
    skel::SkeletonAnimation* a = ZeltoRes::createSkeletonByDataName("Broken", 1.0f, "samadenganjson");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isEmpty());
    EXPECT_TRUE(logged("ZELTO_INFO : ZeltoRes::createSkeletonByDataName : Broken has no skeleton data"));
    EXPECT_EQ(a->setAnimation(0, "Idle", true), nullptr);
    EXPECT_EQ(files->reads["spine/Broken.json"], 1); // not read again
}

TEST_F(SkeletonCache, MissingFilesWithoutPreloadGiveAnEmptyAnimation) {
    skel::SkeletonAnimation* a = ZeltoRes::createSkeletonByDataName("Nobody", 1.0f, "samadenganjson");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isEmpty());
    EXPECT_TRUE(logged("ZELTO_INFO : ZeltoRes::createSkeletonByDataName : Nobody created without preload"));
}

// Here the atlas name comes before the scale, the reverse of createSkeletonByDataName. A null node
// gives false.
TEST_F(SkeletonCache, InitialisesAnExistingAnimation) {
    ZeltoRes::preloadSkeletonData("Review", 1.0f);
    skel::SkeletonAnimation* a = skel::SkeletonAnimation::create();
    EXPECT_TRUE(a->isEmpty());
    EXPECT_TRUE(ZeltoRes::initSkeletonByDataName(a, "Review", "samadenganjson", 1.0f));
    EXPECT_EQ(a->getSkeletonData(), ZeltoRes::getPreloadedSkeletonDataByName("Review"));
    EXPECT_TRUE(a->setAnimation(0, "Idle", true));
    EXPECT_FALSE(ZeltoRes::initSkeletonByDataName(nullptr, "Review", "samadenganjson", 1.0f));
}

} // namespace
