// Workshop step 4 (soldering and trimming), run headless on the generated content.
#include <set>

#include "Classes/workshop/TKB0700_SceneStep4Solder.h"
#include "engine/events/KeyCode.h"
#include "engine/scene/Label.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "scenes/workshop/SceneFixture.h"

using namespace scenetest;
using eng::TouchPhase;
using eng::Vec2;
using Step = TKB0700_SceneStep4Solder;

namespace {

class Step4Test : public SceneTest {
protected:
    // Builds the step on a board; with `open` waits until the opening has ended.
    Step* start(int board, bool open = true) {
        CustomVar::ID_SOLDER = board;
        run(Step::scene());
        Step* s = layer<Step>();
        if (open) {
            seconds(1.05f); // the board drops in 1 s; the tool is ready after 0.8 s
            EXPECT_FALSE(s->frozen);
        }
        return s;
    }
    static Vec2 joint(Step* s, size_t k) { return centre(s->solderBlobs[k]); }
    // The hot spot of the held tool (scale 1, upright) standing at `at`: the iron's tip is the
    // 10 x 10 square whose lower-left corner is (x - w/2, y + h/2 - 20), the cutter's jaws the
    // 30 x 30 square at (x - w/2, y + h/2 - 25).
    static eng::Rect spotAt(Step* s, const Vec2& at) {
        const eng::Size t = s->tool->getContentSize();
        if (s->phase == 0)
            return eng::Rect(at.x - t.width / 2, at.y + t.height / 2 - 20, 10, 10);
        return eng::Rect(at.x - t.width / 2, at.y + t.height / 2 - 25, 30, 30);
    }
    // Where the finger must be so that the held tool's hot spot is centred on `p`.
    static Vec2 aimAt(Step* s, const Vec2& p) {
        const eng::Rect r = spotAt(s, Vec2(0, 0));
        return p - Vec2(r.midX(), r.midY());
    }
    static Vec2 aim(Step* s, size_t k) { return aimAt(s, joint(s, k)); }
    // Finger down on the tool where it rests; true when the tool was taken.
    bool pickTool(Step* s) {
        touch(TouchPhase::BEGAN, centre(s->tool));
        frames(1);
        return s->holdingTool;
    }
    // Moves the held tool onto joint k: the hot spot is taken where the tool stands, so the
    // second move event over the same place works the joint.
    void workJoint(Step* s, size_t k) {
        touch(TouchPhase::MOVED, aim(s, k));
        frames(1);
        touch(TouchPhase::MOVED, aim(s, k));
        frames(1);
    }
    void letGo(const Vec2& at = Vec2(5, 5)) {
        touch(TouchPhase::ENDED, at);
        frames(1);
    }
    static int count(Step* s, int tag) {
        int n = 0;
        for (auto* b : s->solderBlobs)
            n += b->getTag() == tag;
        return n;
    }
    static eng::Sprite* leg(Step* s, size_t k) {
        return dynamic_cast<eng::Sprite*>(s->solderBlobs[k]->getChildByName("PATAHAN"));
    }
    // Solders every joint in one stroke and waits for the cutter to be ready.
    void solderAll(Step* s) {
        ASSERT_TRUE(pickTool(s));
        for (size_t k = 0; k < s->solderBlobs.size(); ++k)
            workJoint(s, k);
        ASSERT_EQ(count(s, 99), static_cast<int>(s->solderBlobs.size()));
        letGo();
        ASSERT_TRUE(until([s] { return s->phase == 1 && !s->frozen; }, 5));
        ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_NONE; }, 2));
        frames(40); // the dialog's close holds touches back for a moment
    }
};

