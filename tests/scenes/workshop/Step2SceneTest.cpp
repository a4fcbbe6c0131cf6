// Workshop step 2 (drawing the circuit), run headless on the generated content.
#include <algorithm>
#include <map>

#include "Classes/workshop/TKB0700_SceneStep2Sirkuit.h"
#include "engine/events/KeyCode.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "scenes/workshop/SceneFixture.h"

using namespace scenetest;
using eng::TouchPhase;
using eng::Vec2;
using Step = TKB0700_SceneStep2Sirkuit;

namespace {

// Turns the line data of a running step into finger paths, replays them as touches, and lets each
// test read the step's state afterwards. The tests start a step with start(), take dot and
// checkpoint positions from its sprites, feed them to stroke() or drawLine(), then check the
// lines, trail, spark and sounds. Positions are read from the live sprites, so they hold for the
// moment of the call and not for a board that is still dropping. Tests that go through several
// boards or cases call restart() between them.
class Step2Test : public BoardStepTest<Step> {
protected:
    // Builds the step on a board; with `open` waits for the 1 s board drop to end.
    Step* start(int board, bool open = true) { return startOn(board, open, 1.1f); }

    static Vec2 dot(Step* s, size_t line, size_t i) { return world(s->lines[line].dotSprites[i]); }
    static std::vector<Vec2> checkpoints(Step* s, size_t line) {
        std::vector<Vec2> out;
        for (eng::Sprite* cp : s->lines[line].checkpointSprites)
            out.push_back(world(cp));
        return out;
    }
    // A passed checkpoint is recognised by its scale being exactly 0, so the count goes back down
    // when a discarded stroke restores the sprites.
    static int passed(Step* s, size_t line) {
        int n = 0;
        for (eng::Sprite* cp : s->lines[line].checkpointSprites)
            n += cp->getScale() == 0;
        return n;
    }
    // The lit state is read from the name of the dot's current image, since the sprite stays the
    // same and swaps its picture.
    static bool dotLit(eng::Sprite* dot) { return dot->getFileName().find("PucukKomponen1.png") != std::string::npos; }

    // Finger down at the first point, moved in steps of about 4 units through the others (a frame
    // every few steps), lifted at the last unless `lift` is false.
    void stroke(const std::vector<Vec2>& pts, bool lift = true, int id = 1) {
        // `pts` must hold at least one point. With one point alone the finger goes down and up
        // without a move.
        touch(TouchPhase::BEGAN, pts.front(), id);
        frames(1);
        int n = 0;
        for (size_t i = 1; i < pts.size(); ++i) {
            const Vec2 d = pts[i] - pts[i - 1];
            // A 30-unit segment gives 7 steps of about 4.3 units. The minimum of 1 matters for a
            // point that repeats the one before it: its length is 0, yet it still sends one move,
            // which a doubled checkpoint needs.
            const int steps = std::max(1, static_cast<int>(d.length() / 4));
            for (int k = 1; k <= steps; ++k) {
                // Each position is computed from the start of the segment rather than added up, so
                // the last step lands on the target point.
                touch(TouchPhase::MOVED, pts[i - 1] + d * (static_cast<float>(k) / steps), id);
                // `n` runs on across segments, so a frame follows every fourth move of the whole
                // stroke, even when the segments are short.
                if (++n % 4 == 0)
                    frames(1);
            }
        }
        // Without the lift the finger stays down, and the caller has to go on with the same id.
        if (lift) {
            touch(TouchPhase::ENDED, pts.back(), id);
            frames(1);
        }
    }
    // Draws a line from one of its dots along its checkpoints (in reverse from the last dot).
    void drawLine(Step* s, size_t line, bool fromLastDot = false) {
        std::vector<Vec2> path = checkpoints(s, line);
        if (fromLastDot)
            std::reverse(path.begin(), path.end());
        // The dot goes in after the reversal, so it is the first point either way: dot 0 then
        // checkpoints 0, 1, 2, or the last dot then 2, 1, 0.
        path.insert(path.begin(), dot(s, line, fromLastDot ? s->lines[line].dotSprites.size() - 1 : 0));
        stroke(path);
    }
};

TEST_F(Step2Test, BoardChoiceIsEvenAndKeptForTheSolderingStep) {
    std::map<int, int> count;
    // Fixed seeds make the counts repeatable. An even choice gives about 1000 per board with a
    // standard deviation near 26, so the margin of 120 tolerates chance but not a bias.
    for (uint32_t seed = 0; seed < 3000; ++seed) {
        std::mt19937 rng(seed);
        ++count[Step::chooseBoard(rng)];
    }
    // The map holds just the boards that came up, so a board that is never chosen shows here as a
    // missing key.
    ASSERT_EQ(count.size(), 3u);
    for (auto& [board, n] : count) {
        EXPECT_GT(n, 1000 - 120) << board;
        EXPECT_LT(n, 1000 + 120) << board;
    }
    const size_t lineCounts[3] = {10, 11, 11};
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        // Reset to a value that is no board, so a number left by an earlier round can't pass the
        // check below.
        CustomVar::ID_SOLDER = -1;
        Step* s = start(b, false);
        EXPECT_EQ(CustomVar::ID_SOLDER, b);
        ASSERT_EQ(s->lines.size(), lineCounts[b]);
        for (size_t k = 0; k < s->lines.size(); ++k) {
            // The name counts boards from 1 while the tag counts lines from 0: line C of board 0
            // is "ConnectLine1" with tag 2.
            EXPECT_EQ(s->lines[k].lineImage->getName(), "ConnectLine" + std::to_string(b + 1));
            EXPECT_EQ(s->lines[k].lineImage->getTag(), static_cast<int>(k));
        }
        restart();
    }
    // Board 1, line I: its last checkpoint stands twice.
    const auto table = Step::boardTable();
    const auto& i = table[1][8];
    ASSERT_EQ(i.checkpoints.size(), 3u);
    // The repeat in the table is intended. It makes the line need one more move at its end, which
    // a later test checks.
    EXPECT_EQ(i.checkpoints[1], i.checkpoints[2]);
}

