// Workshop step 1 (assembling the robot body), run headless on the generated content.
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "Classes/workshop/TKB0700_SceneMenu.h"
#include "Classes/workshop/TKB0700_SceneStep1Rakit.h"
#include "engine/events/KeyCode.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "scenes/workshop/SceneFixture.h"
#include "skeleton/core/Animation.h"
#include "skeleton/core/TrackEntry.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace scenetest;
using eng::TouchPhase;
using eng::Vec2;
using Step = TKB0700_SceneStep1Rakit;

namespace {

// Fixture for driving step 1 by simulated touches. It fixes the shuffle seed so the belt order
// repeats from run to run. Its helpers lean on two different orders: outlines and partImages
// follow the robot table, while conveyorPieces follows the shuffled belt, so an index into one
// means nothing in the other.
class Step1Test : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Must be set before a scene is built, since the belt is filled while the step is being
        // created.
        Step::seedForTests = 1234;
    }
    void TearDown() override {
        // The seed is static and would otherwise carry over into later tests that expect an
        // unseeded belt.
        Step::seedForTests.reset();
        SceneTest::TearDown();
    }

    // Builds the step for a robot; with `open` waits for the 4 s conveyor slide to end.
    Step* start(int robot, bool open = true) {
        // Step::scene() takes no argument; the robot reaches it through this global, so the
        // assignment has to come first.
        CustomVar::ID_ROBOT = robot;
        run(Step::scene());
        Step* s = step();
        if (open) {
            // 0.2 s more than the slide takes. With `open` false the caller gets the step while it
            // is still frozen and refuses touches.
            seconds(4.2f);
            EXPECT_FALSE(s->frozen);
        }
        return s;
    }
    static Step* step() { return layer<Step>(); }

    // The first visible conveyor piece with this name.
    static eng::Sprite* piece(Step* s, const std::string& name) {
        // A placed piece, or one being dragged, is hidden but stays in the list. Skipping hidden
        // ones lets a second call with a name two parts share return the remaining piece.
        for (eng::Sprite* p : s->conveyorPieces)
            if (p->isVisible() && p->getName() == name)
                return p;
        return nullptr;
    }
    // Drags a piece to a world point and waits for the drop animation to end.
    void dropAt(eng::Sprite* p, const Vec2& to) {
        // 0.7 s outlasts the 0.55 s an accepted part needs to settle, so the step takes touches
        // again when this returns, unless that was the last part.
        drag(centre(p), to, 6);
        seconds(0.7f);
    }
    static Vec2 outlineAt(Step* s, size_t i) { return centre(s->outlines[i]); }

    // Places every part, eyes before eyelids, each on the first free outline of its name.
    void assemble(Step* s) {
        // The guard bounds the loop; the largest robot has 14 parts (10 body parts, 2 eyes, 2
        // eyelids). A failed ASSERT leaves only this helper and the calling test runs on, so
        // callers still need their own check of the end state.
        for (int guard = 0; guard < 40 && s->placedCount < s->partCount; ++guard) {
            // An accepted part is renamed to a DONE_ name, so any image still called MATA is an
            // eye not yet placed.
            bool eyesLeft = false;
            for (size_t i = 0; i < s->partImages.size(); ++i)
                eyesLeft |= s->partImages[i]->getName() == "MATA";
            eng::Sprite* p = nullptr;
            // Eyelids are passed over while an eye is missing, because an eyelid is refused until
            // the eye under it is in place.
            for (eng::Sprite* c : s->conveyorPieces)
                if (c->isVisible() && !(eyesLeft && c->getName() == "KELOPAK_MATA")) {
                    p = c;
                    break;
                }
            ASSERT_NE(p, nullptr);
            // The same renaming makes the first image with the piece's own name the first free
            // outline for it.
            size_t target = 0;
            for (; target < s->partImages.size(); ++target)
                if (s->partImages[target]->getName() == p->getName())
                    break;
            ASSERT_LT(target, s->partImages.size()) << p->getName();
            const int before = s->placedCount;
            dropAt(p, outlineAt(s, target));
            ASSERT_EQ(s->placedCount, before + 1) << "drop of " << p->getName() << " refused";
        }
    }
};

