// The layout and timing rules of the later workshop steps, with every expectation worked out here
// from the rule itself (the design positions, rx from the screen's shape, the seconds of each
// animation), never from the scenes' own helpers: a changed number in a scene fails here.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>

#include "Classes/workshop/TKB0700_SceneMenu.h"
#include "Classes/workshop/TKB0700_SceneStep1Rakit.h"
#include "Classes/workshop/TKB0700_SceneStep2Sirkuit.h"
#include "Classes/workshop/TKB0700_SceneStep3Komponen.h"
#include "Classes/workshop/TKB0700_SceneStep4Solder.h"
#include "Classes/workshop/TKB0700_SceneStep5Chip.h"
#include "Classes/workshop/TKB0700_SceneStep6Baterai.h"
#include "Classes/workshop/TKB0700_SceneStep7Bermain.h"
#include "engine/scene/ConveyorBelt.h"
#include "skeleton/node/SkeletonAnimation.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "scenes/workshop/SceneFixture.h"

using namespace scenetest;
using eng::TouchPhase;
using eng::Vec2;

namespace {

struct Shape {
    const char* name;
    eng::Size pixels;
};
const Shape kShapes[] = {{"4:3", kScreen4x3}, {"16:9", kScreen16x9}, {"19.5:9", {2340, 1080}}};
// The first three steps and the menu are checked at the fixture's three shapes.
const Shape kEarlyShapes[] = {{"4:3", kScreen4x3}, {"16:9", kScreen16x9}, {"wide", kScreenWide}};

// The visible width is the screen's shape at a height of 768, at most 1664; the 1024-wide
// reference area stands in its middle.
float visibleWidth(const eng::Size& pixels) { return std::min(1664.0f, 768.0f * pixels.width / pixels.height); }
float rxFor(const eng::Size& pixels) { return (visibleWidth(pixels) - 1024.0f) / 2; }

// The battery places of the six holders, from the step's table: image number and position.
struct Place {
    int kind;
    float x, y;
};
const std::vector<std::vector<Place>> kHolders = {
    {{1, 297, 395}, {4, 507, 395}, {4, 652, 395}},
    {{4, 239, 395}, {1, 445, 395}, {5, 653, 395}},
    {{4, 229, 395}, {5, 383, 395}, {1, 595, 395}},
    {{5, 511, 395}, {4, 383, 395}, {5, 255, 395}, {4, 640, 395}},
    {{1, 311, 395}, {2, 583, 395}},
    {{1, 273, 390}, {6, 583, 463}, {6, 583, 317}},
};

uint32_t seedForLayout(int layout) {
    for (uint32_t s = 0;; ++s) {
        std::mt19937 rng(s);
        if (TKB0700_SceneStep6Baterai::drawNumber(0, 5, rng) == layout)
            return s;
    }
}

class RulesTest : public SceneTest {
protected:
    void TearDown() override {
        TKB0700_SceneStep5Chip::drawForTests = nullptr;
        WorkshopStep::seedForTests.reset();
        SceneTest::TearDown();
    }
    static Vec2 at(const eng::Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); }
    static void expectAt(const eng::Node* n, const Vec2& want, const std::string& what) {
        ASSERT_NE(n, nullptr) << what;
        const Vec2 got = at(n);
        EXPECT_NEAR(got.x, want.x, 0.01) << what;
        EXPECT_NEAR(got.y, want.y, 0.01) << what;
    }
    // The two buttons every step shares: menu at (61, 713), next at (970 + 2·rx, 713).
    static void expectButtons(WorkshopStep* s, float rx) {
        expectAt(s->btnMenu, Vec2(61, 713), "menu button");
        expectAt(s->btnNext, Vec2(970 + 2 * rx, 713), "next button");
    }
    void next(const eng::Size& pixels) {
        eng::Director::reset();
        ZeltoGUI::shouldShowTransition = false;
        setScreen(pixels);
    }
};

