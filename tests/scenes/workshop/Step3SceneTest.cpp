// Workshop step 3 (plugging in the components), run headless on the generated content.
#include <algorithm>
#include <map>

#include "Classes/workshop/TKB0700_SceneStep3Komponen.h"
#include "engine/events/KeyCode.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "scenes/workshop/SceneFixture.h"

using namespace scenetest;
using eng::TouchPhase;
using eng::Vec2;
using Step = TKB0700_SceneStep3Komponen;

namespace {

// Fixture for the assembly scene. The conveyor list keeps its length for the whole run: a placed
// piece stays in it and is only renamed, as is the board place it fills, so the helpers tell free
// from used by name and measure progress by comparing placedCount with the list's size. Positions
// are handled in world coordinates, the space in which the touches are sent.
class Step3Test : public BoardStepTest<Step> {
protected:
    // Builds the step on a board; with `open` waits for the 4 s belt slide to end.
    Step* start(int board, bool open = true) { return startOn(board, open, 4.1f); }

    // The belt's window in world coordinates (the stencil is drawn in the belt's space).
    static eng::Rect window(Step* s) {
        // Only the origin is converted below; the size is taken over as it is, which holds as long
        // as the belt is neither scaled nor rotated against the world.
        const eng::Rect r = s->belt->getStencil()->getBoundingBox();
        const Vec2 o = s->belt->convertToWorldSpace(r.origin);
        return eng::Rect(o.x, o.y, r.size.width, r.size.height);
    }
    // A piece a touch can pick up: shown in the window, on the belt, still.
    static bool ready(Step* s, eng::Sprite* p) {
        // Three states rule a piece out: scale 0 while the drag proxy stands in for it, the name
        // DONE_TEMPEL once it is placed, and a running action while the row slides or closes a
        // gap. A piece beyond the window's edge fails on its position alone.
        return p->getScale() != 0 && p->getName() != "DONE_TEMPEL" && p->getNumberOfRunningActions() == 0 &&
               window(s).containsPoint(world(p));
    }
    // An empty name accepts a piece of any kind. The first match in row order is returned, or
    // nullptr when none can be picked up at the moment, so the result depends on how far the row
    // has moved.
    static eng::Sprite* readyPiece(Step* s, const std::string& name = "") {
        for (eng::Sprite* p : s->conveyorPieces)
            if (ready(s, p) && (name.empty() || p->getName() == name))
                return p;
        return nullptr;
    }
    // The first place of this name still free, in board order.
    static size_t freeSlot(Step* s, const std::string& name) {
        // Filled places carry the name DONE_TEMPEL and so drop out of the comparison. With no
        // match the result is the list's size, which must not be used as an index.
        for (size_t i = 0; i < s->componentImages.size(); ++i)
            if (s->componentImages[i]->getName() == name)
                return i;
        return s->componentImages.size();
    }
    // Drags a piece onto a place and waits for the scene to take input again.
    void dropOn(Step* s, eng::Sprite* piece, size_t slot) {
        // Refused drops freeze the scene as well as accepted ones, so coming back from here does
        // not tell which it was; callers compare placedCount.
        drag(world(piece), world(s->componentImages[slot]), 8);
        EXPECT_TRUE(until([s] { return !s->frozen; }, 4));
    }
    void assemble(Step* s) {
        // The guard ends the loop if the count stops rising. A failed ASSERT leaves only this
        // helper, not the test that called it, so callers have to check the final count
        // themselves.
        for (int guard = 0; guard < 20 && s->placedCount < static_cast<int>(s->conveyorPieces.size()); ++guard) {
            // Looked up afresh each round, because closing a gap moves later pieces and can bring
            // new ones into the window.
            eng::Sprite* p = readyPiece(s);
            ASSERT_NE(p, nullptr) << "no piece in the window";
            const size_t slot = freeSlot(s, p->getName());
            ASSERT_LT(slot, s->componentImages.size()) << p->getName();
            const int before = s->placedCount;
            dropOn(s, p, slot);
            ASSERT_EQ(s->placedCount, before + 1) << "drop of " << p->getName() << " refused";
        }
    }
};

TEST_F(Step3Test, BoardChoiceAndTheShuffledRowBehindTheWindow) {
    // Fixed seeds make the counts repeatable. With 5000 draws over five boards each should get
    // about 1000, with a standard deviation near 28 (the root of 5000 × 0.2 × 0.8), so a margin of
    // 120 is more than four deviations.
    std::map<int, int> count;
    for (uint32_t seed = 0; seed < 5000; ++seed) {
        std::mt19937 rng(seed);
        ++count[Step::chooseBoard(rng)];
    }
    // A board that is never chosen has no entry in the map, and the loop below would pass over it
    // silently.
    ASSERT_EQ(count.size(), 5u);
    for (auto& [board, n] : count)
        EXPECT_NEAR(n, 1000, 120) << board;

    const auto table = Step::boardTable();
    for (int b = 0; b < 5; ++b) {
        SCOPED_TRACE(b);
        Step* s = start(b, false);
        const auto& data = table[static_cast<size_t>(b)];
        EXPECT_NE(s->pcbBoard->getFileName().find(data.image), std::string::npos);
        ASSERT_EQ(s->componentImages.size(), data.components.size());
        std::vector<std::string> names;
        for (size_t i = 0; i < data.components.size(); ++i) {
            names.push_back(data.components[i].name);
            EXPECT_EQ(s->componentImages[i]->getName(), data.components[i].name);
            EXPECT_FALSE(s->componentImages[i]->isVisible());
            EXPECT_EQ(s->plugOutlines[i]->getOpacity(), 0);
            // The table's x is shifted by the scene's horizontal offset rx, while y is used
            // unchanged.
            EXPECT_NEAR(s->componentImages[i]->getPositionX(), data.components[i].position.x + s->rx, 0.01);
            EXPECT_NEAR(s->componentImages[i]->getPositionY(), data.components[i].position.y, 0.01);
        }
        // The belt holds the names in the order the same generator gives after the board choice:
        // both are forward Fisher-Yates passes (k drawn from 0 ... remaining - 1, swapped when
        // not 0), the first over 0 ... 4.
        auto fisherYates = [](auto& list, std::mt19937& rng) {
            // Makes size - 1 draws, with a range that shrinks by one each time: five boards take k
            // from 0-4, 0-3, 0-2 and 0-1. A k of 0 swaps nothing but still uses up a draw. Ranges,
            // integer type and number of draws must all match the scene's, or the generator falls
            // out of step and the names come out in another order.
            for (size_t p = 0; p + 1 < list.size(); ++p) {
                const size_t k = std::uniform_int_distribution<size_t>(0, list.size() - p - 1)(rng);
                if (k != 0)
                    std::swap(list[p], list[p + k]);
            }
        };
        // One generator serves both shuffles, boards first. Shuffling the names with a fresh
        // generator, or before the boards, would predict a different row.
        std::mt19937 rng(*WorkshopStep::seedForTests);
        std::vector<int> boards = {0, 1, 2, 3, 4};
        fisherYates(boards, rng);
        ASSERT_EQ(boards.front(), b) << "the board the seed gives";
        fisherYates(names, rng);
        ASSERT_EQ(s->conveyorPieces.size(), names.size());
        for (size_t k = 0; k < names.size(); ++k) {
            EXPECT_EQ(s->conveyorPieces[k]->getName(), names[k]);
            // The tag is the piece's index in the row; the timing test at the end uses it to count
            // the pieces behind the last one placed.
            EXPECT_EQ(s->conveyorPieces[k]->getTag(), static_cast<int>(k));
            EXPECT_FLOAT_EQ(s->conveyorPieces[k]->getScale(), 0.8f);
        }
        // Nothing can be picked up before the slide ends; then the row starts 130 units into the
        // window, 50 units apart, and pieces past the window's edge cannot be touched.
        EXPECT_EQ(readyPiece(s), nullptr);
        seconds(4.1f);
        const eng::Rect win = window(s);
        // A running left edge, taken from each measured box, so piece widths need not be known: a
        // piece 100 wide starting at 130 would put the next one at 280.
        float left = win.minX() + 130;
        for (eng::Sprite* p : s->conveyorPieces) {
            const eng::Rect box = p->getWorldBoundingBox();
            EXPECT_NEAR(box.minX(), left, 0.05);
            EXPECT_NEAR(box.midY(), win.midY(), 0.05);
            left = box.maxX() + 50;
        }
        EXPECT_NEAR(world(s->pcbBoard).y, 425, 0.01);
        eng::Sprite* last = s->conveyorPieces.back();
        // A short row may fit the window completely; then there is no piece outside it to try.
        if (!win.containsPoint(world(last))) {
            touch(TouchPhase::BEGAN, world(last));
            EXPECT_EQ(s->activeTouchId, 1); // claimed, and nothing more
            EXPECT_FALSE(s->dragging);
            touch(TouchPhase::ENDED, world(last));
        }
        restart();
    }
}

TEST_F(Step3Test, PickingAPieceShowsTheProxyAndBlinksTheOutlinesOfItsKind) {
    Step* s = start(1);
    ASSERT_TRUE(s->hintFinger->isVisible());
    eng::Sprite* p = readyPiece(s, "Component2");
    ASSERT_NE(p, nullptr);
    touch(TouchPhase::BEGAN, world(p));
    frames(1);
    EXPECT_FALSE(s->hintFinger->isVisible());
    ASSERT_TRUE(s->dragging);
    EXPECT_EQ(p->getScale(), 0);
    EXPECT_EQ(s->draggedPiece, p);
    EXPECT_TRUE(s->dragProxy->isVisible());
    EXPECT_EQ(s->dragProxy->getName(), "Component2");
    EXPECT_EQ(centre(s->dragProxy), world(p));
    // The outlines start from opacity 0, so the blink needs some frames before it can be seen.
    frames(20);
    for (eng::Sprite* o : s->plugOutlines)
        if (o->getName() == "Component2")
            EXPECT_GT(o->getOpacity(), 0);
        else
            EXPECT_EQ(o->getOpacity(), 0);
    touch(TouchPhase::MOVED, Vec2(600, 500));
    EXPECT_EQ(centre(s->dragProxy), Vec2(600, 500));
    touch(TouchPhase::ENDED, Vec2(600, 500));
    // No frame runs between the release and this check, so the blink has to be stopped and the
    // opacity cleared within the touch handler itself.
    for (eng::Sprite* o : s->plugOutlines)
        EXPECT_EQ(o->getOpacity(), 0);
}

TEST_F(Step3Test, AWrongDropIsRefusedAndThePieceComesBack) {
    Step* s = start(0);
    eng::Sprite* p = readyPiece(s);
    ASSERT_NE(p, nullptr);
    // Finds the first place of another kind. The search has no bound and relies on the board
    // holding at least two kinds.
    size_t other = 0;
    while (s->componentImages[other]->getName() == p->getName())
        ++other;
    drag(world(p), world(s->componentImages[other]), 8);
    EXPECT_TRUE(s->frozen);
    EXPECT_FALSE(s->dragging);
    seconds(0.6f);
    EXPECT_FALSE(s->frozen);
    EXPECT_EQ(s->placedCount, 0);
    EXPECT_FLOAT_EQ(p->getScale(), 0.8f);
    EXPECT_FALSE(s->dragProxy->isVisible());
    EXPECT_FALSE(s->componentImages[other]->isVisible());
    // Dropped far from the board it is refused too; the same piece then fits its own place.
    drag(world(p), Vec2(5, 700), 4);
    seconds(0.6f);
    EXPECT_EQ(s->placedCount, 0);
    dropOn(s, p, freeSlot(s, p->getName()));
    EXPECT_EQ(s->placedCount, 1);
}

TEST_F(Step3Test, DropsAndTouchesWhileFrozenAreRefused) {
    // During the slide-in.
    Step* s = start(2, false);
    // Halfway through the 4 s slide. The later 2.2 s bring the total to 4.2 s, just past its end.
    seconds(2);
    touch(TouchPhase::BEGAN, world(s->conveyorPieces[0]), 1);
    EXPECT_EQ(s->activeTouchId, -1);
    EXPECT_FALSE(s->dragging);
    touch(TouchPhase::ENDED, world(s->conveyorPieces[0]), 1);
    seconds(2.2f);
    ASSERT_FALSE(s->frozen);

    // During an accepted drop's settling: a second piece cannot be taken or dropped.
    eng::Sprite* a = s->conveyorPieces[0];
    // Uses drag and not dropOn, which would wait until the freeze under test is over.
    drag(world(a), world(s->componentImages[freeSlot(s, a->getName())]), 8);
    ASSERT_TRUE(s->frozen);
    eng::Sprite* b = nullptr;
    // Without a break, this settles on the last piece in the window other than the one just
    // dropped.
    for (eng::Sprite* p : s->conveyorPieces)
        if (p != a && window(s).containsPoint(world(p)))
            b = p;
    ASSERT_NE(b, nullptr);
    const Vec2 bAt = world(b);
    drag(bAt, world(s->componentImages[freeSlot(s, b->getName())]), 4);
    EXPECT_FALSE(s->dragging);
    EXPECT_EQ(s->activeTouchId, -1);
    EXPECT_FLOAT_EQ(b->getScale(), 0.8f);
    // The gap closing behind the first piece of eight keeps input off for 7 × 0.3 s.
    ASSERT_EQ(s->conveyorPieces.size(), 8u);
    // Seven gaps of 0.3 s make 2.1 s, which lies between the two checks at 1.9 s and 2.3 s.
    seconds(1.9f);
    EXPECT_TRUE(s->frozen);
    seconds(0.4f);
    EXPECT_FALSE(s->frozen);
    EXPECT_EQ(s->placedCount, 1);
    // The refused touches blocked nothing.
    eng::Sprite* c = readyPiece(s);
    ASSERT_NE(c, nullptr);
    touch(TouchPhase::BEGAN, world(c));
    EXPECT_TRUE(s->dragging);
    touch(TouchPhase::ENDED, world(c));
}

TEST_F(Step3Test, RepeatedComponentsFitEitherPlaceTheFirstOverlappedWins) {
    Step* s = start(1); // "Component2" at places 2 and 6
    ASSERT_EQ(s->componentImages[2]->getName(), "Component2");
    ASSERT_EQ(s->componentImages[6]->getName(), "Component2");
    // Place 6 is named directly, since freeSlot would give place 2, the first free one of that
    // name.
    dropOn(s, readyPiece(s, "Component2"), 6);
    EXPECT_EQ(s->componentImages[6]->getName(), "DONE_TEMPEL");
    EXPECT_TRUE(s->componentImages[6]->isVisible());
    EXPECT_EQ(s->componentImages[2]->getName(), "Component2");
    eng::Sprite* second = nullptr;
    // The second Component2 may still be outside the window, so other pieces are placed until the
    // row has moved it in. The unnamed lookup cannot return a Component2 here, because the loop's
    // condition has just found none, so place 2 stays free. Both lookups in the call give the same
    // piece, as nothing moves between them.
    for (int i = 0; i < 10 && !(second = readyPiece(s, "Component2")); ++i)
        dropOn(s, readyPiece(s), freeSlot(s, readyPiece(s)->getName()));
    ASSERT_NE(second, nullptr);
    dropOn(s, second, 2);
    EXPECT_EQ(s->componentImages[2]->getName(), "DONE_TEMPEL");
}

TEST_F(Step3Test, ASecondFingerIsRefusedWhileDragging) {
    Step* s = start(3);
    eng::Sprite* a = readyPiece(s);
    touch(TouchPhase::BEGAN, world(a), 1);
    ASSERT_TRUE(s->dragging);
    eng::Sprite* b = nullptr;
    for (eng::Sprite* p : s->conveyorPieces)
        if (p != a && ready(s, p))
            b = p;
    ASSERT_NE(b, nullptr);
    touch(TouchPhase::BEGAN, world(b), 2);
    EXPECT_EQ(s->activeTouchId, 1);
    EXPECT_EQ(s->draggedPiece, a);
    touch(TouchPhase::MOVED, Vec2(100, 600), 2);
    // Moves are matched by touch id, so the second finger's do not carry the proxy along.
    EXPECT_NE(centre(s->dragProxy), Vec2(100, 600));
    touch(TouchPhase::ENDED, Vec2(100, 600), 2);
    EXPECT_TRUE(s->dragging);
    touch(TouchPhase::ENDED, world(a), 1);
    EXPECT_FALSE(s->dragging);
}

TEST_F(Step3Test, EveryBoardIsAssembledThenTheBeltLeavesAndNextLeadsOn) {
    for (int b = 0; b < 5; ++b) {
        SCOPED_TRACE(b);
        ZeltoAudio::playGameTheme();
        Step* s = start(b);
        // Taken before assembly as the base for both of the belt's descents, which add up.
        const float frameY = s->beltFrame->getPositionY();
        const float frameH = s->beltFrame->getBoundingBox().size.height;
        tap(s->btnNext);
        EXPECT_EQ(runningClass(), "TKB0700_SceneStep3Komponen");
        started();
        assemble(s);
        // Repeats the helper's own goal because a failed ASSERT inside it would not have stopped
        // this test.
        ASSERT_EQ(s->placedCount, static_cast<int>(s->conveyorPieces.size()));
        EXPECT_TRUE(contains(started(), "sfx/tempel_komponen.ogg"));
        for (eng::Sprite* img : s->componentImages) {
            EXPECT_EQ(img->getName(), "DONE_TEMPEL");
            EXPECT_TRUE(img->isVisible());
        }
        for (eng::Sprite* p : s->conveyorPieces)
            EXPECT_EQ(p->getName(), "DONE_TEMPEL");
        EXPECT_TRUE(std::get<bool>(member("completed")));
        // The first descent is over by the time input returns. With a frame 200 high it would be
        // 100 + 100 = 200 units, and the second, checked once Next has appeared, another 30 + 200,
        // or 430 in all.
        EXPECT_NEAR(s->beltFrame->getPositionY(), frameY - (100 + frameH / 2), 0.5);
        EXPECT_NEAR(s->belt->getPositionY(), frameY - (100 + frameH / 2), 0.5);
        ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT; }, 2));
        ASSERT_TRUE(until([s] { return s->btnNext->getScaleX() > 0.9f; }, 3));
        seconds(0.5f);
        EXPECT_NEAR(s->beltFrame->getPositionY(), frameY - (100 + frameH / 2) - (30 + frameH), 0.5);
        EXPECT_NEAR(s->btnNext->getRotation(), 180, 0.01);
        ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_NONE; }, 2));
        frames(40);
        ASSERT_FALSE(s->frozen);
        tap(s->btnNext);
        EXPECT_EQ(s->nextTarget, 1);
        EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
        ASSERT_TRUE(until([] { return runningClass() != "TKB0700_SceneStep3Komponen"; }, 2));
        restart();
    }
}