TEST_F(Step1Test, RobotTableHasTwelveBuildableRobots) {
    const auto robots = Step::robotTable();
    ASSERT_EQ(robots.size(), 12u);
    // Body parts, eyes and eyelids per robot, in menu order.
    const int body[12] = {7, 7, 6, 8, 7, 10, 7, 7, 7, 7, 10, 9};
    // Also the expected number of eyelids: each eye has exactly one. Robots from index 6 on have
    // neither.
    const int eyes[12] = {2, 1, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0};
    for (size_t r = 0; r < robots.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(robots[r].letter, std::string(1, static_cast<char>('A' + r)));
        int b = 0, e = 0, l = 0;
        // Multisets compare the positions whatever order the table lists them in, and still notice
        // two parts at one place. The match is exact, so an eyelid's coordinates must equal its
        // eye's to the last digit.
        std::multiset<std::pair<float, float>> eyeAt, lidAt;
        for (const auto& p : robots[r].parts) {
            // rfind with start 0 can match only at the beginning, so this asks whether the file
            // name starts with the robot's prefix, such as "RobotA".
            EXPECT_EQ(p.file.rfind("Robot" + robots[r].letter, 0), 0u) << p.file;
            // A body part has no name of its own in the table; on the belt it goes by its file
            // name.
            if (p.name.empty())
                ++b;
            if (p.name == "MATA")
                ++e, eyeAt.insert({p.position.x, p.position.y});
            if (p.name == "KELOPAK_MATA")
                ++l, lidAt.insert({p.position.x, p.position.y});
            // Every part and its outline come with the content.
            EXPECT_TRUE(std::filesystem::exists(content_ / "gfx/TKB0700_SceneStep1Rakit" / p.file)) << p.file;
            // The outline picture is the part's file name with "Rakit" in front: RobotB6.png has
            // RakitRobotB6.png.
            EXPECT_TRUE(
                std::filesystem::exists(content_ / "gfx/TKB0700_SceneStep1Rakit" / ("Rakit" + p.file)))
                << p.file;
        }
        EXPECT_EQ(b, body[r]);
        EXPECT_EQ(e, eyes[r]);
        EXPECT_EQ(l, eyes[r]);
        // Each eyelid sits on an eye, or it could never be placed.
        EXPECT_EQ(eyeAt, lidAt);
    }
}

TEST_F(Step1Test, ShuffleKeepsThePartsAndFavoursNoPosition) {
    const std::vector<Step::stPartRobot> parts = {{"", "a", {}}, {"", "b", {}}, {"", "c", {}}, {"", "d", {}}};
    std::map<std::string, int> first;
    // With 4000 seeds and four parts, each should come first about 1000 times. The allowed range
    // of 751 to 1249 is about nine standard deviations (27 each) either way, so only a real bias
    // leaves it. The seeds are fixed, so the counts do not change between runs.
    const int runs = 4000;
    for (int seed = 0; seed < runs; ++seed) {
        std::mt19937 rng(static_cast<uint32_t>(seed));
        auto shuffled = parts;
        Step::shufflePart(shuffled, rng);
        std::multiset<std::string> files;
        for (auto& p : shuffled)
            files.insert(p.file);
        // A multiset, so that a lost part and a doubled one both show.
        ASSERT_EQ(files, (std::multiset<std::string>{"a", "b", "c", "d"}));
        ++first[shuffled[0].file];
    }
    // Each part comes first about a quarter of the time (a pass that never leaves an entry in
    // place would never put "a" first).
    for (const char* f : {"a", "b", "c", "d"}) {
        EXPECT_GT(first[f], runs / 4 - 250) << f;
        EXPECT_LT(first[f], runs / 4 + 250) << f;
    }
    // A single entry has nothing to change places with and must come through unchanged.
    std::vector<Step::stPartRobot> one = {{"", "x", {}}};
    std::mt19937 rng(1);
    Step::shufflePart(one, rng);
    EXPECT_EQ(one[0].file, "x");
}