TEST_F(RulesTest, PositionsFollowTheLayoutRulesAtEveryScreenShape) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const float rx = rxFor(shape.pixels);
        next(shape.pixels);
        EXPECT_NEAR(GlobalVar::relativeSize.x, rx, 0.01);

        // Step 4: the board at (512 + rx, 425) once dropped; the tray overlaps the caption
        // plate's right edge by 8 and the pair is centred at (512 + rx, 100); the iron rests at
        // the plate + (W/2 + w/2 - 8 + 40, 10).
        CustomVar::ID_SOLDER = 1;
        run(TKB0700_SceneStep4Solder::scene());
        auto* s4 = layer<TKB0700_SceneStep4Solder>();
        seconds(1.1f);
        const float plateW = s4->captionPanel->getBoundingBox().size.width;
        const float trayW = s4->toolTray->getBoundingBox().size.width;
        expectAt(s4->pcbBoard, Vec2(512 + rx, 425), "step 4 board");
        expectAt(s4->captionPanel, Vec2(512 + rx - trayW / 2, 100), "step 4 caption plate");
        expectAt(s4->tool, Vec2(512 + rx - trayW / 2 + plateW / 2 + trayW / 2 - 8 + 40, 110), "step 4 iron");
        EXPECT_NEAR(at(s4->toolTray).x - at(s4->captionPanel).x, plateW / 2 + trayW / 2 - 8, 0.01) << "tray";
        expectButtons(s4, rx);

        // Step 5: the socket at (512 + rx, 454), the lamps 72 apart from (368 + rx, 262), the
        // belt's frame standing on the bottom edge at 512 + rx.
        next(shape.pixels);
        TKB0700_SceneStep5Chip::drawForTests = [] { return 3; };
        run(TKB0700_SceneStep5Chip::scene());
        auto* s5 = layer<TKB0700_SceneStep5Chip>();
        seconds(0.5f);
        expectAt(s5->chipSocket, Vec2(512 + rx, 454), "step 5 socket");
        ASSERT_EQ(s5->lamps.size(), 5u);
        for (int i = 0; i < 5; ++i)
            expectAt(s5->lamps[static_cast<size_t>(i)], Vec2(368 + rx + 72.0f * i, 262), "lamp " + std::to_string(i));
        expectAt(s5->beltFrame, Vec2(512 + rx, s5->beltFrame->getBoundingBox().size.height / 2), "step 5 belt frame");
        expectButtons(s5, rx);

        // Step 6: the holder at (446 + rx, 382), the indicator and its bar at (985 + rx, 374),
        // each place at its table position + (rx, 0).
        for (int layout : {0, 3, 5}) {
            next(shape.pixels);
            WorkshopStep::seedForTests = seedForLayout(layout);
            run(TKB0700_SceneStep6Baterai::scene());
            auto* s6 = layer<TKB0700_SceneStep6Baterai>();
            seconds(0.6f);
            ASSERT_EQ(s6->layoutIndex, layout);
            expectAt(s6->batteryHolder, Vec2(446 + rx, 382), "step 6 holder");
            expectAt(find("indicatorPanel"), Vec2(985 + rx, 374), "step 6 indicator");
            expectAt(s6->chargeBar, Vec2(985 + rx, 374), "step 6 charge bar");
            const auto& places = kHolders[static_cast<size_t>(layout)];
            ASSERT_EQ(s6->slots.size(), places.size());
            for (size_t i = 0; i < places.size(); ++i) {
                expectAt(s6->slots[i], Vec2(places[i].x + rx, places[i].y), "place " + std::to_string(i));
                EXPECT_EQ(s6->slots[i]->getName(), "Battery" + std::to_string(places[i].kind) + ".png");
            }
            expectButtons(s6, rx);
        }

        // Step 7: the indicator at (985 + 2·rx, 374), the robot at (512 + rx, 384); the piano
        // does not follow rx: key k at (65, 585 - 75·(k - 1) + 2), its lamp at (185, 585 - 75·(k - 1)).
        next(shape.pixels);
        CustomVar::ID_ROBOT = 4;
        run(TKB0700_SceneStep7Bermain::scene());
        auto* s7 = layer<TKB0700_SceneStep7Bermain>();
        seconds(0.2f);
        expectAt(find("indicatorPanel"), Vec2(985 + 2 * rx, 374), "step 7 indicator");
        expectAt(s7->chargeBar, Vec2(985 + 2 * rx, 374), "step 7 charge bar");
        expectAt(s7->robot, Vec2(512 + rx, 384), "step 7 robot");
        eng::Node* piano = find("pianoPanel");
        ASSERT_NE(piano, nullptr);
        expectAt(piano, Vec2(piano->getBoundingBox().size.width / 2 - 35, 324), "piano");
        ASSERT_EQ(s7->pianoKeys.size(), 8u);
        for (int k = 1; k <= 8; ++k) {
            const float y = 585.0f - 75.0f * static_cast<float>(k - 1);
            expectAt(s7->pianoKeys[static_cast<size_t>(k - 1)].button, Vec2(65, y + 2), "key " + std::to_string(k));
            expectAt(s7->pianoKeys[static_cast<size_t>(k - 1)].lamp, Vec2(185, y), "key lamp " + std::to_string(k));
        }
        expectButtons(s7, rx);
    }
}