TEST_F(Step3Test, MenuButtonAndBackKeyLeaveAtAnyTime) {
    for (bool backKey : {false, true}) {
        SCOPED_TRACE(backKey);
        ZeltoAudio::playGameTheme();
        Step* s = start(4, false);
        seconds(1);
        ASSERT_TRUE(s->frozen);
        if (backKey) {
            eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
            eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
        } else {
            tap(s->btnMenu);
        }
        // Leaving for the menu sets target 0 and stops the music at once, before the scene
        // changes; Next sets 1 and lets it play on.
        EXPECT_EQ(s->nextTarget, 0);
        EXPECT_FALSE(ZeltoAudio::isBackgroundMusicPlaying());
        ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneMenu"; }, 2));
        restart();
    }
}

TEST_F(Step3Test, EnterLogsEveryPlaceButNotUnderADialog) {
    Step* s = start(4);
    auto enter = [] {
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_ENTER, true);
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_ENTER, false);
    };
    enter();
    EXPECT_EQ(countLines("ZELTOLOG | Name: "), static_cast<int>(s->componentImages.size()));
    // The comma after the name keeps a longer name with the same beginning from matching.
    EXPECT_EQ(countLines("ZELTOLOG | Name: Component12, X: "), 1);
    ZeltoGUI::showDialog(s, DLG_MINI_RESULT, true, false);
    frames(1);
    enter();
    // The count covers the whole log, so an unchanged total shows that the second key press added
    // nothing.
    EXPECT_EQ(countLines("ZELTOLOG | Name: "), static_cast<int>(s->componentImages.size()));
}

} // namespace

