/*
 * Exercises the shell's static helpers against real engine nodes, a real key-value store and the
 * director. Each test starts on the fixture's empty store and fresh director, so defaults can be
 * asserted before anything is written. Tests about persistence write values, call restart() to
 * drop the open store, and read again, so the values must survive reopening. The others build a
 * few nodes or a view, call one helper and compare positions or sizes with figures worked out by
 * hand.
 */
#include "ShellFixture.h"

#include "Classes/persistence/ZeltoDB.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/app/GameApp.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/platform/View.h"
#include "engine/scene/Node.h"

using namespace eng;

using GlobalVarTest = ShellTest;

TEST_F(GlobalVarTest, LanguageCodesFollowTheTableAndFallBackToEnglish) {
    // 14, 99 and -5 all take the EN fallback. -1 is left out because it has a meaning of its own,
    // tested further down.
    const std::pair<int, const char*> cases[] = {{0, "IN"},  {1, "EN"},      {2, "PT"},      {11, "TH"},
                                                 {12, "ZH_rHK"}, {13, "ZH_rTW"}, {14, "EN"}, {99, "EN"},
                                                 {-5, "EN"}};
    for (auto& [index, code] : cases) EXPECT_EQ(GlobalVar::getLanguageCode(index), code) << index;
}

TEST_F(GlobalVarTest, GetAndSetLanguageGoThroughTheStoreAndRefreshThePrefix) {
    // The order matters: reading the language is what sets prefixLang, so the prefix is checked
    // after the call.
    EXPECT_EQ(GlobalVar::getLanguage(), 1);
    EXPECT_EQ(ZeltoRes::prefixLang, "EN");
    GlobalVar::setLanguage(0);
    // The default 9 differs from the expected 0, so a key that was never written fails here.
    EXPECT_EQ(ZeltoUserData::LoadIntData("USER_LANG", 9), 0);
    EXPECT_TRUE(ZeltoUserData::LoadBoolData("SET_LANG", false));
    EXPECT_EQ(ZeltoRes::prefixLang, "EN"); // only the next getLanguage refreshes it
    restart();
    EXPECT_EQ(GlobalVar::getLanguage(), 0);
    EXPECT_EQ(ZeltoRes::prefixLang, "IN");
    // -1 stands for the current language.
    EXPECT_EQ(GlobalVar::getLanguageCode(-1), "IN");
}

TEST_F(GlobalVarTest, LettersAndTheirBounds) {
    EXPECT_EQ(GlobalVar::getAlphabetAtIndex(0), "A");
    EXPECT_EQ(GlobalVar::getAlphabetAtIndex(25), "Z");
    EXPECT_EQ(GlobalVar::getAlphabetAtIndex(26), "No Alphabet at current index");
    EXPECT_EQ(GlobalVar::getAlphabetAtIndex(-1), "No Alphabet at current index");
}

TEST_F(GlobalVarTest, SetAnchorKeepsTheNodeWhereItIsOnScreen) {
    Node* n = Node::create();
    n->setContentSize(Size(100, 40));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(200, 100);
    Rect before = n->getBoundingBox();
    GlobalVar::setAnchor(n, Vec2(0.5f, 1));
    // The anchor rises by half the height, so y moves by 0.5 * 40 = 20, from 100 to 120, while the
    // box keeps its corner at (150, 80).
    EXPECT_FLOAT_EQ(n->getPositionY(), 120);
    Rect after = n->getBoundingBox();
    EXPECT_FLOAT_EQ(after.origin.x, before.origin.x);
    EXPECT_FLOAT_EQ(after.origin.y, before.origin.y);
    // With a scale the shift scales too.
    n->setScale(2);
    // From anchor (0.5, 1) to (0, 0) at scale 2, x moves by 0.5 * 100 * 2 = 100 and y by 1 * 40 *
    // 2 = 80, both downwards.
    GlobalVar::setAnchor(n, Vec2(0, 0));
    EXPECT_FLOAT_EQ(n->getPositionX(), 200 - 100);
    EXPECT_FLOAT_EQ(n->getPositionY(), 120 - 80);
}