TEST_F(Step2Test, LineImagesLineUpWithTheirCheckpoints) {
    // Every checkpoint and dot lies on an opaque pixel of both the unlit and the lit trace.
    for (int b = 0; b < 3; ++b) {
        Step* s = start(b, false);
        const auto table = Step::boardTable();
        const auto& data = table[static_cast<size_t>(b)];
        for (size_t k = 0; k < data.size(); ++k) {
            for (const char* state : {"0.png", "1.png"}) {
                const std::string file = "gfx/TKB0700_SceneStep2Sirkuit/ConnectLine" + std::to_string(b + 1) +
                                         std::string(1, static_cast<char>('A' + k)) + state;
                SCOPED_TRACE(file);
                eng::Sprite* img = eng::Sprite::create(ZeltoRes::respath + file);
                ASSERT_NE(img, nullptr);
                eng::Texture2D* tex = img->getTexture();
                ASSERT_NE(tex, nullptr);
                const eng::Size size = img->getContentSize();
                std::vector<Vec2> pts = data[k].checkpoints;
                pts.insert(pts.end(), data[k].dots.begin(), data[k].dots.end());
                for (const Vec2& p : pts) {
                    // The table position is the image's centre, so half the size is added to
                    // measure from its lower left corner. In a 100 by 40 image, a point 10 right
                    // and 5 above the centre becomes (60, 25).
                    const Vec2 local = p - data[k].position + Vec2(size.width / 2, size.height / 2);
                    const int px = static_cast<int>(local.x * tex->getPixelsWide() / size.width);
                    // Pixel rows count from the top while scene y grows upwards, hence the flip.
                    // With height 40 stored as 80 rows, local y 25 falls in row (40 - 25) * 80 /
                    // 40 = 30.
                    const int py = static_cast<int>((size.height - local.y) * tex->getPixelsHigh() / size.height);
                    // This has to stop the test on failure, because the coordinates index the
                    // pixel array right below.
                    ASSERT_TRUE(px >= 0 && py >= 0 && px < tex->getPixelsWide() && py < tex->getPixelsHigh())
                        << p.x << "," << p.y;
                    // Four bytes per pixel with alpha last: in a texture 10 wide, pixel (2, 1) has
                    // its alpha at (10 + 2) * 4 + 3 = 51.
                    const size_t at = (static_cast<size_t>(py) * tex->getPixelsWide() + px) * 4 + 3;
                    EXPECT_GT(tex->getPixels()[at], 128) << p.x << "," << p.y;
                }
            }
        }
        // The line images stand at their table positions once the board has dropped in.
        seconds(1.1f);
        for (size_t k = 0; k < data.size(); ++k) {
            // The table leaves out the horizontal offset `rx`, so it is added to x and not to y.
            EXPECT_NEAR(s->lines[k].lineImage->getPositionX(), data[k].position.x + s->rx, 0.01);
            EXPECT_NEAR(s->lines[k].lineImage->getPositionY(), data[k].position.y, 0.01);
            EXPECT_NEAR(dot(s, k, 0).y, data[k].dots[0].y, 0.01);
        }
        restart();
    }
}