TEST_F(Step1Test, ConveyorColumnFollowsTheWidthRuleAndTheShuffle) {
    const auto robots = Step::robotTable();
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        Step* s = start(r, false);
        ASSERT_NE(s, nullptr);
        // The conveyor holds the robot's parts in the order the seeded shuffle gives.
        auto expected = robots[static_cast<size_t>(r)].parts;
        // Repeats what the scene does: the same generator type and seed, applied once to the parts
        // in table order. Drawing from the generator before the shuffle in the scene would break
        // this comparison.
        std::mt19937 rng(*Step::seedForTests);
        Step::shufflePart(expected, rng);
        ASSERT_EQ(s->conveyorPieces.size(), expected.size());
        const float panelTop =
            s->conveyorPanel->getPositionY() + s->conveyorPanel->getBoundingBox().size.height / 2;
        // The column starts 150 below the panel's top edge, and each piece leaves a gap of 20
        // above it, so the first piece's top is 170 down.
        float previousBottom = panelTop - 150;
        for (size_t j = 0; j < expected.size(); ++j) {
            eng::Sprite* p = s->conveyorPieces[j];
            EXPECT_EQ(p->getName(), expected[j].name.empty() ? expected[j].file : expected[j].name);
            // The tag is the piece's slot on the shuffled belt, not its index in the robot table.
            EXPECT_EQ(p->getTag(), static_cast<int>(j));
            const eng::Rect b = p->getBoundingBox();
            EXPECT_LE(b.size.width, 160.001f) << p->getName();
            // Shrunk only as far as needed, in steps of 0.05 from 0.6.
            const float steps = (0.6f - p->getScale()) / 0.05f;
            EXPECT_NEAR(steps, std::round(steps), 1e-3);
            // One step larger must have been too wide. A picture 300 wide gives 180 at 0.6 and 165
            // at 0.55, so it ends at 0.5 with 150; the check is then 300 * 0.55 = 165 > 160. A
            // piece still at 0.6 was never shrunk and is left out.
            if (p->getScale() < 0.599f) {
                EXPECT_GT(p->getContentSize().width * (p->getScale() + 0.05f), 160) << p->getName();
            }
            EXPECT_NEAR(b.maxY(), previousBottom - 20, 0.01) << j;
            EXPECT_NEAR(p->getPositionX(), s->conveyorPanel->getPositionX(), 0.01);
            previousBottom = b.minY();
        }
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(Step1Test, RobotAreaShiftsLeftOnNarrowScreens) {
    struct Case {
        eng::Size screen;
        float rx;
        float shift;
    };
    // rx is half of what the visible width has beyond 1024: at 16:9 it is (1365.33 - 1024) / 2 =
    // 170.67, on the wide screen (1664 - 1024) / 2 = 320. At 4:3 nothing is left over, and the
    // robot moves 65 to the left instead.
    for (const Case& c : {Case{kScreen4x3, 0, -65}, Case{kScreenWide, 320, 0},
                          Case{kScreen16x9, (768.0f * 1280 / 720 - 1024) / 2, 0}}) {
        SCOPED_TRACE(c.screen.width);
        setScreen(c.screen);
        Step* s = start(0, false);
        const auto parts = Step::robotTable()[0].parts;
        EXPECT_NEAR(s->rx, c.rx, 0.01);
        EXPECT_EQ(s->robotShift, c.shift);
        for (size_t i = 0; i < parts.size(); ++i) {
            // Outline and part image must get the same offset, or a placed part would miss its
            // outline. A part at x 500 stands at 435 on 4:3 and at 670.67 on 16:9.
            EXPECT_NEAR(s->outlines[i]->getPositionX(), parts[i].position.x + c.rx + c.shift, 0.01);
            EXPECT_NEAR(s->partImages[i]->getPositionX(), parts[i].position.x + c.rx + c.shift, 0.01);
        }
        EXPECT_NEAR(s->circuitImage->getPositionX(), 512 + c.rx + c.shift, 0.01);
        // The belt's right edge is the screen's.
        EXPECT_NEAR(s->conveyorPanel->getBoundingBox().maxX(), 1024 + 2 * c.rx, 0.01);
    }
}

TEST_F(Step1Test, TouchesWaitForTheConveyorAndTheHintStopsAtTheFirstOne) {
    Step* s = start(6, false);
    // Halfway through the 4 s slide, when the step is still frozen.
    seconds(2.0f);
    eng::Sprite* p = s->conveyorPieces[0];
    touch(TouchPhase::BEGAN, centre(p));
    EXPECT_FALSE(s->dragging);
    // -1 means that no finger is being followed.
    EXPECT_EQ(s->activeTouchId, -1);
    touch(TouchPhase::ENDED, centre(p));
    // Together with the 2 s above this makes 4.2 s, just past the slide.
    seconds(2.2f);
    ASSERT_FALSE(s->frozen);
    EXPECT_TRUE(contains(started(), "sfx/voices_en/quest_bermain1a.ogg") ||
                contains(started(), "sfx/quest_bermain1a.ogg"));
    EXPECT_TRUE(s->hintFinger->isVisible());
    EXPECT_GT(s->hintFinger->getNumberOfRunningActions(), 0u);
    // The first touch, even on nothing, ends the hint for good.
    tap(Vec2(5, 5));
    EXPECT_FALSE(s->hintFinger->isVisible());
    // Long enough to notice a hint that was only hidden and starts again.
    seconds(3);
    EXPECT_FALSE(s->hintFinger->isVisible());
}

TEST_F(Step1Test, PickingAPieceShowsTheProxyAndBlinksItsOutlines) {
    Step* s = start(1);
    // Robot B uses this picture for two parts, table entries 5 and 6, so two outlines have to
    // react.
    eng::Sprite* p = piece(s, "RobotB6.png");
    ASSERT_NE(p, nullptr);
    touch(TouchPhase::BEGAN, centre(p));
    frames(1);
    EXPECT_TRUE(s->dragging);
    EXPECT_FALSE(p->isVisible());
    EXPECT_TRUE(s->dragProxy->isVisible());
    EXPECT_EQ(s->dragProxy->getName(), "RobotB6.png");
    // The proxy shows the part at full size, although the belt holds it at 0.6 or less.
    EXPECT_EQ(s->dragProxy->getScale(), 1.0f);
    // A third of a second at 60 frames a second, time for the blink to take the green well below
    // 255.
    frames(20);
    // Both outlines of the two interchangeable parts blink red; the others stay white.
    for (eng::Sprite* o : s->outlines) {
        if (o->getName() == "RobotB6.png")
            EXPECT_LT(o->getColor().g, 200) << o->getTag();
        else
            EXPECT_EQ(o->getColor().g, 255) << o->getTag();
    }
    touch(TouchPhase::MOVED, Vec2(300, 300));
    frames(1);
    EXPECT_EQ(centre(s->dragProxy), Vec2(300, 300));
    touch(TouchPhase::ENDED, Vec2(300, 300));
    // No frame passes after the finger lifts, so the white must be restored by the touch itself
    // and not by a later action.
    for (eng::Sprite* o : s->outlines)
        EXPECT_EQ(o->getColor().g, 255);
}

TEST_F(Step1Test, DropsAreAcceptedOnlyOnAMatchingOutlineAndEyesComeFirst) {
    // robot, the piece, the outline (table index) it is dropped on, accepted?
    struct Drop {
        const char* piece;
        size_t outline;
        bool accepted;
    };
    struct Case {
        int robot;
        std::vector<Drop> drops;
    };
    // The drops of a case run in order on one scene, so each builds on the parts placed before it.
    const Case cases[] = {
        // Robot B: one eye (7) and one eyelid (8) at the same place.
        {1, {{"KELOPAK_MATA", 8, false}, {"MATA", 7, true}, {"KELOPAK_MATA", 8, true}}},
        // Robot A: the eyelid on the left eye is refused while only the right eye is placed.
        {0, {{"MATA", 8, true}, {"KELOPAK_MATA", 9, false}, {"KELOPAK_MATA", 10, true}}},
        // A body part on another part's outline, then on its own.
        {6, {{"RobotG5.png", 0, false}, {"RobotG5.png", 4, true}}},
        // Interchangeable parts fit either outline.
        {1, {{"RobotB6.png", 6, true}, {"RobotB6.png", 5, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.robot);
        Step* s = start(c.robot);
        int placed = 0;
        for (const Drop& d : c.drops) {
            SCOPED_TRACE(std::string(d.piece) + " on " + std::to_string(d.outline));
            eng::Sprite* p = piece(s, d.piece);
            ASSERT_NE(p, nullptr);
            // Scale and position are read before the drag, as a refused piece has to return to
            // exactly these.
            const float scale = p->getScale();
            const Vec2 home = p->getPosition();
            drag(centre(p), outlineAt(s, d.outline), 6);
            EXPECT_TRUE(s->frozen);
            // A touch during the drop animation is not taken.
            touch(TouchPhase::BEGAN, Vec2(5, 5), 2);
            EXPECT_EQ(s->activeTouchId, -1);
            touch(TouchPhase::ENDED, Vec2(5, 5), 2);
            seconds(0.7f);
            EXPECT_FALSE(s->frozen);
            placed += d.accepted;
            EXPECT_EQ(s->placedCount, placed);
            EXPECT_EQ(p->isVisible(), !d.accepted);
            EXPECT_EQ(s->outlines[d.outline]->isVisible(), !d.accepted);
            if (d.accepted) {
                // The new name takes the part out of name matching, so a later piece of the same
                // kind goes to the next free outline.
                const std::string done = std::string(d.piece) == "MATA"           ? "DONE_MATA"
                                         : std::string(d.piece) == "KELOPAK_MATA" ? "DONE_KELOPAK_MATA"
                                                                                  : "DONE_BODY";
                EXPECT_EQ(s->partImages[d.outline]->getName(), done);
                EXPECT_TRUE(s->partImages[d.outline]->isVisible());
                EXPECT_NEAR(s->partImages[d.outline]->getScale(), 1.0f, 1e-4);
                EXPECT_EQ(s->dragProxy->getName(), "");
                EXPECT_FALSE(s->dragProxy->isVisible());
            } else {
                // Back in its place in the column at its own size.
                EXPECT_NEAR(p->getScale(), scale, 1e-4);
                EXPECT_NEAR(p->getPositionX(), home.x, 0.01);
                EXPECT_NEAR(p->getPositionY(), home.y, 0.01);
            }
        }
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

// When a piece overlaps several free outlines that fit, the lowest table index gets it, not the
// nearest.
TEST_F(Step1Test, FirstOverlappedOutlineInTableOrderWins) {
    Step* s = start(10);
    // Between the outlines of parts 7 and 8 (two of the four "RobotK8.png"): both overlap.
    const Vec2 between = (outlineAt(s, 7) + outlineAt(s, 8)) * 0.5f;
    dropAt(piece(s, "RobotK8.png"), between);
    EXPECT_EQ(s->partImages[7]->getName(), "DONE_BODY");
    EXPECT_EQ(s->partImages[8]->getName(), "RobotK8.png");
    // The same drop again now lands on part 8, the first one still free.
    dropAt(piece(s, "RobotK8.png"), between);
    EXPECT_EQ(s->partImages[8]->getName(), "DONE_BODY");
    EXPECT_EQ(s->placedCount, 2);
}

TEST_F(Step1Test, PiecesBelowAPlacedOneCloseTheGap) {
    // Robot H has no eyes or eyelids, so whichever piece the shuffle puts in slot 2 can be placed
    // first.
    Step* s = start(7);
    eng::Sprite* p = s->conveyorPieces[2];
    std::vector<float> ys;
    for (eng::Sprite* c : s->conveyorPieces)
        ys.push_back(c->getPositionY());
    // The piece's height plus the belt's spacing of 20: a piece 100 high makes those below it rise
    // by 120.
    const float gap = p->getBoundingBox().size.height + 20;
    size_t target = 0;
    while (s->partImages[target]->getName() != p->getName())
        ++target;
    dropAt(p, outlineAt(s, target));
    ASSERT_EQ(s->placedCount, 1);
    for (size_t j = 0; j < s->conveyorPieces.size(); ++j)
        EXPECT_NEAR(s->conveyorPieces[j]->getPositionY(), ys[j] + (j > 2 ? gap : 0), 0.01) << j;
}

// The step follows one touch id at a time; moves and releases of another id must neither move the
// proxy nor end the drag.
TEST_F(Step1Test, ASecondFingerIsRefusedWhileDragging) {
    Step* s = start(8);
    eng::Sprite* a = s->conveyorPieces[0];
    eng::Sprite* b = s->conveyorPieces[1];
    touch(TouchPhase::BEGAN, centre(a), 1);
    frames(1);
    ASSERT_TRUE(s->dragging);
    touch(TouchPhase::BEGAN, centre(b), 2);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(s->activeTouchId, 1);
    touch(TouchPhase::MOVED, Vec2(100, 100), 2);
    EXPECT_NE(centre(s->dragProxy), Vec2(100, 100));
    touch(TouchPhase::ENDED, Vec2(100, 100), 2);
    EXPECT_TRUE(s->dragging);
    // Let go over its own place on the belt, the piece is refused and returns there, which the 0.5
    // s below allows for.
    touch(TouchPhase::ENDED, centre(a), 1);
    EXPECT_FALSE(s->dragging);
    seconds(0.5f);
    EXPECT_EQ(s->activeTouchId, -1);
    EXPECT_TRUE(a->isVisible());
}

TEST_F(Step1Test, EveryRobotAssemblesAndFinishes) {
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        Step* s = start(r);
        assemble(s);
        EXPECT_TRUE(s->finished);
        // The step stays frozen after the last part, unlike after other drops, until the closing
        // sequence releases it.
        EXPECT_TRUE(s->frozen);
        for (eng::Sprite* o : s->outlines)
            EXPECT_FALSE(o->isVisible());
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(Step1Test, FinishRunsItsTimelineAndNextLeadsOnWithTheMusic) {
    Step* s = start(9);
    // Before completion the Next button is out of reach and the menu button is there.
    tap(s->btnNext);
    EXPECT_EQ(runningClass(), "TKB0700_SceneStep1Rakit");
    EXPECT_FALSE(s->frozen);
    started();

    // Resting positions, read before the finish moves the belt, its frame and the caption.
    const float panelX = s->conveyorPanel->getPositionX();
    const float frameX = s->panelFrame->getPositionX();
    const float captionY = s->captionPanel->getPositionY();
    assemble(s);
    ASSERT_TRUE(s->finished);
    auto sounds = started();
    EXPECT_TRUE(contains(sounds, "sfx/cring.ogg"));
    EXPECT_TRUE(contains(sounds, "sfx/Robot_Rangkai.ogg"));
    // The belt has left (its move took 0.5 s of the last drop's wait).
    const float away = s->conveyorPanel->getBoundingBox().size.width + 20;
    seconds(0.5f);
    EXPECT_NEAR(s->conveyorPanel->getPositionX(), panelX + away, 0.01);
    EXPECT_NEAR(s->panelFrame->getPositionX(), frameX + away, 0.01);
    // The skeleton takes over from the separate part images, which are fully transparent by now.
    EXPECT_EQ(s->robotSkeleton->getDisplayedOpacity(), 255);
    for (eng::Sprite* img : s->partImages)
        EXPECT_EQ(img->getOpacity(), 0);
    // The animation can be checked only if the skeleton has data loaded.
    if (!s->robotSkeleton->isEmpty()) {
        ASSERT_NE(s->robotSkeleton->getCurrent(0), nullptr);
        EXPECT_EQ(s->robotSkeleton->getCurrent(0)->getAnimation()->getName(), "Rangkai");
    }
    // Touches are not taken once the robot is done.
    touch(TouchPhase::BEGAN, Vec2(5, 5), 3);
    EXPECT_EQ(s->activeTouchId, -1);
    touch(TouchPhase::ENDED, Vec2(5, 5), 3);

    ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT; }, 2));
    EXPECT_TRUE(s->frozen);
    // The freeze ends as the caption starts to rise, 2.3 s after the praise appears; `finished`
    // stays set.
    ASSERT_TRUE(until([s] { return !s->frozen; }, 3));
    EXPECT_TRUE(s->finished);
    seconds(0.6f);
    EXPECT_NEAR(s->captionPanel->getPositionY(), captionY + s->captionPanel->getBoundingBox().size.height,
                0.01);
    EXPECT_NEAR(s->btnNext->getRotation(), 180, 0.01);
    EXPECT_GT(s->btnNext->getScaleX(), 0.5f);
    ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_NONE; }, 2));
    frames(40); // the dialog's close holds touches back for 0.5 s

    tap(s->btnNext);
    // 1 leads on to step 2 and 0 back to the menu. Only the way to the menu stops the music.
    EXPECT_EQ(s->nextTarget, 1);
    EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
    // Step 2 is the next scene.
    ASSERT_TRUE(until([] { return runningClass() != "TKB0700_SceneStep1Rakit"; }, 2));
    EXPECT_EQ(runningClass(), "TKB0700_SceneStep2Sirkuit");
    EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
}

