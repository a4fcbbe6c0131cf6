// Workshop step 5 (placing the chip), run headless on the generated content.
#include <deque>
#include <map>

#include "Classes/workshop/TKB0700_SceneStep5Chip.h"
#include "engine/events/KeyCode.h"
#include "engine/scene/ConveyorBelt.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "scenes/workshop/SceneFixture.h"

using namespace scenetest;
using eng::TouchPhase;
using eng::Vec2;
using Step = TKB0700_SceneStep5Chip;

namespace {

class Step5Test : public SceneTest {
protected:
    void TearDown() override {
        Step::drawForTests = nullptr;
        SceneTest::TearDown();
    }
    // The socket takes `target`; chips then come in the order of `chips`, repeated.
    Step* start(int target, std::vector<int> chips = {1, 2, 3, 4, 5}, bool open = true) {
        draws_ = 0;
        Step::drawForTests = [this, target, chips] {
            return draws_++ == 0 ? target : chips[static_cast<size_t>(draws_ - 2) % chips.size()];
        };
        run(Step::scene());
        Step* s = layer<Step>();
        if (open) {
            seconds(0.45f); // the socket settles in 0.4 s
            EXPECT_FALSE(s->frozen);
        }
        return s;
    }
    // The visible chip of this shape that lies farthest inside the belt's window, if any.
    static eng::Sprite* chipOnBelt(Step* s, int shape) {
        const eng::Rect window = s->beltFrame->getWorldBoundingBox();
        eng::Sprite* best = nullptr;
        for (eng::Sprite* c : s->beltChips()) {
            const Vec2 at = centre(c);
            if (c->isVisible() && c->getTag() == shape && at.x > window.minX() + 60 && at.x < window.maxX() - 60)
                if (!best || at.x > centre(best).x)
                    best = c;
        }
        return best;
    }
    // Waits for a chip of this shape to be well inside the window.
    eng::Sprite* waitForChip(Step* s, int shape) {
        eng::Sprite* c = nullptr;
        EXPECT_TRUE(until([&] { return (c = chipOnBelt(s, shape)) != nullptr; }, 8)) << "no chip " << shape;
        return c;
    }
    void dragChip(eng::Sprite* chip, const Vec2& to) { drag(centre(chip), to, 8); }

    int draws_ = 0;
};

TEST_F(Step5Test, ShapesAreDrawnEvenlyFromOneToFive) {
    std::map<int, int> seen;
    const int runs = 5000;
    for (uint32_t seed = 0; seed < static_cast<uint32_t>(runs); ++seed)
        ++seen[Step::shapeForSeed(seed)];
    ASSERT_EQ(seen.size(), 5u);
    for (auto& [shape, n] : seen) {
        EXPECT_GE(shape, 1);
        EXPECT_LE(shape, 5);
        EXPECT_NEAR(n, runs / 5, 120) << shape;
    }
    // Unscripted, the scene draws from /dev/urandom and stays in range.
    for (int i = 0; i < 50; ++i) {
        const int n = Step::randomShape();
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 5);
    }
}