TEST_F(Step2Test, TouchesDuringTheBoardDropAreRefusedAndTheHintFollowsALine) {
    Step* s = start(0, false);
    seconds(0.5f);
    // Half a second into the drop the step must still be frozen, or the refusal below would prove
    // nothing.
    ASSERT_TRUE(s->frozen);
    touch(TouchPhase::BEGAN, dot(s, 0, 0), 1);
    // -1 stands for no finger being followed.
    EXPECT_EQ(s->activeTouchId, -1);
    EXPECT_FALSE(s->drawing);
    touch(TouchPhase::ENDED, dot(s, 0, 0), 1);
    seconds(0.7f);
    ASSERT_FALSE(s->frozen);
    EXPECT_TRUE(contains(started(), "sfx/voices_en/quest_bermain2.ogg"));
    ASSERT_TRUE(s->hintFinger->isVisible());
    // The test doesn't assume which line is hinted. It reads the index and takes the expected end
    // point from that line.
    const int hinted = std::get<long long>(member("hintLine"));
    ASSERT_GE(hinted, 0);
    // After the spline the finger rests at the path's end, half its height below the trace.
    seconds(0.4f + 1.0f);
    const auto cps = checkpoints(s, static_cast<size_t>(hinted));
    // The finger's centre is compared, so for a picture 60 high and a trace at y 300 it should
    // rest at y 270.
    const float below = s->hintFinger->getBoundingBox().size.height / 2;
    EXPECT_NEAR(s->hintFinger->getPositionX(), cps.back().x, 0.5);
    EXPECT_NEAR(s->hintFinger->getPositionY(), cps.back().y - below, 0.5);
    // The refused touch blocked nothing: a stroke works, and the first touch ends the hint.
    drawLine(s, 0);
    EXPECT_TRUE(s->lines[0].done);
    EXPECT_FALSE(s->hintFinger->isVisible());
    // The wait would catch a hint that starts again some time after the first touch.
    seconds(3);
    EXPECT_FALSE(s->hintFinger->isVisible());
}

TEST_F(Step2Test, ALineIsDrawnFromEitherEndAndLightsUp) {
    struct Case {
        int board;
        size_t line;
        bool fromLastDot;
    };
    // The cases cover both ends of one line, the last line of boards 0 and 1, and at least one
    // line on each board.
    for (const Case& c : {Case{0, 0, false}, Case{0, 0, true}, Case{0, 9, true}, Case{2, 4, true}, Case{1, 10, false}}) {
        SCOPED_TRACE(std::to_string(c.board) + "/" + std::to_string(c.line) + (c.fromLastDot ? " reversed" : ""));
        Step* s = start(c.board);
        // The result is dropped so that the solder sound checked below has to come from the touch
        // itself.
        started();
        touch(TouchPhase::BEGAN, dot(s, c.line, c.fromLastDot ? s->lines[c.line].dotSprites.size() - 1 : 0));
        frames(1);
        EXPECT_TRUE(s->drawing);
        EXPECT_EQ(s->currentLine, static_cast<int>(c.line));
        EXPECT_TRUE(s->solderSpark->isVisible());
        EXPECT_TRUE(contains(started(), "sfx/solder.ogg"));
        // Putting the finger down leaves the first trail dot before any move.
        EXPECT_EQ(s->trail->getDotCount(), 1u);
        // The cancel has to release the finger, even away from the line. Otherwise the new touch
        // in drawLine() would be refused as a second one.
        touch(TouchPhase::CANCELLED, Vec2(5, 5));
        frames(1);

        drawLine(s, c.line, c.fromLastDot);
        EXPECT_TRUE(s->lines[c.line].done);
        const std::string lit = "ConnectLine" + std::to_string(c.board + 1) +
                                std::string(1, static_cast<char>('A' + c.line)) + "1.png";
        EXPECT_NE(s->lines[c.line].lineImage->getFileName().find(lit), std::string::npos);
        for (eng::Sprite* d : s->lines[c.line].dotSprites)
            EXPECT_TRUE(dotLit(d));
        EXPECT_FALSE(s->solderSpark->isVisible());
        EXPECT_EQ(s->trail->getVertexCount(), 0u);
        // One line is done and the others are not, so the board must neither finish nor freeze.
        EXPECT_FALSE(s->finished);
        EXPECT_FALSE(s->frozen);
        // A finished line's dots start nothing.
        touch(TouchPhase::BEGAN, dot(s, c.line, 0));
        EXPECT_FALSE(s->drawing);
        touch(TouchPhase::ENDED, dot(s, c.line, 0));
        restart();
    }
}