TEST_F(Step1Test, MenuButtonAndBackKeyLeaveAtAnyTime) {
    // Three moments at which the step is frozen for different reasons; leaving must work in each
    // of them.
    enum class When { Opening, DropAnimation, Finishing };
    struct Case {
        When when;
        bool backKey;
    };
    const Case cases[] = {{When::Opening, false},      {When::Opening, true},    {When::DropAnimation, false},
                          {When::DropAnimation, true}, {When::Finishing, false}, {When::Finishing, true}};
    for (const Case& c : cases) {
        // Gives the case's index in the table: Finishing with the back key is 2 * 2 + 1 = 5.
        SCOPED_TRACE(static_cast<int>(c.when) * 2 + c.backKey);
        Step* s = start(6, c.when != When::Opening);
        if (c.when == When::Opening) {
            seconds(1);
        } else if (c.when == When::DropAnimation) {
            eng::Sprite* p = s->conveyorPieces[0];
            // Dropped at the left edge, away from the outlines; the test goes on without waiting,
            // while the step is still frozen.
            drag(centre(p), Vec2(5, 400), 3);
        } else {
            assemble(s);
        }
        ASSERT_TRUE(s->frozen);
        ASSERT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
        if (c.backKey) {
            eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
            eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
        } else {
            tap(s->btnMenu);
        }
        // Target and music change at once, before the scene does.
        EXPECT_EQ(s->nextTarget, 0);
        EXPECT_FALSE(ZeltoAudio::isBackgroundMusicPlaying());
        ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneMenu"; }, 2));
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(Step1Test, EnterKeyLogsEveryOutlineAndTheCircuit) {
    Step* s = start(3, false);
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_ENTER, true);
    // Robot D has 8 body parts, 2 eyes and 2 eyelids, so 12 outlines and the circuit make 13
    // lines. The key is taken even during the slide.
    EXPECT_EQ(countLines("ZELTOLOG | Name: "), s->partCount + 1);
    EXPECT_EQ(countLines("ZELTOLOG | Name: RobotD1.png, X: "), 1);
}

} // namespace