namespace {

TEST_F(Step3Test, PraiseAndNextComeAtTheirTimesAfterTheLastComponent) {
    // The last drop closes the row's gap first (0.3 s for each piece after it, none when it was
    // the row's last); then the praise 1.6 s and Next 3.9 s on.
    Step* s = start(1);
    const int n = static_cast<int>(s->conveyorPieces.size());
    int placedAt, dialogAt, nextAt;
    int lastTag = -1;
    // The watches refer to this function's variables and must not run after it has returned. At
    // the moment the count reaches n, draggedPiece still points to the piece just placed, and its
    // tag tells where in the row it stood.
    watchMoment(placedAt, [s, n, &lastTag] {
        if (s->placedCount == n)
            lastTag = s->draggedPiece->getTag();
        return s->placedCount == n;
    });
    watchMoment(dialogAt, [] { return ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT; });
    watchMoment(nextAt, [s] { return s->btnNext->getScaleX() > 0; });
    assemble(s);
    ASSERT_TRUE(until([&] { return nextAt >= 0; }, 8));
    ASSERT_GE(placedAt, 0);
    // Pieces placed earlier count too, as they keep their position in the row. With eight pieces
    // and a last tag of 5 the shift is 0.6 s, so the praise is due after 2.2 s, or 132 frames at
    // 60 a second, and Next after 4.5 s, or 270 frames.
    const double shift = 0.3 * (n - 1 - lastTag);
    EXPECT_NEAR(dialogAt - placedAt, (shift + 1.6) * 60, 1.0);
    EXPECT_NEAR(nextAt - placedAt, (shift + 3.9) * 60, 1.0);
    forgetMoments();
}

} // namespace