TEST_F(Step2Test, LiftingEarlyDiscardsTheStrokeAndMovingOffTheTracePassesNothing) {
    Step* s = start(0);
    const auto cps = checkpoints(s, 9); // line J, seven checkpoints
    // Half the line, then off the trace into the board's middle: the trail goes on.
    stroke({dot(s, 9, 0), cps[1], cps[2], cps[3]}, false);
    // The stroke ends at index 3, so checkpoints 0 to 3 count. Number 0 is not one of its points
    // and is passed on the way.
    EXPECT_EQ(passed(s, 9), 4);
    const size_t dotsBefore = s->trail->getDotCount();
    const Vec2 away(cps[3].x - 200, cps[3].y + 60);
    touch(TouchPhase::MOVED, away);
    frames(1);
    EXPECT_EQ(passed(s, 9), 4);
    // The jump is about 209 units long but adds a single dot: the trail grows per move, not per
    // distance.
    EXPECT_EQ(s->trail->getDotCount(), dotsBefore + 1);
    // The spark stays at the finger even where there is no trace.
    EXPECT_EQ(centre(s->solderSpark), away);
    // Lifted before the end: every checkpoint is given back and the dots are white again.
    touch(TouchPhase::ENDED, away);
    frames(1);
    // A stroke counts whole or not at all: the four passed checkpoints don't carry over to the
    // next try.
    EXPECT_EQ(passed(s, 9), 0);
    EXPECT_FALSE(s->lines[9].done);
    EXPECT_FALSE(s->drawing);
    EXPECT_EQ(s->currentLine, -1);
    EXPECT_EQ(s->activeTouchId, -1);
    EXPECT_EQ(s->trail->getVertexCount(), 0u);
    EXPECT_FALSE(s->solderSpark->isVisible());
    for (eng::Sprite* d : s->lines[9].dotSprites)
        EXPECT_FALSE(dotLit(d));
    // Checkpoints are passed in any order: the far end first, then the rest.
    stroke({dot(s, 9, 0), cps[6], cps[5], cps[4], cps[3], cps[2], cps[1]});
    EXPECT_TRUE(s->lines[9].done);
}

TEST_F(Step2Test, TheDoubledCheckpointNeedsTwoMovesAtTheSamePlace) {
    Step* s = start(1);
    const size_t lineI = 8;
    const auto cps = checkpoints(s, lineI);
    // Up to 30 units short of the far end: only the first checkpoint is behind the finger.
    stroke({dot(s, lineI, 0), cps[1] - Vec2(30, 0)}, false);
    EXPECT_EQ(passed(s, lineI), 1);
    // Checkpoints 1 and 2 share this place, but one move passes just one of them, so the count
    // goes from 1 to 2 and the line stays open. No frame runs in between: passing is settled while
    // the touch is handled.
    touch(TouchPhase::MOVED, cps[1]);
    EXPECT_EQ(passed(s, lineI), 2);
    EXPECT_FALSE(s->lines[lineI].done);
    touch(TouchPhase::MOVED, cps[1]);
    // The line is done at its last checkpoint, before the finger lifts. Lifting afterwards must
    // not take it back.
    EXPECT_TRUE(s->lines[lineI].done);
    touch(TouchPhase::ENDED, cps[1]);
    frames(1);
    EXPECT_TRUE(s->lines[lineI].done);
}