namespace {

TEST_F(Step1Test, PraiseCaptionAndNextComeAtTheirTimesAfterTheLastPart) {
    // The last drop is accepted as the finger lifts; the part settles in 0.3 + 0.25 s and the
    // robot is finished; the praise 1.6 s later, 2.3 s after it the caption plate rises by its
    // height in 0.5 s (from 100 - h to 100) and Next pops up.
    Step* s = start(6);
    const float plateH = s->captionPanel->getBoundingBox().size.height;
    EXPECT_NEAR(s->captionPanel->getPositionY(), 100 - plateH, 0.01);
    // Filled in by the watchers below as frame numbers, 60 to a second; a negative value means the
    // moment has not come. The watchers must be set before assemble(), which already passes the
    // first two moments.
    int placedAt, finishedAt, dialogAt, riseAt, risenAt, nextAt;
    watchMoment(placedAt, [s] { return s->placedCount == s->partCount; });
    watchMoment(finishedAt, [s] { return s->finished; });
    watchMoment(dialogAt, [] { return ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT; });
    // The 0.01 margin keeps rounding at the resting height from counting as a rise.
    watchMoment(riseAt, [s, plateH] { return s->captionPanel->getPositionY() > 100 - plateH + 0.01f; });
    watchMoment(risenAt, [s] { return std::fabs(s->captionPanel->getPositionY() - 100) < 0.01f; });
    watchMoment(nextAt, [s] { return s->btnNext->getScaleX() > 0; });
    assemble(s);
    ASSERT_TRUE(until([&] { return risenAt >= 0 && nextAt >= 0; }, 6));
    ASSERT_GE(placedAt, 0);
    // Each time may be off by one frame: 33 frames to the finish, then, counted from there, 96 to
    // the praise, 234 to Next and the start of the rise, and 264 to its end.
    EXPECT_NEAR(finishedAt - placedAt, 0.55 * 60, 1.0);
    EXPECT_NEAR(dialogAt - finishedAt, 1.6 * 60, 1.0);
    EXPECT_NEAR(nextAt - finishedAt, 3.9 * 60, 1.0);
    EXPECT_NEAR(riseAt - finishedAt, 3.9 * 60, 1.0);
    EXPECT_NEAR(risenAt - finishedAt, 4.4 * 60, 1.0);
    seconds(0.2f);
    EXPECT_NEAR(s->captionPanel->getPositionY(), 100, 0.01) << "the plate stays up";
    // The watchers hold references to this test's local ints and the pointer to its scene, so they
    // must not outlive it.
    forgetMoments();
}

} // namespace