TEST_F(RulesTest, EarlyStepsAndTheMenuFollowTheLayoutRulesAtEveryScreenShape) {
    // The first line of each circuit board (step 2): its image and its start dots.
    struct Line {
        Vec2 image;
        std::vector<Vec2> dots;
    };
    const Line kFirstLines[] = {{{227, 535}, {{227, 595}, {227, 472}}},
                                {{224, 384}, {{222, 462}, {222, 305}}},
                                {{272, 378}, {{270, 417}, {270, 340}}}};
    // The first and last component of each step 3 board.
    const std::pair<Vec2, Vec2> kComponents[] = {{{300, 475}, {407, 598}}, {{221, 542}, {746, 310}},
                                                 {{331, 621}, {753, 290}}, {{295, 565}, {565, 256}},
                                                 {{330, 578}, {593, 265}}};
    for (const Shape& shape : kEarlyShapes) {
        SCOPED_TRACE(shape.name);
        const float rx = rxFor(shape.pixels);
        const float visible = visibleWidth(shape.pixels);

        // Menu, before its opening starts: the home view's pieces at their table places.
        next(shape.pixels);
        run(TKB0700_SceneMenu::scene());
        auto* m = layer<TKB0700_SceneMenu>();
        ASSERT_NE(m, nullptr);
        expectAt(m->background, Vec2(rx + 512, 384), "menu background");
        expectAt(m->screenPanel, Vec2(rx + 512, 768), "screen panel");
        expectAt(m->panelMiddle, Vec2(rx + 512, 320), "panel middle");
        expectAt(m->panelLeft, Vec2(rx + 514, 320), "panel left");
        expectAt(m->panelRight, Vec2(rx + 510, 320), "panel right");
        expectAt(m->robotStrip, Vec2(rx + 512, 320), "robot strip");
        expectAt(m->diza, Vec2(rx + 860, 0), "Diza");
        expectAt(m->table, Vec2(rx + 367, 0), "table");
        expectAt(m->showRobot, Vec2(rx + 215, 250), "show robot");
        expectAt(m->panelTitle, Vec2(rx + 512, 615), "panel title");
        expectAt(m->bigScrew, Vec2(rx + 611, 59), "big screw");
        expectAt(m->smallScrew, Vec2(rx + 745, 48), "small screw");
        expectAt(m->screwdriver, Vec2(rx - 100, 89), "screwdriver");
        expectAt(m->screwdriverHolder, Vec2(rx - 100, 25), "screwdriver holder");
        expectAt(m->beam, Vec2(rx + 255, 828), "beam");
        // The title's anchor moved to its bottom edge, its picture still centred on (rx + 512, 610).
        EXPECT_NEAR(m->title->getPositionX(), rx + 512, 0.01);
        EXPECT_NEAR(m->title->getPositionY() + m->title->getBoundingBox().size.height / 2, 610, 0.5);
        ASSERT_EQ(m->stripRobots.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m->stripRobots[static_cast<size_t>(i)]->getPositionX(), -350.0f + 350.0f * i, 0.01);
        const float homeX = visible <= 1024 ? 180 : visible < 1664 ? 60 : -60;
        expectAt(m->btnHome, Vec2(rx + homeX, 553), "home button");
        expectAt(m->btnSetting, Vec2(2 * rx + 954, 693), "settings button");
        expectAt(m->btnPlay, Vec2(rx + 512, 314), "play button");
        expectAt(m->btnNextRobot, Vec2(rx + 642, 220), "next robot");
        expectAt(m->btnPrevRobot, Vec2(rx + 382, 220), "previous robot");

        // Step 1, robots A and E once the conveyor is up: the robot area 65 further left on a
        // screen no wider than the design area; the panel's right edge on the screen's; the
        // pieces in a column from 170 below the panel's top, 20 apart; the caption plate below
        // the bottom edge at 100 - its height.
        const float shift = visible <= 1024 ? -65 : 0;
        const struct {
            int robot;
            Vec2 circuit, firstPart, lastPart;
        } robots[] = {{0, {512, 394}, {512, 692}, {563, 588}}, {4, {461, 625}, {508, 685}, {549, 715}}};
        for (const auto& r : robots) {
            SCOPED_TRACE(r.robot);
            next(shape.pixels);
            CustomVar::ID_ROBOT = r.robot;
            run(TKB0700_SceneStep1Rakit::scene());
            auto* s1 = layer<TKB0700_SceneStep1Rakit>();
            seconds(4.2f);
            ASSERT_FALSE(s1->frozen);
            const eng::Size panel = s1->conveyorPanel->getBoundingBox().size;
            expectAt(s1->conveyorPanel, Vec2(1024 + 2 * rx - panel.width / 2, 384), "conveyor panel");
            expectAt(s1->panelFrame, Vec2(1024 + 2 * rx - panel.width, 384), "panel frame");
            expectAt(s1->robotSkeleton, Vec2(512 + rx + shift, 384), "robot");
            expectAt(s1->circuitImage, r.circuit + Vec2(rx + shift, 0), "circuit picture");
            expectAt(s1->partImages.front(), r.firstPart + Vec2(rx + shift, 0), "first part");
            expectAt(s1->outlines.front(), r.firstPart + Vec2(rx + shift, 0), "first outline");
            expectAt(s1->partImages.back(), r.lastPart + Vec2(rx + shift, 0), "last part");
            expectAt(s1->outlines.back(), r.lastPart + Vec2(rx + shift, 0), "last outline");
            float cursor = 384 + panel.height / 2 - 170;
            for (size_t j = 0; j < s1->conveyorPieces.size(); ++j) {
                const float h = s1->conveyorPieces[j]->getBoundingBox().size.height;
                EXPECT_LE(s1->conveyorPieces[j]->getBoundingBox().size.width, 160.0f) << j;
                expectAt(s1->conveyorPieces[j], Vec2(1024 + 2 * rx - panel.width / 2, cursor - h / 2),
                         "piece " + std::to_string(j));
                cursor -= h + 20;
            }
            expectAt(s1->captionPanel, Vec2(512 + rx, 100 - s1->captionPanel->getBoundingBox().size.height),
                     "step 1 caption plate, hidden");
            expectButtons(s1, rx);
        }

        // Step 2, each board once the drop is over: the board at (512 + rx, 425), the caption
        // plate up at (512 + rx, 100), the first line and its dots at their table places + rx.
        std::set<int> boardsSeen;
        for (uint32_t seed = 1; boardsSeen.size() < 3 && seed < 200; ++seed) {
            next(shape.pixels);
            WorkshopStep::seedForTests = seed;
            run(TKB0700_SceneStep2Sirkuit::scene());
            const int board = CustomVar::ID_SOLDER;
            if (!boardsSeen.insert(board).second)
                continue;
            SCOPED_TRACE("board " + std::to_string(board));
            auto* s2 = layer<TKB0700_SceneStep2Sirkuit>();
            // Before the opening the caption plate waits 20 below the bottom edge.
            expectAt(s2->captionPanel, Vec2(512 + rx, -20 - s2->captionPanel->getBoundingBox().size.height / 2),
                     "step 2 caption plate, before the opening");
            seconds(1.1f);
            ASSERT_FALSE(s2->frozen);
            expectAt(s2->pcbBoard, Vec2(512 + rx, 425), "step 2 board");
            expectAt(s2->captionPanel, Vec2(512 + rx, 100), "step 2 caption plate");
            const Line& line = kFirstLines[board];
            expectAt(s2->lines.front().lineImage, line.image + Vec2(rx, 0), "first line");
            ASSERT_EQ(s2->lines.front().dotSprites.size(), line.dots.size());
            for (size_t d = 0; d < line.dots.size(); ++d)
                expectAt(s2->lines.front().dotSprites[d], line.dots[d] + Vec2(rx, 0), "dot " + std::to_string(d));
            expectAt(s2->lines.front().checkpointSprites.front(), line.dots.front() + Vec2(rx, 0), "first checkpoint");
            expectButtons(s2, rx);
        }
        EXPECT_EQ(boardsSeen.size(), 3u);

        // Step 3, boards 0 and 3: the board at (512 + rx, 425), the components and their
        // outlines at their table places + rx, the belt's frame on the bottom edge.
        for (int board : {0, 3}) {
            SCOPED_TRACE("step 3 board " + std::to_string(board));
            next(shape.pixels);
            for (uint32_t seed = 1;; ++seed) {
                std::mt19937 rng(seed);
                if (TKB0700_SceneStep3Komponen::chooseBoard(rng) == board) {
                    WorkshopStep::seedForTests = seed;
                    break;
                }
            }
            run(TKB0700_SceneStep3Komponen::scene());
            auto* s3 = layer<TKB0700_SceneStep3Komponen>();
            seconds(1.1f);
            expectAt(s3->pcbBoard, Vec2(512 + rx, 425), "step 3 board");
            const auto& [first, last] = kComponents[board];
            expectAt(s3->componentImages.front(), first + Vec2(rx, 0), "first component");
            expectAt(s3->plugOutlines.front(), first + Vec2(rx, 0), "first outline");
            expectAt(s3->componentImages.back(), last + Vec2(rx, 0), "last component");
            expectAt(s3->plugOutlines.back(), last + Vec2(rx, 0), "last outline");
            expectAt(s3->beltFrame, Vec2(512 + rx, s3->beltFrame->getBoundingBox().size.height / 2), "step 3 belt frame");
            expectButtons(s3, rx);
        }
    }
}