TEST_F(Step2Test, OneTouchLightsEveryUnfinishedLineUnderTheFinger) {
    Step* s = start(1);
    const size_t lineE = 4, lineF = 5;
    // Between the dots of lines E and F, close enough to both.
    const Vec2 between = (dot(s, lineE, 1) + dot(s, lineF, 0)) * 0.5f;
    touch(TouchPhase::BEGAN, between);
    frames(1);
    EXPECT_TRUE(dotLit(s->lines[lineE].dotSprites[1]));
    EXPECT_TRUE(dotLit(s->lines[lineF].dotSprites[0]));
    // Lighting goes by dot, not by line: E's other dot is out of reach and stays white.
    EXPECT_FALSE(dotLit(s->lines[lineE].dotSprites[0]));
    EXPECT_EQ(s->currentLine, static_cast<int>(lineF)); // the last of them is drawn
    std::vector<Vec2> path = checkpoints(s, lineF);
    // The moves jump from checkpoint to checkpoint. Landing on each is enough, with no points
    // needed between them.
    for (const Vec2& p : path)
        touch(TouchPhase::MOVED, p);
    EXPECT_TRUE(s->lines[lineF].done);
    touch(TouchPhase::ENDED, path.back());
    frames(1);
    // Line E was only lit by the touch, not drawn: its dot is white again.
    EXPECT_FALSE(s->lines[lineE].done);
    EXPECT_FALSE(dotLit(s->lines[lineE].dotSprites[1]));
    // With F done, the same place now starts line E.
    touch(TouchPhase::BEGAN, between);
    // A finished line no longer takes part in the choice, so F can't win over E here a second
    // time.
    EXPECT_EQ(s->currentLine, static_cast<int>(lineE));
    touch(TouchPhase::ENDED, between);
}

TEST_F(Step2Test, TheSparkComesFromTheFingerNotFromWhereItWaited) {
    // Hidden, the spark rests at the board's centre giving off particles; a stroke shows it under
    // the finger with none of those. Its emitter is the soldering step's: only the opacity varies.
    Step* s = start(0);
    auto* sparks = dynamic_cast<eng::ParticleSystem*>(s->solderSpark->getChildByName("sparks"));
    ASSERT_NE(sparks, nullptr);
    const eng::Color4F none(0, 0, 0, 1);
    for (const eng::Color4F& var : {sparks->getStartColorVar(), sparks->getEndColorVar()}) {
        EXPECT_EQ(var.r, none.r);
        EXPECT_EQ(var.g, none.g);
        EXPECT_EQ(var.b, none.b);
        EXPECT_EQ(var.a, none.a);
    }
    EXPECT_EQ(sparks->getTotalParticles(), 12);
    for (size_t line : {size_t(0), size_t(4)}) {
        seconds(1.0f);
        const Vec2 at = dot(s, line, 0);
        touch(TouchPhase::BEGAN, at);
        ASSERT_TRUE(s->solderSpark->isVisible());
        const Vec2 spark = centre(s->solderSpark);
        EXPECT_LT((spark - at).length(), 1.0f);
        // A particle every 1/12 s, each living a random while: over 40 frames some are seen.
        int seen = 0;
        for (int f = 0; f < 40; ++f) {
            frames(1);
            for (const auto& p : sparks->particles()) {
                ++seen;
                EXPECT_LT((p.origin - spark).length(), 2.0f) << "a particle from (" << p.origin.x << ", " << p.origin.y << ")";
            }
        }
        EXPECT_GT(seen, 0);
        touch(TouchPhase::ENDED, at);
        frames(1);
    }
}