TEST_F(Step4Test, BoardTableFollowsTheDrawnBoardsAndItsContent) {
    const auto boards = Step::boardTable();
    ASSERT_EQ(boards.size(), 3u);
    const size_t lines[3] = {10, 11, 11}, joints[3] = {15, 18, 18};
    for (size_t b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(boards[b].size(), lines[b]);
        std::set<std::pair<float, float>> at;
        size_t n = 0;
        for (size_t i = 0; i < boards[b].size(); ++i) {
            const std::string file = "ConnectLine" + std::to_string(b + 1) + static_cast<char>('A' + i) + "1.png";
            EXPECT_TRUE(std::filesystem::exists(content_ / "gfx/TKB0700_SceneStep2Sirkuit" / file)) << file;
            for (const Vec2& p : boards[b][i].points) {
                at.insert({p.x, p.y});
                ++n;
            }
        }
        EXPECT_EQ(n, joints[b]);
        EXPECT_EQ(at.size(), n) << "two joints share a place";
    }
    // On screen every joint lies on its lit line, with a dot, a blob and a leg standing on it.
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        Step* s = start(b);
        EXPECT_EQ(s->boardIndex, b);
        ASSERT_EQ(s->solderBlobs.size(), joints[b]);
        size_t k = 0;
        for (size_t i = 0; i < boards[b].size(); ++i) {
            eng::Node* line = s->boardNodes[k * 2 + i];
            ASSERT_EQ(line->getTag(), static_cast<int>(i));
            for (size_t j = 0; j < boards[b][i].points.size(); ++j, ++k) {
                const Vec2 p = joint(s, k);
                EXPECT_NEAR(p.x, boards[b][i].points[j].x + s->rx, 0.01);
                EXPECT_NEAR(p.y, boards[b][i].points[j].y, 0.01);
                EXPECT_TRUE(line->getWorldBoundingBox().containsPoint(p)) << "joint " << k << " off its line";
                EXPECT_EQ(s->solderBlobs[k]->getTag(), 1);
                EXPECT_EQ(s->solderBlobs[k]->getOpacity(), 0);
                ASSERT_NE(leg(s, k), nullptr);
                EXPECT_EQ(leg(s, k)->getTag(), static_cast<int>(k));
                EXPECT_TRUE(s->solderBlobs[k]->getWorldBoundingBox().intersectsRect(leg(s, k)->getWorldBoundingBox()));
            }
        }
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(Step4Test, EachBoardIsSolderedThenTrimmedAndNextLeadsToStep5) {
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        Step* s = start(b);
        started();
        // The cutter's work cannot start first: in phase 0 the legs stay.
        solderAll(s);
        auto sounds = started();
        EXPECT_TRUE(contains(sounds, "sfx/solder.ogg"));
        EXPECT_TRUE(contains(sounds, "sfx/cring.ogg"));
        EXPECT_EQ(s->captionLabel->getString(), "Cut all tip components");
        for (size_t k = 0; k < s->solderBlobs.size(); ++k)
            EXPECT_EQ(leg(s, k)->getOpacity(), 255) << k;

        ASSERT_TRUE(pickTool(s));
        // Neighbouring joints can fall under the cutter's wider jaws together; each move cuts one,
        // and while the jaws are closed (0.1 s) the tool stays put.
        for (int guard = 0; guard < 60 && count(s, -1) < static_cast<int>(s->solderBlobs.size()); ++guard) {
            size_t k = 0;
            while (s->solderBlobs[k]->getTag() == -1)
                ++k;
            workJoint(s, k);
            frames(8);
        }
        EXPECT_EQ(count(s, -1), static_cast<int>(s->solderBlobs.size()));
        EXPECT_TRUE(s->finished);
        EXPECT_TRUE(s->frozen);
        EXPECT_TRUE(contains(started(), "sfx/cutting.ogg"));
        letGo();
        // The legs fall and fade; no touch is taken any more.
        seconds(0.7f);
        for (size_t k = 0; k < s->solderBlobs.size(); ++k) {
            EXPECT_EQ(leg(s, k)->getOpacity(), 0) << k;
            EXPECT_LT(leg(s, k)->getPositionY(), s->solderBlobs[k]->getContentSize().height / 2 - 50) << k;
        }
        touch(TouchPhase::BEGAN, centre(s->tool), 2);
        EXPECT_EQ(s->activeTouchId, -1);
        touch(TouchPhase::ENDED, centre(s->tool), 2);
        // The Next button comes 3.9 s after the last cut.
        EXPECT_LT(s->btnNext->getScaleX(), 0.01f);
        seconds(3.9f - 0.75f);
        ASSERT_TRUE(until([s] { return s->btnNext->getScaleX() > 0.5f; }, 1));
        seconds(0.5f);
        EXPECT_LT(s->captionPanel->getWorldBoundingBox().maxY(), 0) << "the caption plate has left";
        ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_NONE; }, 2));
        frames(40);
        tap(s->btnNext);
        EXPECT_EQ(s->nextTarget, 1);
        ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneStep5Chip"; }, 3));
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(Step4Test, HalfDoneJointsStayWhenTheToolIsDroppedAndTakenAgain) {
    Step* s = start(1);
    // Grabbing beside the tool does nothing.
    touch(TouchPhase::BEGAN, centre(s->tool) + Vec2(-300, 200));
    frames(1);
    EXPECT_FALSE(s->holdingTool);
    touch(TouchPhase::MOVED, aim(s, 0));
    touch(TouchPhase::MOVED, aim(s, 0));
    letGo();
    EXPECT_EQ(count(s, 99), 0);

    ASSERT_TRUE(pickTool(s));
    for (size_t k = 0; k < 5; ++k)
        workJoint(s, k);
    EXPECT_EQ(count(s, 99), 5);
    letGo(aim(s, 4));
    // The tool goes home in 0.5 s; the scene is frozen meanwhile.
    EXPECT_TRUE(s->frozen);
    EXPECT_FALSE(s->holdingTool);
    EXPECT_FALSE(pickTool(s));
    letGo();
    seconds(0.55f);
    EXPECT_FALSE(s->frozen);
    EXPECT_NEAR(s->tool->getPositionX(), s->toolHome.x, 0.01);
    EXPECT_NEAR(s->tool->getPositionY(), s->toolHome.y, 0.01);
    EXPECT_EQ(count(s, 99), 5) << "progress on joints stays";
    // Taken again, it carries on where it stopped.
    ASSERT_TRUE(pickTool(s));
    for (size_t k = 5; k < s->solderBlobs.size(); ++k)
        workJoint(s, k);
    EXPECT_EQ(count(s, 99), static_cast<int>(s->solderBlobs.size()));
    EXPECT_TRUE(s->frozen);
    letGo();
    ASSERT_TRUE(until([s] { return s->phase == 1; }, 5));
}