TEST_F(RulesTest, TheHintFingerGoesFromItsStartToItsTarget) {
    // The finger appears at its start (still there 0.2 s in, while it grows and fades in), then
    // moves for 1.0 s and rests at its target until it has faded (0.4 to 1.4 s, then 1.4 to 2.8 s).
    struct Case {
        const char* name;
        std::function<WorkshopStep*()> start;
        // The start and target by the step's rule, in world points.
        std::function<std::pair<Vec2, Vec2>(WorkshopStep*, float rx, const Vec2& seenStart)> rule;
    };
    const Case cases[] = {
        {"step 5: from the belt to the socket",
         [this] {
             TKB0700_SceneStep5Chip::drawForTests = [] { return 2; };
             run(TKB0700_SceneStep5Chip::scene());
             return layer<TKB0700_SceneStep5Chip>();
         },
         [](WorkshopStep* w, float rx, const Vec2&) {
             auto* s = static_cast<TKB0700_SceneStep5Chip*>(w);
             return std::make_pair(Vec2(512 + rx, s->beltFrame->getBoundingBox().size.height / 2), Vec2(512 + rx, 454));
         }},
        {"step 6: from the belt to the first place",
         [this] {
             WorkshopStep::seedForTests = seedForLayout(3);
             run(TKB0700_SceneStep6Baterai::scene());
             return layer<TKB0700_SceneStep6Baterai>();
         },
         [](WorkshopStep* w, float rx, const Vec2&) {
             auto* s = static_cast<TKB0700_SceneStep6Baterai*>(w);
             const Place& first = kHolders[3].front();
             return std::make_pair(Vec2(512 + rx, s->beltFrame->getBoundingBox().size.height / 2),
                                   Vec2(first.x + rx, first.y));
         }},
        {"step 4: from the iron on its tray to a joint",
         [this] {
             CustomVar::ID_SOLDER = 2;
             run(TKB0700_SceneStep4Solder::scene());
             return layer<TKB0700_SceneStep4Solder>();
         },
         [](WorkshopStep* w, float rx, const Vec2& seenStart) {
             auto* s = static_cast<TKB0700_SceneStep4Solder*>(w);
             const float plateW = s->captionPanel->getBoundingBox().size.width;
             const float trayW = s->toolTray->getBoundingBox().size.width;
             const Vec2 from(512 + rx - trayW / 2 + plateW / 2 + trayW / 2 - 8 + 40, 110);
             // The joint is drawn at random: the nearest joint of the board's table to where the
             // finger rests (on a joint exactly, checked by the caller).
             (void)seenStart;
             return std::make_pair(from, Vec2(-1, -1));
         }},
        {"step 2: along a trace, half a finger below it",
         [this] {
             WorkshopStep::seedForTests = 5;
             run(TKB0700_SceneStep2Sirkuit::scene());
             return layer<TKB0700_SceneStep2Sirkuit>();
         },
         [](WorkshopStep* w, float, const Vec2& seenStart) {
             auto* s = static_cast<TKB0700_SceneStep2Sirkuit*>(w);
             // The finger is turned by 90 degrees: its height on screen is its picture's width.
             const Vec2 below(0, s->hintFinger->getContentSize().width / 2);
             for (const auto& line : s->lines) {
                 const Vec2 first = at(line.checkpointSprites.front()) - below;
                 if ((first - seenStart).length() < 0.5f)
                     return std::make_pair(first, at(line.checkpointSprites.back()) - below);
             }
             return std::make_pair(Vec2(-1, -1), Vec2(-1, -1));
         }},
    };
    for (const Shape& shape : kShapes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + shape.name);
            next(shape.pixels);
            const float rx = rxFor(shape.pixels);
            WorkshopStep* s = c.start();
            ASSERT_TRUE(until([s] { return s->hintFinger->isVisible(); }, 3));
            seconds(0.2f);
            const Vec2 seenStart = at(s->hintFinger);
            seconds(1.4f);
            const Vec2 seenEnd = at(s->hintFinger);
            auto [from, to] = c.rule(s, rx, seenStart);
            EXPECT_NEAR(seenStart.x, from.x, 0.5f);
            EXPECT_NEAR(seenStart.y, from.y, 0.5f);
            if (to.x < 0 && dynamic_cast<TKB0700_SceneStep4Solder*>(s)) {
                // Step 4's target: one of the board's joints (the third board's table, + rx).
                const auto board = TKB0700_SceneStep4Solder::boardTable()[2];
                float nearest = 1e9f;
                for (const auto& line : board)
                    for (const Vec2& p : line.points)
                        nearest = std::min(nearest, (Vec2(p.x + rx, p.y) - seenEnd).length());
                EXPECT_LT(nearest, 0.5f) << "the finger rests at (" << seenEnd.x << ", " << seenEnd.y << ")";
            } else {
                EXPECT_NEAR(seenEnd.x, to.x, 0.5f);
                EXPECT_NEAR(seenEnd.y, to.y, 0.5f);
            }
            // A cycle (2.8 s) after the first look it is back at its start.
            seconds(1.4f);
            EXPECT_NEAR(at(s->hintFinger).x, seenStart.x, 0.5f);
            EXPECT_NEAR(at(s->hintFinger).y, seenStart.y, 0.5f);
        }
    }
}