TEST_F(Step2Test, ASecondFingerIsRefusedWhileDrawing) {
    Step* s = start(2);
    stroke({dot(s, 0, 0), checkpoints(s, 0)[1]}, false, 1);
    ASSERT_EQ(s->currentLine, 0);
    // Kept to show that the second finger's move adds nothing to the first finger's trail.
    const size_t trailDots = s->trail->getDotCount();
    touch(TouchPhase::BEGAN, dot(s, 10, 0), 2);
    EXPECT_EQ(s->activeTouchId, 1);
    EXPECT_EQ(s->currentLine, 0);
    EXPECT_FALSE(dotLit(s->lines[10].dotSprites[0]));
    touch(TouchPhase::MOVED, checkpoints(s, 10)[1], 2);
    EXPECT_EQ(s->trail->getDotCount(), trailDots);
    touch(TouchPhase::ENDED, checkpoints(s, 10)[1], 2);
    // Lifting the refused finger must not end the stroke, so the end of a touch has to be matched
    // by id too.
    EXPECT_TRUE(s->drawing);
    EXPECT_EQ(s->activeTouchId, 1);
    // The first finger goes on and finishes its line.
    for (const Vec2& p : checkpoints(s, 0))
        touch(TouchPhase::MOVED, p, 1);
    touch(TouchPhase::ENDED, checkpoints(s, 0).back(), 1);
    EXPECT_TRUE(s->lines[0].done);
    EXPECT_FALSE(s->lines[10].done);
}

TEST_F(Step2Test, EveryLineMustBeLitThenThePraiseAndNextLeadToStepThree) {
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        ZeltoAudio::playGameTheme(); // started by step 1; this step keeps it playing
        Step* s = start(b);
        // Before the board is finished, a tap on the next button must not leave the scene.
        tap(s->btnNext);
        EXPECT_EQ(runningClass(), "TKB0700_SceneStep2Sirkuit");
        const float captionX = s->captionPanel->getPositionX();
        // Every line but one: the board is not finished, whatever line was drawn last.
        for (size_t k = 1; k < s->lines.size(); ++k) {
            drawLine(s, k, k % 2 == 1);
            ASSERT_TRUE(s->lines[k].done) << k;
            EXPECT_FALSE(s->finished);
        }
        started();
        drawLine(s, 0);
        EXPECT_TRUE(s->finished);
        EXPECT_TRUE(s->frozen);
        EXPECT_TRUE(contains(started(), "sfx/cring.ogg"));
        // A new finger id is used, so the refusal comes from the freeze and not from a finger
        // already being followed.
        touch(TouchPhase::BEGAN, Vec2(5, 5), 3);
        EXPECT_EQ(s->activeTouchId, -1);
        touch(TouchPhase::ENDED, Vec2(5, 5), 3);
        ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT; }, 2));
        ASSERT_TRUE(until([s] { return !s->frozen; }, 3));
        // The freeze ends again, but the board stays finished.
        EXPECT_TRUE(s->finished);
        seconds(0.6f);
        EXPECT_NEAR(s->btnNext->getRotation(), 180, 0.01);
        EXPECT_GT(s->btnNext->getScaleX(), 0.5f);
        // An unchanged x together with a top edge below 0 means the caption went straight down and
        // fully out of view.
        EXPECT_NEAR(s->captionPanel->getPositionX(), captionX, 0.01);
        EXPECT_LT(s->captionPanel->getBoundingBox().maxY(), 0);
        // No tap is sent to the dialog: it has to close by itself.
        ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_NONE; }, 2));
        frames(40);
        tap(s->btnNext);
        // Target 1 leads on to the next step, while the menu button and the back key set 0.
        EXPECT_EQ(s->nextTarget, 1);
        ASSERT_TRUE(until([] { return runningClass() != "TKB0700_SceneStep2Sirkuit"; }, 2));
        EXPECT_EQ(runningClass(), "TKB0700_SceneStep3Komponen");
        EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
        // The board drawn here must survive the scene change.
        EXPECT_EQ(CustomVar::ID_SOLDER, b);
        restart();
    }
}

