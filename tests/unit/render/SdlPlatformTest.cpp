/*
 * Feeds hand-built SDL events to SdlPlatform::handleEvent and checks what comes out: touches and
 * keys through the shared EventDispatcher, and text, focus, resize and quit through the platform's
 * own hooks and flag. The fixture registers two recording listeners, so a test sends events and
 * then compares the logs in order and length, which also shows which events were dropped. Other
 * tests check the key table, the URL filter and the two platform modes without that path. The last
 * test uses a real window to tie drawn pixels to input positions.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/platform/View.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/sdl/SdlRenderBackend.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

// Records the touches and keys the dispatcher delivers to a fixed-priority listener.
class Platform : public ::testing::Test {
protected:
    // The listeners go into a process-wide dispatcher and their lambdas capture this fixture, so
    // TearDown must remove them before the fixture dies.
    void SetUp() override {
        // 1280 x 720 frame, 1024 x 768 design shown whole: 160-pixel bars, scale 0.9375.
        view.setDesignResolutionSize(1024, 768, ResolutionPolicy::SHOW_ALL);
        platform.setView(&view);
        touch = EventListenerTouchOneByOne::create();
        // Returning true claims the touch for this listener; the later moved and ended records
        // depend on that.
        touch->onTouchBegan = [this](Touch* t, Event*) {
            record("began", t);
            return true;
        };
        touch->onTouchMoved = [this](Touch* t, Event*) { record("moved", t); };
        touch->onTouchEnded = [this](Touch* t, Event*) { record("ended", t); };
        touch->onTouchCancelled = [this](Touch* t, Event*) { record("cancelled", t); };
        keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](KeyCode k, Event*) { keyLog.push_back({k, true}); };
        keys->onKeyReleased = [this](KeyCode k, Event*) { keyLog.push_back({k, false}); };
        EventDispatcher::instance().addEventListenerWithFixedPriority(touch, 1);
        EventDispatcher::instance().addEventListenerWithFixedPriority(keys, 1);
    }
    // Listeners go first, so cancelling the touches adds nothing to the logs. Some tests end with
    // a finger still down, and the cancel keeps that touch from leaking into the next test through
    // the shared dispatcher. The pool is drained last, once nothing is registered any more.
    void TearDown() override {
        EventDispatcher::instance().removeAllEventListeners();
        EventDispatcher::instance().cancelAllTouches();
        AutoreleasePool::instance().drain();
    }
    // Copies the id and position at the moment of the call, so a test can check the whole sequence
    // after the touch has moved on.
    void record(const char* phase, Touch* t) {
        seen.push_back({phase, t->getId(), t->getLocation()});
    }

    // SDL_Event is a union, so just the part that matches the type is filled in. The button mask
    // of a motion event stays 0 even in the middle of a drag, so the platform has to remember the
    // press by itself.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y;
        } else {
            e.button.x = x, e.button.y = y, e.button.button = button;
        }
        return e;
    }
    // SDL gives finger positions as fractions from 0 to 1, measured from the top left. The touch
    // device is 1, which differs from SDL_MOUSE_TOUCHID, so these count as real fingers.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float nx, float ny) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = nx, e.tfinger.y = ny;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode k, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    // The two data values carry the new width and height for a size change; the focus and close
    // events leave them at 0.
    static SDL_Event window(Uint8 ev, int d1 = 0, int d2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = ev;
        e.window.data1 = d1, e.window.data2 = d2;
        return e;
    }

    // One delivered touch event; the position is in design points with y growing upwards.
    struct Seen {
        std::string phase;
        int id;
        Vec2 at;
    };
    // Declared before the platform, so it is destroyed after the platform that was handed its
    // address.
    View view{"test", {1280, 720}};
    SdlPlatform platform{SdlPlatform::Mode::Headless};
    // Plain pointers that the fixture does not release; they are of no use once TearDown has run.
    EventListenerTouchOneByOne* touch = nullptr;
    EventListenerKeyboard* keys = nullptr;
    std::vector<Seen> seen;
    // Key code with true for a press and false for a release, in order of delivery.
    std::vector<std::pair<KeyCode, bool>> keyLog;
};

TEST_F(Platform, MouseIsTouchZeroInDesignPoints) {
    platform.handleEvent(mouse(SDL_MOUSEMOTION, 10, 10)); // no button: nothing
    platform.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 160, 720));
    platform.handleEvent(mouse(SDL_MOUSEMOTION, 640, 360));
    platform.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 700, 100, SDL_BUTTON_RIGHT)); // already down
    platform.handleEvent(mouse(SDL_MOUSEBUTTONUP, 700, 100, SDL_BUTTON_RIGHT));   // not the holder
    platform.handleEvent(mouse(SDL_MOUSEBUTTONUP, 1120, 0));
    platform.handleEvent(mouse(SDL_MOUSEMOTION, 10, 10)); // released: nothing
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].phase, "began");
    EXPECT_EQ(seen[0].id, 0);
    // Left edge of the design area, bottom of the screen.
    EXPECT_NEAR(seen[0].at.x, 0, 1e-3);
    EXPECT_NEAR(seen[0].at.y, 0, 1e-3);
    EXPECT_EQ(seen[1].phase, "moved");
    // (640 - 160) / 0.9375 = 512, and with y turned to grow upwards (720 - 360) / 0.9375 = 384.
    EXPECT_NEAR(seen[1].at.x, 512, 1e-3);
    EXPECT_NEAR(seen[1].at.y, 384, 1e-3);
    EXPECT_EQ(seen[2].phase, "ended");
    // Pixel 1120 is 1280 - 160, the right edge of the design area, and row 0 is its top: the
    // corner (1024, 768).
    EXPECT_NEAR(seen[2].at.x, 1024, 1e-3);
    EXPECT_NEAR(seen[2].at.y, 768, 1e-3);
}

// SDL can synthesize mouse events from touches and touch events from the mouse, marking each with
// a special device id. Without this filter one contact would be reported twice.
TEST_F(Platform, MouseEventsMadeFromTouchesAreIgnored) {
    SDL_Event e = mouse(SDL_MOUSEBUTTONDOWN, 640, 360);
    e.button.which = SDL_TOUCH_MOUSEID;
    platform.handleEvent(e);
    SDL_Event f = finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    f.tfinger.touchId = SDL_MOUSE_TOUCHID;
    platform.handleEvent(f);
    EXPECT_TRUE(seen.empty());
}

// SDL's finger ids can be any number, so the platform hands out its own, with 0 left to the mouse.
// Finger 9001 gets 1 and finger 42 gets 2; when 9001 lifts, finger 7 takes the lowest free id, 1,
// while 42 keeps 2. Seven events give six records because the unknown finger is dropped.
TEST_F(Platform, FingersGetSmallStableIdsAfterTheMouse) {
    platform.handleEvent(finger(SDL_FINGERDOWN, 9001, 0.5f, 0.5f));
    platform.handleEvent(finger(SDL_FINGERDOWN, 42, 0.125f, 1.0f));
    platform.handleEvent(finger(SDL_FINGERMOTION, 9001, 0.5f, 0.25f));
    platform.handleEvent(finger(SDL_FINGERUP, 9001, 0.5f, 0.25f));
    platform.handleEvent(finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f)); // reuses the freed id
    platform.handleEvent(finger(SDL_FINGERMOTION, 12345, 0.5f, 0.5f)); // unknown finger
    platform.handleEvent(finger(SDL_FINGERUP, 42, 0.125f, 1.0f));
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].id, 1);
    EXPECT_NEAR(seen[0].at.x, 512, 1e-3);
    EXPECT_NEAR(seen[0].at.y, 384, 1e-3);
    EXPECT_EQ(seen[1].id, 2);
    EXPECT_NEAR(seen[1].at.x, 0, 1e-3); // 0.125 * 1280 = 160 = left edge of the design area
    EXPECT_NEAR(seen[1].at.y, 0, 1e-3);
    EXPECT_EQ(seen[2].phase, "moved");
    // Row 0.25 * 720 = 180 lies 540 pixels above the bottom, and 540 / 0.9375 = 576.
    EXPECT_NEAR(seen[2].at.y, 576, 1e-3);
    EXPECT_EQ(seen[3].phase, "ended");
    EXPECT_EQ(seen[3].id, 1);
    EXPECT_EQ(seen[4].phase, "began");
    EXPECT_EQ(seen[4].id, 1);
    EXPECT_EQ(seen[5].phase, "ended");
    EXPECT_EQ(seen[5].id, 2);
}

// KEY_NONE as the engine code stands for a key without a mapping.
struct KeyCase {
    SDL_Keycode sdl;
    KeyCode engine;
};

// Built on the fixture, so each row of the table starts with fresh listeners and an empty key log.
class Keys : public Platform, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, MapToEngineCodes) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(SdlPlatform::keyCodeFor(c.sdl), c.engine);
    platform.handleEvent(key(SDL_KEYDOWN, c.sdl));
    platform.handleEvent(key(SDL_KEYUP, c.sdl));
    // An unmapped key must deliver no event at all, rather than one carrying KEY_NONE.
    if (c.engine == KeyCode::KEY_NONE) {
        EXPECT_TRUE(keyLog.empty());
    } else {
        ASSERT_EQ(keyLog.size(), 2u);
        EXPECT_EQ(keyLog[0], std::make_pair(c.engine, true));
        EXPECT_EQ(keyLog[1], std::make_pair(c.engine, false));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(KeyCase{SDLK_ESCAPE, KeyCode::KEY_BACK}, KeyCase{SDLK_AC_BACK, KeyCode::KEY_BACK},
                      KeyCase{SDLK_BACKSPACE, KeyCode::KEY_BACKSPACE}, KeyCase{SDLK_SPACE, KeyCode::KEY_SPACE},
                      KeyCase{SDLK_RETURN, KeyCode::KEY_ENTER}, KeyCase{SDLK_KP_ENTER, KeyCode::KEY_ENTER},
                      KeyCase{SDLK_a, KeyCode::KEY_A}, KeyCase{SDLK_m, KeyCode::KEY_M}, KeyCase{SDLK_z, KeyCode::KEY_Z},
                      KeyCase{SDLK_0, KeyCode::KEY_0}, KeyCase{SDLK_9, KeyCode::KEY_9},
                      KeyCase{SDLK_LEFT, KeyCode::KEY_LEFT_ARROW}, KeyCase{SDLK_RIGHT, KeyCode::KEY_RIGHT_ARROW},
                      KeyCase{SDLK_UP, KeyCode::KEY_UP_ARROW}, KeyCase{SDLK_DOWN, KeyCode::KEY_DOWN_ARROW},
                      KeyCase{SDLK_F5, KeyCode::KEY_NONE}));

// The table above compares enumerators by name and would not notice if their numbers shifted; this
// pins the numbers themselves.
TEST_F(Platform, KeyCodesKeepTheirFixedValues) {
    EXPECT_EQ(static_cast<int>(SdlPlatform::keyCodeFor(SDLK_ESCAPE)), 6);
    EXPECT_EQ(static_cast<int>(SdlPlatform::keyCodeFor(SDLK_BACKSPACE)), 7);
    EXPECT_EQ(static_cast<int>(SdlPlatform::keyCodeFor(SDLK_SPACE)), 59);
    EXPECT_EQ(static_cast<int>(SdlPlatform::keyCodeFor(SDLK_RETURN)), 164);
}

// The two repeats are dropped, so four events leave one press and one release.
TEST_F(Platform, HeldKeysReportOnePress) {
    platform.handleEvent(key(SDL_KEYDOWN, SDLK_ESCAPE));
    platform.handleEvent(key(SDL_KEYDOWN, SDLK_ESCAPE, true));
    platform.handleEvent(key(SDL_KEYDOWN, SDLK_ESCAPE, true));
    platform.handleEvent(key(SDL_KEYUP, SDLK_ESCAPE));
    EXPECT_EQ(keyLog.size(), 2u);
}

// The hooks capture locals by reference, so the platform must not be fed events after this body
// returns.
TEST_F(Platform, TextQuitFocusAndResizeReachTheirHooks) {
    std::vector<std::string> typed;
    std::vector<std::string> focus;
    std::pair<int, int> size{0, 0};
    platform.onTextInput = [&](const std::string& s) { typed.push_back(s); };
    platform.onFocusLost = [&] { focus.push_back("lost"); };
    platform.onFocusGained = [&] { focus.push_back("gained"); };
    platform.onResize = [&](int w, int h) { size = {w, h}; };

    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    // The second character takes two bytes in UTF-8; the hook must get the whole string in one
    // call, with those bytes unsplit.
    SDL_strlcpy(t.text.text, "h\xC3\xA9", sizeof(t.text.text));
    platform.handleEvent(t);
    EXPECT_EQ(typed, std::vector<std::string>{"h\xC3\xA9"});

    platform.handleEvent(window(SDL_WINDOWEVENT_FOCUS_LOST));
    SDL_Event bg{};
    bg.type = SDL_APP_WILLENTERBACKGROUND; // the same change reported twice: one call
    platform.handleEvent(bg);
    platform.handleEvent(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    platform.handleEvent(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    // Repeats are dropped in both directions: four events, two calls.
    EXPECT_EQ(focus, (std::vector<std::string>{"lost", "gained"}));

    platform.handleEvent(window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
    EXPECT_EQ(size, std::make_pair(800, 600));

    EXPECT_FALSE(platform.isQuitRequested());
    platform.handleEvent(window(SDL_WINDOWEVENT_CLOSE));
    EXPECT_TRUE(platform.isQuitRequested());
    // Cleared so that the check after SDL_QUIT cannot pass on the flag left by the window's close
    // event.
    platform.clearQuitRequest();
    SDL_Event q{};
    q.type = SDL_QUIT;
    platform.handleEvent(q);
    EXPECT_TRUE(platform.isQuitRequested());
}

struct UrlCase {
    const char* url;
    bool openable;
};

class Urls : public ::testing::TestWithParam<UrlCase> {};

// Checks the filter directly and then through openURL, whose result in headless mode must agree
// with it.
TEST_P(Urls, OnlyWebMailAndStoreAddressesAreOpened) {
    const UrlCase& c = GetParam();
    EXPECT_EQ(SdlPlatform::isOpenableURL(c.url), c.openable) << c.url;
    SdlPlatform headless(SdlPlatform::Mode::Headless);
    EXPECT_EQ(headless.openURL(c.url), c.openable);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Urls,
    ::testing::Values(UrlCase{"https://example.com/store?x=1", true}, UrlCase{"HTTP://example.com", true},
                      UrlCase{"mailto:someone@example.com", true}, UrlCase{"market://details?id=a.b", true},
                      UrlCase{"https://", false}, UrlCase{"file:///etc/passwd", false},
                      UrlCase{"--help", false}, UrlCase{"javascript:alert(1)", false},
                      UrlCase{"https://example.com/\nrm", false}, UrlCase{"", false},
                      UrlCase{"example.com", false}));

// Headless mode counts as ready although no window exists. The message box is checked just for
// returning without asking for a quit.
TEST(PlatformModes, HeadlessStartsNothingAndLogsMessages) {
    SdlPlatform p(SdlPlatform::Mode::Headless);
    EXPECT_TRUE(p.isReady());
    p.pollEvents(); // no event subsystem: returns at once
    p.showMessageBox("Title", "Text");
    EXPECT_FALSE(p.isQuitRequested());
}

// Goes through SDL's real queue instead of calling handleEvent directly. SDL_PushEvent returns 1
// when the event was queued and 0 when a filter dropped it.
TEST(PlatformModes, WindowModeReadsQueuedEvents) {
    SdlPlatform p(SdlPlatform::Mode::Window);
    if (!p.isReady()) GTEST_SKIP() << "no SDL video here";
    SDL_Event q{};
    q.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&q), 1);
    p.pollEvents();
    EXPECT_TRUE(p.isQuitRequested());
}

} // namespace

// A real window (SDL's dummy video driver in tests) made 1024 x 768 and then resized twice as
// wide: the frame shows at its own shape between 512-pixel bars, and a click or a finger on the
// sprite's pixels is the design point drawn there.
TEST_F(Platform, AResizedWindowLetterboxesAndInputMapsThroughTheBars) {
    auto backend = SdlRenderBackend::createWindow("resize", Size(1024, 768));
    ASSERT_NE(backend, nullptr) << "no window under the test video driver";
    SDL_SetWindowSize(backend->getWindow(), 2048, 768);
    SDL_PumpEvents();
    // Keeps the original 1024 x 768 frame while the window is now 2048 wide; that mismatch is what
    // produces the bars. The fixture's own view has another shape and is not used here.
    View v("resize", Size(1024, 768));
    v.setDesignResolutionSize(1024, 768, ResolutionPolicy::SHOW_ALL);

    std::vector<uint8_t> pixels(128 * 96 * 4, 255);
    // Starts at 1 and clears two bytes of every four, green and blue, so red and alpha stay 255.
    for (size_t i = 1; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = 0; // red
    RefPtr<Texture2D> tex(Texture2D::createWithPixels(128, 96, std::move(pixels)));
    Sprite* sp = Sprite::createWithTexture(tex.get());
    sp->setAnchorPoint(Vec2(0, 0));
    sp->setPosition(256, 192);
    Renderer renderer;
    sp->visit(renderer, Affine::identity(), false);
    backend->present(renderer, v);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(backend->readPixels(px, w, h));
    ASSERT_EQ(w, 2048);
    // Does no bounds check, so callers must stay inside the w x h frame.
    auto red = [&](int x, int y) {
        const uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
        return p[0] > 200 && p[1] < 50 && p[2] < 50;
    };
    // Scale 1: the sprite covers x 768..896, y 480..576, not stretched to 256 pixels wide.
    EXPECT_TRUE(red(770, 482));
    EXPECT_TRUE(red(893, 573));
    EXPECT_FALSE(red(899, 500));
    // A picture stretched to the window would put the sprite at x 512..768, making this pixel red
    // and the one at 770 not.
    EXPECT_FALSE(red(765, 500));

    // A second platform, but its touches still land in the fixture's log because the dispatcher is
    // shared. It is declared after the window's back end and the view, so it goes before both.
    SdlPlatform windowed(SdlPlatform::Mode::Window);
    windowed.setWindow(backend->getWindow());
    windowed.setView(&v);
    // The middle of the sprite: 768 + 64 = 832 and 480 + 48 = 528. Taking off the 512-pixel bar
    // gives x 320, and 768 - 528 gives y 240.
    windowed.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 832, 528));
    windowed.handleEvent(mouse(SDL_MOUSEBUTTONUP, 832, 528));
    // Finger fractions span the whole window, bars included, hence the division by 2048 and not by
    // the frame's 1024.
    windowed.handleEvent(finger(SDL_FINGERDOWN, 5, 832.0f / 2048, 528.0f / 768));
    // Began and ended from the mouse, then began from the finger, which stays down until TearDown
    // cancels it.
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) {
        EXPECT_NEAR(s.at.x, 320, 0.5) << s.phase;
        EXPECT_NEAR(s.at.y, 240, 0.5) << s.phase;
    }
}