TEST_F(RulesTest, Step5LampsRunLeftToRightOneEveryEightTenths) {
    TKB0700_SceneStep5Chip::drawForTests = [] { return 1; };
    run(TKB0700_SceneStep5Chip::scene());
    auto* s = layer<TKB0700_SceneStep5Chip>();
    ASSERT_EQ(s->lamps.size(), 5u);
    // Lamps by their place, left to right.
    std::vector<eng::Sprite*> byX = s->lamps;
    std::sort(byX.begin(), byX.end(), [](eng::Sprite* a, eng::Sprite* b) { return at(a).x < at(b).x; });
    std::vector<std::pair<int, int>> lit; // (frame, place from the left) when a lamp is fully lit
    std::vector<bool> wasLit(5, false);
    for (int f = 1; f <= 8 * 60; ++f) {
        frames(1);
        int shown = 0;
        for (int i = 0; i < 5; ++i) {
            const bool on = byX[static_cast<size_t>(i)]->getOpacity() == 255;
            shown += byX[static_cast<size_t>(i)]->getOpacity() > 0;
            if (on && !wasLit[static_cast<size_t>(i)])
                lit.emplace_back(f, i);
            wasLit[static_cast<size_t>(i)] = on;
        }
        EXPECT_LE(shown, 2) << "one lamp on, at most one other fading, at frame " << f;
    }
    ASSERT_GE(lit.size(), 8u);
    EXPECT_EQ(lit.front().second, 0) << "the light starts at the left";
    for (size_t k = 1; k < lit.size(); ++k) {
        EXPECT_EQ(lit[k].second, (lit[k - 1].second + 1) % 5) << "step " << k;
        EXPECT_NEAR(lit[k].first - lit[k - 1].first, 0.8 * 60, 1.0) << "step " << k;
    }
}