TEST_F(Step2Test, MenuButtonAndBackKeyLeaveAtAnyTime) {
    for (bool backKey : {false, true}) {
        // Leaving is tried in both states: during the board drop, and in the middle of a stroke
        // with the finger still down.
        for (bool whileFrozen : {false, true}) {
            SCOPED_TRACE(std::to_string(backKey) + std::to_string(whileFrozen));
            ZeltoAudio::playGameTheme();
            Step* s = start(0, !whileFrozen);
            if (whileFrozen)
                seconds(0.3f);
            else
                stroke({dot(s, 0, 0), checkpoints(s, 0)[1]}, false);
            if (backKey) {
                eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
                eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
            } else {
                tap(s->btnMenu);
            }
            // The target is set at once, while the scene change itself may take up to 2 seconds.
            EXPECT_EQ(s->nextTarget, 0);
            // Going to the menu stops the theme, unlike going on to step three, where it plays on.
            EXPECT_FALSE(ZeltoAudio::isBackgroundMusicPlaying());
            ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneMenu"; }, 2));
            restart();
        }
    }
}

TEST_F(Step2Test, DeveloperMarkersAreAddedLoggedAndRemovedButNotUnderADialog) {
    Step* s = start(0);
    // Sends press and release together, so each call is one complete keystroke.
    auto key = [](eng::KeyCode k) {
        eng::EventDispatcher::instance().dispatchKey(k, true);
        eng::EventDispatcher::instance().dispatchKey(k, false);
    };
    key(eng::KeyCode::KEY_SPACE);
    key(eng::KeyCode::KEY_SPACE);
    ASSERT_EQ(s->markers.size(), 2u);
    EXPECT_EQ(centre(s->markers[1]), Vec2(512 + s->rx, 384));
    EXPECT_EQ(s->markers[1]->getLocalZOrder(), 99);
    key(eng::KeyCode::KEY_ENTER);
    EXPECT_EQ(countLines("ZELTOLOG | ID: "), 2);
    // The text up to ", X: " ties the match to exactly id 1, so an id such as 10 would not count.
    // Ids start at 0, so this is the second marker.
    EXPECT_EQ(countLines("ZELTOLOG | ID: 1, X: "), 1);
    key(eng::KeyCode::KEY_BACKSPACE);
    // One backspace clears both markers, and the next check makes sure none is left in the scene
    // either.
    EXPECT_TRUE(s->markers.empty());
    EXPECT_EQ(find("marker"), nullptr);

    ZeltoGUI::showDialog(s, DLG_MINI_RESULT, true, false);
    frames(1);
    key(eng::KeyCode::KEY_SPACE);
    key(eng::KeyCode::KEY_ENTER);
    EXPECT_TRUE(s->markers.empty());
    // The log still holds the two lines from before, so an unchanged count means the enter key
    // wrote nothing under the dialog.
    EXPECT_EQ(countLines("ZELTOLOG | ID: "), 2);
    EXPECT_EQ(runningClass(), "TKB0700_SceneStep2Sirkuit");
}

} // namespace

namespace {

TEST_F(Step2Test, PraiseAndNextComeAtTheirTimesAfterTheLastLine) {
    // The board is finished on the move that passes the last checkpoint; the praise 1.6 s and
    // Next 3.9 s later, when the caption plate starts to leave.
    Step* s = start(2);
    int finishedAt, dialogAt, nextAt, leaveAt;
    const float plateY = s->captionPanel->getPositionY();
    watchMoment(finishedAt, [s] { return s->finished; });
    watchMoment(dialogAt, [] { return ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT; });
    watchMoment(nextAt, [s] { return s->btnNext->getScaleX() > 0; });
    // Eased back-in, the plate first lifts a little before it goes down.
    watchMoment(leaveAt, [s, plateY] { return std::fabs(s->captionPanel->getPositionY() - plateY) > 0.01f; });
    for (size_t k = 0; k < s->lines.size(); ++k)
        drawLine(s, k);
    ASSERT_TRUE(until([&] { return nextAt >= 0 && leaveAt >= 0; }, 6));
    ASSERT_GE(finishedAt, 0);
    EXPECT_NEAR(dialogAt - finishedAt, 1.6 * 60, 1.0);
    EXPECT_NEAR(nextAt - finishedAt, 3.9 * 60, 1.0);
    EXPECT_NEAR(leaveAt - finishedAt, 3.9 * 60, 1.0);
    // 0.5 s on it rests 20 below the bottom edge.
    seconds(0.6f);
    EXPECT_NEAR(s->captionPanel->getPositionY(), -20 - s->captionPanel->getBoundingBox().size.height / 2, 0.01);
    forgetMoments();
}

} // namespace
