// The layout and timing rules of the later workshop steps, with every expectation worked out here
// from the rule itself (the design positions, rx from the screen's shape, the seconds of each
// animation), never from the scenes' own helpers: a changed number in a scene fails here.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "Classes/workshop/TKB0700_SceneStep2Sirkuit.h"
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

// The visible width is the screen's shape at a height of 768, at most 1664; the 1024-wide
// reference area stands in its middle.
float rxFor(const eng::Size& pixels) {
    const float visible = std::min(1664.0f, 768.0f * pixels.width / pixels.height);
    return (visible - 1024.0f) / 2;
}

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