TEST_F(RulesTest, Step6TimingsOfTheChargeThePraiseAndNext) {
    // Each battery raises the indicator by one share over 1.0 s (eased in and out: half of it at
    // 0.5 s); after the last one the praise comes 1.6 s and Next 3.9 s after the insertion.
    const int layout = 4; // two places: kinds 1 and 2
    WorkshopStep::seedForTests = seedForLayout(layout);
    run(TKB0700_SceneStep6Baterai::scene());
    auto* s = layer<TKB0700_SceneStep6Baterai>();
    seconds(0.6f);
    const auto& places = kHolders[layout];
    for (size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(i);
        eng::Sprite* battery = nullptr;
        const eng::Rect window = s->beltFrame->getWorldBoundingBox();
        ASSERT_TRUE(until(
            [&] {
                for (eng::Node* c : s->belt->getChildren()) {
                    const eng::Rect b = c->getWorldBoundingBox();
                    if (c->getName() == "BATERAI" && c->getTag() == places[i].kind && c->isVisible() &&
                        b.minX() > window.minX() + 40 && b.maxX() < window.maxX() - 80) {
                        battery = dynamic_cast<eng::Sprite*>(c);
                        return true;
                    }
                }
                return false;
            },
            30));
        const float before = 100.0f * static_cast<float>(i) / static_cast<float>(places.size());
        const float share = 100.0f / static_cast<float>(places.size());
        drag(centre(battery), Vec2(places[i].x + s->rx, places[i].y), 6);
        // The drop's frame has run: the indicator has just begun to rise.
        EXPECT_LE(s->chargeBar->getPercentage(), before + share * 0.02f);
        // Frames counted from the drop: the insertion step 1.0 s on (0.4 s to the place, 0.6 s
        // pause), the indicator half way at 0.5 s and full at 1.0 s; after the last battery the
        // praise 1.6 s and Next 3.9 s after the insertion.
        int insertedAt = -1, dialogAt = -1, nextAt = -1;
        const bool last = i + 1 == places.size();
        for (int f = 1; f <= 6 * 60 && (last ? nextAt < 0 : f <= 90); ++f) {
            frames(1);
            if (f == 30) {
                EXPECT_NEAR(s->chargeBar->getPercentage(), before + share / 2, share * 0.04f) << "half way at 0.5 s";
            }
            if (f == 48) {
                EXPECT_LT(s->chargeBar->getPercentage(), before + share - 0.01f) << "still rising at 0.8 s";
            }
            if (f == 61) {
                EXPECT_NEAR(s->chargeBar->getPercentage(), before + share, 0.01f);
            }
            if (insertedAt < 0 && (last ? s->finished : !s->frozen))
                insertedAt = f;
            if (dialogAt < 0 && ZeltoGUI::CURR_DIALOG == DLG_MINI_RESULT)
                dialogAt = f;
            if (nextAt < 0 && s->btnNext->getScaleX() > 0)
                nextAt = f;
        }
        EXPECT_NEAR(insertedAt, 1.0 * 60, 1.0);
        if (last) {
            EXPECT_NEAR(dialogAt - insertedAt, 1.6 * 60, 1.0);
            EXPECT_NEAR(nextAt - insertedAt, 3.9 * 60, 1.0);
        }
    }
}

} // namespace