TEST_F(Step4Test, ASolderedJointPassedAgainShowsNoSparkAndNoSound) {
    Step* s = start(0);
    ASSERT_TRUE(pickTool(s));
    workJoint(s, 3);
    EXPECT_EQ(s->solderBlobs[3]->getTag(), 99);
    EXPECT_TRUE(s->solderSpark->isVisible());
    EXPECT_NE(s->solderSoundId, -1);
    seconds(0.5f); // the blob has filled
    touch(TouchPhase::MOVED, Vec2(600, 700));
    touch(TouchPhase::MOVED, Vec2(600, 700));
    frames(1);
    EXPECT_FALSE(s->solderSpark->isVisible());
    EXPECT_EQ(s->solderSoundId, -1) << "the sound stops away from the joints";
    started();
    workJoint(s, 3);
    EXPECT_FALSE(s->solderSpark->isVisible());
    EXPECT_EQ(s->solderSoundId, -1);
    EXPECT_FALSE(contains(started(), "sfx/solder.ogg"));
    EXPECT_EQ(count(s, 99), 1);
    letGo();
}

TEST_F(Step4Test, JointsUnderTheHotSpotTogetherAreTakenOnePerMoveInListOrder) {
    // Board 3, line A's upper dot (joint 0) and line B's lower dot (joint 3) lie 36 apart: a hot
    // spot between them touches both.
    Step* s = start(2);
    const Vec2 between = (joint(s, 0) + joint(s, 3)) * 0.5f + Vec2(0, 0);
    ASSERT_TRUE(s->solderBlobs[0]->getWorldBoundingBox().intersectsRect(s->solderBlobs[3]->getWorldBoundingBox()));
    ASSERT_TRUE(pickTool(s));
    const Vec2 at = aimAt(s, between);
    touch(TouchPhase::MOVED, at);
    touch(TouchPhase::MOVED, at);
    EXPECT_EQ(s->solderBlobs[0]->getTag(), 99);
    EXPECT_EQ(s->solderBlobs[3]->getTag(), 1);
    touch(TouchPhase::MOVED, at);
    EXPECT_EQ(s->solderBlobs[3]->getTag(), 99);
    EXPECT_EQ(count(s, 99), 2);
    // The hot spot is the tool's upper-left corner, not the finger: the finger's own place
    // over a joint works nothing.
    letGo();
    seconds(0.6f);
    ASSERT_TRUE(pickTool(s));
    touch(TouchPhase::MOVED, joint(s, 5));
    touch(TouchPhase::MOVED, joint(s, 5));
    EXPECT_EQ(s->solderBlobs[5]->getTag(), 1);
    letGo();
}