TEST_F(Step5Test, TheRightChipSnapsInOnEachOfTheFiveShapes) {
    for (int target = 1; target <= 5; ++target) {
        SCOPED_TRACE(target);
        Step* s = start(target);
        ASSERT_EQ(s->targetNumber, target);
        ASSERT_EQ(s->chipSocket->getTag(), target);
        EXPECT_TRUE(std::filesystem::exists(content_ / "gfx/TKB0700_SceneStep5Chip" /
                                            ("PosisiChip" + std::to_string(target) + ".png")));
        eng::Sprite* chip = waitForChip(s, target);
        ASSERT_NE(chip, nullptr);
        ZeltoAudio::playGameTheme();
        started();
        chip->retain();
        touch(TouchPhase::BEGAN, centre(chip));
        frames(1);
        ASSERT_TRUE(s->dragging);
        EXPECT_EQ(s->dragProxy->getTag(), target);
        EXPECT_EQ(chip->getParent(), nullptr) << "the chip left the belt";
        chip->release();
        EXPECT_TRUE(contains(started(), "sfx/cekluk.ogg"));
        touch(TouchPhase::MOVED, centre(s->chipSocket) + Vec2(40, -30));
        frames(1);
        touch(TouchPhase::ENDED, centre(s->chipSocket) + Vec2(40, -30));
        frames(1);
        EXPECT_TRUE(s->frozen);
        ASSERT_TRUE(until([s] { return s->chipPlaced; }, 2));
        EXPECT_NEAR(centre(s->dragProxy).x, centre(s->chipSocket).x, 0.01);
        auto sounds = started();
        EXPECT_TRUE(contains(sounds, "sfx/tempel_komponen.ogg"));
        EXPECT_TRUE(contains(sounds, "sfx/cring.ogg"));
        // No new chip enters and touches are refused from now on.
        const size_t onBelt = s->beltChips().size();
        touch(TouchPhase::BEGAN, centre(s->beltFrame), 2);
        EXPECT_EQ(s->activeTouchId, -1);
        touch(TouchPhase::ENDED, centre(s->beltFrame), 2);
        ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT; }, 2));
        EXPECT_LE(s->beltChips().size(), onBelt);
        // 3.9 s after the snap: the chips vanish, the belt halts and slides out, Next pops up.
        ASSERT_TRUE(until([s] { return !s->frozen; }, 3));
        for (eng::Sprite* c : s->beltChips())
            EXPECT_FALSE(c->isVisible());
        EXPECT_FALSE(s->belt->isMoving());
        seconds(0.5f);
        EXPECT_LT(s->beltFrame->getWorldBoundingBox().maxY(), 0);
        EXPECT_LT(s->belt->getPositionY(), 0);
        EXPECT_GT(s->btnNext->getScaleX(), 0.5f);
        ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_NONE; }, 2));
        frames(40);
        tap(s->btnNext);
        EXPECT_EQ(s->nextTarget, 1);
        EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying()) << "Next keeps the music";
        ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneStep6Baterai"; }, 3));
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(Step5Test, WrongChipsAndMissedDropsAreLost) {
    struct Case {
        const char* what;
        int shape;
        Vec2 offset; // drop point relative to the socket's centre
        bool offScreen;
    } cases[] = {
        {"wrong chip exactly on the socket", 2, {0, 0}, false},
        {"right chip beside the socket", 4, {0, 330}, false},
        {"right chip dragged off the screen edge", 4, {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Step* s = start(4);
        eng::Sprite* chip = waitForChip(s, c.shape);
        ASSERT_NE(chip, nullptr);
        const Vec2 to = c.offScreen ? Vec2(-40, 400) : centre(s->chipSocket) + c.offset;
        chip->retain();
        dragChip(chip, to);
        EXPECT_FALSE(s->chipPlaced);
        EXPECT_TRUE(s->frozen);
        seconds(0.55f);
        EXPECT_FALSE(s->frozen);
        EXPECT_FALSE(s->dragProxy->isVisible());
        EXPECT_EQ(s->dragProxy->getTag(), -1);
        EXPECT_FLOAT_EQ(s->dragProxy->getScale(), 0.4f);
        EXPECT_FLOAT_EQ(s->dragProxy->getRotation(), 0);
        // The chip is gone for good; the belt keeps bringing new ones and the right one works.
        EXPECT_EQ(chip->getParent(), nullptr);
        chip->release();
        eng::Sprite* right = waitForChip(s, 4);
        ASSERT_NE(right, nullptr);
        dragChip(right, centre(s->chipSocket));
        ASSERT_TRUE(until([s] { return s->chipPlaced; }, 2));
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(Step5Test, TouchesWhileFrozenOrWithASecondFingerAreRefused) {
    Step* s = start(3, {3}, false);
    frames(6);
    ASSERT_TRUE(s->frozen);
    ASSERT_FALSE(s->beltChips().empty());
    eng::Sprite* first = s->beltChips().front();
    touch(TouchPhase::BEGAN, centre(first) + Vec2(-20, 0));
    EXPECT_EQ(s->activeTouchId, -1);
    EXPECT_FALSE(s->dragging);
    EXPECT_EQ(first->getParent(), s->belt);
    touch(TouchPhase::ENDED, centre(first));
    tap(s->btnNext);
    EXPECT_EQ(runningClass(), "TKB0700_SceneStep5Chip");
    ASSERT_TRUE(until([s] { return !s->frozen; }, 1));
    // The first touch hides the hint for good, hits nothing and is still claimed.
    EXPECT_TRUE(s->hintFinger->isVisible());
    tap(Vec2(600, 700));
    EXPECT_FALSE(s->hintFinger->isVisible());
    EXPECT_FALSE(s->dragging);
    // While one finger drags, another is refused.
    eng::Sprite* chip = waitForChip(s, 3);
    ASSERT_NE(chip, nullptr);
    touch(TouchPhase::BEGAN, centre(chip), 1);
    frames(1);
    ASSERT_TRUE(s->dragging);
    eng::Sprite* other = waitForChip(s, 3);
    ASSERT_NE(other, nullptr);
    touch(TouchPhase::BEGAN, centre(other), 2);
    EXPECT_EQ(other->getParent(), s->belt);
    touch(TouchPhase::ENDED, centre(other), 2);
    EXPECT_TRUE(s->dragging);
    // A cancelled drag is a missed drop.
    touch(TouchPhase::CANCELLED, Vec2(100, 700), 1);
    frames(1);
    EXPECT_FALSE(s->dragging);
    EXPECT_FALSE(s->chipPlaced);
    EXPECT_FALSE(s->hintFinger->isVisible()) << "the hint does not come back";
    // The menu button works at any moment, the back key likewise.
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
    EXPECT_EQ(s->nextTarget, 0);
    EXPECT_FALSE(ZeltoAudio::isBackgroundMusicPlaying());
    ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneMenu"; }, 3));
}

TEST_F(Step5Test, LeavingWhileTheRightChipSettlesDoesNotCelebrate) {
    // The right chip takes 0.4 + 0.4 + 0.25 s to settle; the menu button or the back key in
    // that time leaves without the success step: no sounds, no praise over the menu.
    struct Case {
        const char* name;
        bool byKey;
        float after;  // seconds after the drop
    };
    const Case cases[] = {
        {"menu button at once", false, 0.1f},
        {"menu button as it snaps", false, 1.0f},
        {"back key at once", true, 0.1f},
        {"back key as it snaps", true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Step* s = start(2);
        eng::Sprite* chip = waitForChip(s, 2);
        ASSERT_NE(chip, nullptr);
        dragChip(chip, centre(s->chipSocket));
        ASSERT_TRUE(s->frozen);
        seconds(c.after);
        ASSERT_FALSE(s->chipPlaced);
        started();
        if (c.byKey) {
            eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
            eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
        } else {
            tap(s->btnMenu);
        }
        EXPECT_EQ(s->nextTarget, 0);
        std::vector<std::string> sounds;
        bool praised = false;
        for (int f = 0; f < 5 * 60; ++f) {
            frames(1);
            for (auto& p : started())
                sounds.push_back(p);
            praised |= ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT;
        }
        EXPECT_EQ(runningClass(), "TKB0700_SceneMenu");
        EXPECT_FALSE(contains(sounds, "sfx/tempel_komponen.ogg"));
        EXPECT_FALSE(contains(sounds, "sfx/cring.ogg"));
        EXPECT_FALSE(praised);
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(Step5Test, TimingsFromTheSnapAndTheConveyorSound) {
    // From the frame the chip snaps in: the praise at +1.6 s and the Next button at +3.9 s, each
    // within a frame. The conveyor loops from the start until the belt stops with the praise
    // over; leaving earlier stops it too.
    Step* s = start(1);
    const int conveyor = s->conveyorSoundId;
    ASSERT_NE(conveyor, -1);
    EXPECT_EQ(eng::AudioEngine::getState(conveyor), eng::AudioEngine::State::PLAYING);
    eng::Sprite* chip = waitForChip(s, 1);
    ASSERT_NE(chip, nullptr);
    dragChip(chip, centre(s->chipSocket));
    ASSERT_TRUE(until([s] { return s->chipPlaced; }, 2));
    int dialogAt = -1, nextAt = -1;
    for (int f = 1; f <= 5 * 60 && nextAt < 0; ++f) {
        frames(1);
        if (dialogAt < 0 && ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT) {
            dialogAt = f;
            EXPECT_EQ(eng::AudioEngine::getState(conveyor), eng::AudioEngine::State::PLAYING)
                << "the praise opens over the running belt";
        }
        if (nextAt < 0 && s->btnNext->getScaleX() > 0)
            nextAt = f;
    }
    EXPECT_NEAR(dialogAt, 1.6 * 60, 1.0);
    EXPECT_NEAR(nextAt, 3.9 * 60, 1.0);
    EXPECT_NE(eng::AudioEngine::getState(conveyor), eng::AudioEngine::State::PLAYING);
    eng::Director::reset();
    setScreen(kScreen16x9);

    // Leaving before the chip is placed stops the conveyor with the scene, by either button.
    for (bool next : {false, true}) {
        SCOPED_TRACE(next ? "next" : "menu");
        ZeltoGUI::shouldShowTransition = false;
        Step* t = start(3);
        const int id = t->conveyorSoundId;
        ASSERT_EQ(eng::AudioEngine::getState(id), eng::AudioEngine::State::PLAYING);
        if (next)
            t->btnNextCb(t->btnNext);  // as the next button does once it acts (frozen aside)
        else
            tap(t->btnMenu);
        frames(1);
        EXPECT_NE(eng::AudioEngine::getState(id), eng::AudioEngine::State::PLAYING);
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(Step5Test, BeltRunsForMinutesWithoutGrowing) {
    Step* s = start(5, {1, 2, 3, 4});
    size_t most = 0, least = 100;
    for (int sec = 0; sec < 180; ++sec) {
        seconds(1);
        const size_t chips = s->beltChips().size();
        if (sec > 8) {
            most = std::max(most, chips);
            least = std::min(least, chips);
        }
        ASSERT_EQ(s->belt->getChildrenCount(), chips + 2) << "only the two panels and the chips";
    }
    // A chip a second, each on the belt for 6 s.
    EXPECT_LE(most, 7u);
    EXPECT_GE(least, 5u);
    // The lamp chaser has walked on: one lamp lit at a time, left to right.
    EXPECT_EQ(s->lamps.size(), 5u);
    EXPECT_GE(s->lampInIndex, 0);
    EXPECT_LT(s->lampInIndex, 5);
}

} // namespace