TEST_F(GlobalVarTest, AddChildFromParentForms) {
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    parent->setPosition(500, 300);
    struct Case {
        int form;
        Vec2 start, expected;
    };
    // The parent's centre is (100, 50) in its own space, so (10, 5) becomes (110, 55). In form 1,
    // (510, 310) is first reduced by the parent's position to (10, 10), which gives (110, 60).
    const Case cases[] = {
        {0, {10, 5}, {110, 55}},   // relative to the centre
        {1, {510, 310}, {110, 60}}, // converted from the grandparent's space
        {2, {10, 5}, {110, 55}},   // with a z-order
        {3, {10, 5}, {113, 51}},   // with an extra offset (3, -4)
    };
    for (auto& c : cases) {
        Node* child = Node::create();
        child->setPosition(c.start);
        if (c.form == 0) GlobalVar::addChildFromParent(child, parent, true);
        if (c.form == 1) GlobalVar::addChildFromParent(child, parent, false);
        // The argument's type picks the overload: a bool chooses the coordinate space, an int is
        // the z-order. Writing 1 for true would therefore call a different form.
        if (c.form == 2) GlobalVar::addChildFromParent(child, parent, 7);
        if (c.form == 3) GlobalVar::addChildFromParent(child, parent, 3.0f, -4.0f);
        EXPECT_EQ(child->getParent(), parent);
        EXPECT_FLOAT_EQ(child->getPositionX(), c.expected.x) << c.form;
        EXPECT_FLOAT_EQ(child->getPositionY(), c.expected.y) << c.form;
        if (c.form == 2) {
            EXPECT_EQ(child->getLocalZOrder(), 7);
        }
    }
}

TEST_F(GlobalVarTest, LayerCleanupStopsScheduledWorkAndIgnoresNull) {
    GlobalVar::layerCleanup(nullptr);
    Node* n = Node::create();
    n->schedule([](float) {}, "k");
    GlobalVar::layerCleanup(n);
    EXPECT_FALSE(n->isScheduled("k"));
}

TEST_F(GlobalVarTest, ThreeScreenShapesGiveTheLayoutGlobals) {
    struct Case {
        Size frame;
        Size win;
        float relX;
    };
    // The height stays 768 and relativeSize.x is half the width beyond 1024. A 2.4:1 frame is
    // capped at 1664, giving (1664 - 1024) / 2 = 320; 16:9 gives about 1365.33 and 170.67.
    const Case cases[] = {
        {{2400, 1000}, {1664, 768}, 320},                                    // wider than 1664:768
        {{1024, 768}, {1024, 768}, 0},                                       // 4:3
        {{1920, 1080}, {768.0f * 16 / 9, 768}, (768.0f * 16 / 9 - 1024) / 2}, // 16:9
    };
    for (auto& c : cases) {
        // The new view has to be installed first, since the layout is worked out from its frame.
        Director::getInstance()->setView(std::make_unique<View>("t", c.frame));
        GameApp::setupDesignResolution();
        EXPECT_NEAR(GlobalVar::winSize.width, c.win.width, 1e-2);
        EXPECT_FLOAT_EQ(GlobalVar::winSize.height, 768);
        EXPECT_NEAR(GlobalVar::relativeSize.x, c.relX, 1e-2);
        EXPECT_FLOAT_EQ(GlobalVar::relativeSize.y, 0);
    }
}

TEST_F(GlobalVarTest, StoreDefaultsAndValuesAcrossARestart) {
    EXPECT_EQ(ZeltoUserData::LoadStringData("APP_VERSION", "1.0.0"), "1.0.0");
    EXPECT_TRUE(ZeltoUserData::LoadBoolData("bLang", true));
    ZeltoUserData::SaveBoolData("bLang", false);
    ZeltoUserData::SaveIntData("neg", -3);
    ZeltoUserData::SaveIntData("zero", 0);
    restart();
    EXPECT_FALSE(ZeltoUserData::LoadBoolData("bLang", true));
    EXPECT_EQ(ZeltoUserData::LoadIntData("neg", 1), -3);
    // Reading with default 1 tells a stored 0 from a missing key.
    EXPECT_EQ(ZeltoUserData::LoadIntData("zero", 1), 0);
}

TEST_F(GlobalVarTest, ExperiencePointsAddUpAndPersist) {
    EXPECT_EQ(ZeltoDB::getUserXP(), 0);
    ZeltoDB::addUserXP(3);
    ZeltoDB::addUserXP(2);
    ZeltoDB::addUserXP(0);
    restart();
    EXPECT_EQ(ZeltoDB::getUserXP(), 5);
    ZeltoDB::addUserXP(-4);
    EXPECT_EQ(ZeltoDB::getUserXPStr(), "1");
    // Setting replaces the total: 40, not 1 + 40.
    ZeltoDB::setUserXP(40);
    EXPECT_EQ(ZeltoDB::getUserXP(), 40);
}