TEST_F(Step4Test, TheHotSpotIsTheToolsUpperLeftSquareOfItsPhase) {
    // The hot spot placed just beside a joint works nothing; overlapping its box by one unit on
    // any side works it. In both phases, on each side of the joint.
    struct Side {
        const char* name;
        Vec2 dir;  // from the joint's box towards the hot spot
    };
    const Side sides[] = {{"left", Vec2(-1, 0)}, {"right", Vec2(1, 0)}, {"below", Vec2(0, -1)}, {"above", Vec2(0, 1)}};
    for (int phase : {0, 1}) {
        for (const Side& side : sides) {
            for (float overlap : {-1.5f, 1.0f}) {
                SCOPED_TRACE(std::string(phase ? "cutter " : "iron ") + side.name + (overlap > 0 ? " touching" : " beside"));
                Step* s = start(0);
                if (phase == 1)
                    solderAll(s);
                const size_t k = 6;  // line D's joint, far from the others
                const eng::Rect box = s->solderBlobs[k]->getWorldBoundingBox();
                const eng::Rect spot0 = spotAt(s, Vec2(0, 0));
                // The spot's lower-left corner that puts its near edge `overlap` inside the box.
                Vec2 corner(box.midX() - spot0.size.width / 2, box.midY() - spot0.size.height / 2);
                if (side.dir.x < 0) corner.x = box.minX() - spot0.size.width + overlap;
                if (side.dir.x > 0) corner.x = box.maxX() - overlap;
                if (side.dir.y < 0) corner.y = box.minY() - spot0.size.height + overlap;
                if (side.dir.y > 0) corner.y = box.maxY() - overlap;
                const Vec2 finger = corner - spot0.origin;
                ASSERT_TRUE(pickTool(s));
                const int before = s->solderBlobs[k]->getTag();
                touch(TouchPhase::MOVED, finger);
                touch(TouchPhase::MOVED, finger);
                frames(1);
                const int expected = overlap > 0 ? (phase == 0 ? 99 : -1) : before;
                EXPECT_EQ(s->solderBlobs[k]->getTag(), expected);
                letGo();
                eng::Director::reset();
                setScreen(kScreen16x9);
            }
        }
    }
}

TEST_F(Step4Test, AfterTheLastJointTheToolHasFlownOffAndTheFingerMovesNothing) {
    // The finger stays on the last joint, moves a little, and lifts at some moment: no spark or
    // soldering sound comes back, the tool finishes its flight (no half-faded tool left on the
    // tray) and cannot be taken again until the cutter comes in, which appears on the tray.
    struct Case {
        const char* name;
        int phase;
        float liftAfter;  // seconds after the last joint
    };
    const Case cases[] = {
        {"iron, lifted at once", 0, 0.05f},
        {"iron, lifted within the fly-off", 0, 0.2f},
        {"iron, lifted during the praise", 0, 2.0f},
        {"cutter, lifted within the fly-off", 1, 0.2f},
        {"cutter, lifted during the praise", 1, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Step* s = start(0);
        if (c.phase == 1)
            solderAll(s);
        ASSERT_TRUE(pickTool(s));
        const int doneTag = c.phase == 0 ? 99 : -1;
        size_t last = 0;
        for (int guard = 0; guard < 60 && count(s, doneTag) < static_cast<int>(s->solderBlobs.size()); ++guard) {
            last = 0;
            while (s->solderBlobs[last]->getTag() == doneTag)
                ++last;
            workJoint(s, last);
            if (c.phase == 1 && count(s, doneTag) < static_cast<int>(s->solderBlobs.size()))
                frames(8);  // the jaws reopen
        }
        ASSERT_EQ(count(s, doneTag), static_cast<int>(s->solderBlobs.size()));
        ASSERT_TRUE(s->frozen);
        started();
        const Vec2 finger = aim(s, last);
        const int moves = static_cast<int>(c.liftAfter * 60);
        for (int i = 0; i < moves; ++i) {
            touch(TouchPhase::MOVED, finger + Vec2(i % 2 ? 2.0f : -2.0f, 1.0f));
            frames(1);
            EXPECT_FALSE(s->solderSpark->isVisible());
            EXPECT_EQ(s->solderSoundId, -1);
        }
        letGo(finger);
        EXPECT_FALSE(contains(started(), "sfx/solder.ogg"));
        seconds(0.6f);
        EXPECT_TRUE(s->frozen);
        EXPECT_EQ(s->tool->getOpacity(), 0) << "no half-faded tool";
        EXPECT_EQ(s->tool->getScale(), 0);
        EXPECT_NEAR(s->tool->getPositionX(), s->toolHome.x, 0.01);
        EXPECT_NEAR(s->tool->getPositionY(), s->toolHome.y, 0.01);
        // The tray is empty: a finger there takes nothing.
        touch(TouchPhase::BEGAN, s->toolHome, 2);
        frames(1);
        EXPECT_FALSE(s->holdingTool);
        touch(TouchPhase::ENDED, s->toolHome, 2);
        if (c.phase == 0) {
            ASSERT_TRUE(until([s] { return s->phase == 1 && !s->frozen; }, 5));
            frames(20);
            EXPECT_EQ(s->tool->getOpacity(), 255);
            EXPECT_NEAR(s->tool->getPositionX(), s->toolHome.x, 0.01) << "the cutter comes in on the tray";
            EXPECT_NEAR(s->tool->getPositionY(), s->toolHome.y, 0.01);
        } else {
            ASSERT_TRUE(until([s] { return s->btnNext->getScaleX() > 0.5f; }, 5));
            EXPECT_EQ(s->tool->getOpacity(), 0);
        }
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(Step4Test, TheSparkShowsOnlyWhereTheIronWorks) {
    // The spark's particles come from where it is shown, never from where it waited hidden.
    Step* s = start(0);
    auto* sparks = dynamic_cast<eng::ParticleSystem*>(s->solderSpark->getChildByName("sparks"));
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->getStartColorVar().a, 1.0f) << "as in the drawing step: the opacity varies";
    EXPECT_EQ(sparks->getStartColorVar().r + sparks->getStartColorVar().g + sparks->getStartColorVar().b, 0.0f);
    EXPECT_EQ(sparks->getEndColorVar().a, 1.0f);
    seconds(1.0f);  // hidden at rest, it has been giving off particles where it rests
    ASSERT_TRUE(pickTool(s));
    for (size_t k : {size_t(4), size_t(11)}) {
        workJoint(s, k);
        ASSERT_TRUE(s->solderSpark->isVisible());
        const Vec2 at = centre(s->solderSpark);
        EXPECT_NEAR(at.x, joint(s, k).x, 1.0f);
        EXPECT_NEAR(at.y, joint(s, k).y, 1.0f);
        // A particle every 1/12 s, each living a random while: over 40 frames some are seen.
        int seen = 0;
        for (int f = 0; f < 40; ++f) {
            frames(1);
            for (const auto& p : sparks->particles()) {
                ++seen;
                EXPECT_LT((p.origin - at).length(), 2.0f) << "a particle from (" << p.origin.x << ", " << p.origin.y << ")";
            }
        }
        EXPECT_GT(seen, 0);
        // Off the joints it hides again.
        touch(TouchPhase::MOVED, Vec2(600, 700));
        touch(TouchPhase::MOVED, Vec2(600, 700));
        frames(20);
        ASSERT_FALSE(s->solderSpark->isVisible());
    }
    letGo();
}

TEST_F(Step4Test, FrozenRefusesTouchesNextWaitsAndTheMenuLeavesAtAnyTime) {
    Step* s = start(0, false);
    seconds(0.3f);
    ASSERT_TRUE(s->frozen);
    touch(TouchPhase::BEGAN, centre(s->tool));
    EXPECT_EQ(s->activeTouchId, -1);
    EXPECT_FALSE(s->holdingTool);
    touch(TouchPhase::ENDED, centre(s->tool));
    tap(s->btnNext);
    EXPECT_EQ(runningClass(), "TKB0700_SceneStep4Solder");
    ASSERT_TRUE(until([s] { return !s->frozen; }, 3));
    // A refused touch does not block the next one; a second finger is refused.
    ASSERT_TRUE(pickTool(s));
    touch(TouchPhase::BEGAN, Vec2(300, 300), 2);
    EXPECT_EQ(s->activeTouchId, 1);
    touch(TouchPhase::ENDED, Vec2(300, 300), 2);
    EXPECT_TRUE(s->holdingTool);
    letGo();
    EXPECT_TRUE(s->frozen);
    // The back key acts as the menu button, also while frozen.
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
    EXPECT_EQ(s->nextTarget, 0);
    ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneMenu"; }, 3));
}

TEST_F(Step4Test, CaptionsFollowTheLanguageInBothPhases) {
    struct Case {
        LANG_ID lang;
        const char* solder;
        const char* cut;
    } cases[] = {{LANG_IN, "Solder semua lingkaran kuning", "Potong semua sisa komponen"},
                 {LANG_EN, "Solder all the yellow circle", "Cut all tip components"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solder);
        GlobalVar::setLanguage(c.lang);
        Step* s = start(0);
        EXPECT_EQ(s->captionLabel->getString(), c.solder);
        solderAll(s);
        EXPECT_EQ(s->captionLabel->getString(), c.cut);
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(Step4Test, ABoardIndexOutOfRangeBuildsTheFirstBoard) {
    Step* s = start(7, false);
    EXPECT_EQ(s->boardIndex, 0);
    EXPECT_EQ(s->solderBlobs.size(), 15u);
    EXPECT_EQ(countLines("ZELTOLOG | solder board 7 out of range"), 1);
}

} // namespace

namespace {

TEST_F(Step4Test, PraiseAndTheNextPhaseComeAtTheirTimesAfterTheLastJoint) {
    // After the last soldered joint the praise comes 1.6 s and the change to the cutter 3.9 s
    // later (the caption fades out and in, 0.2 s each, before the cutting phase starts); after
    // the last cut the praise 1.6 s and Next 3.9 s later.
    Step* s = start(0);
    const int n = static_cast<int>(s->solderBlobs.size());
    int solderedAt, dialog1At, changeAt, cutterAt;
    watchMoment(solderedAt, [s, n] { return count(s, 99) == n; });
    watchMoment(dialog1At, [] { return ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT; });
    watchMoment(changeAt, [s] { return s->captionLabel->getOpacity() < 255; });
    watchMoment(cutterAt, [s] { return s->phase == 1; });
    solderAll(s);
    ASSERT_GE(solderedAt, 0);
    EXPECT_NEAR(dialog1At - solderedAt, 1.6 * 60, 1.0);
    EXPECT_NEAR(changeAt - solderedAt, 3.9 * 60, 1.0);
    EXPECT_NEAR(cutterAt - solderedAt, 4.3 * 60, 1.0);
    forgetMoments();

    int cutAt, dialog2At, nextAt;
    watchMoment(cutAt, [s, n] { return count(s, -1) == n; });
    watchMoment(dialog2At, [] { return ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT; });
    watchMoment(nextAt, [s] { return s->btnNext->getScaleX() > 0; });
    ASSERT_TRUE(pickTool(s));
    for (int guard = 0; guard < 60 && count(s, -1) < n; ++guard) {
        size_t k = 0;
        while (s->solderBlobs[k]->getTag() == -1)
            ++k;
        workJoint(s, k);
        frames(8);
    }
    letGo();
    ASSERT_TRUE(until([&] { return nextAt >= 0; }, 6));
    ASSERT_GE(cutAt, 0);
    EXPECT_NEAR(dialog2At - cutAt, 1.6 * 60, 1.0);
    EXPECT_NEAR(nextAt - cutAt, 3.9 * 60, 1.0);
    forgetMoments();
}

} // namespace
