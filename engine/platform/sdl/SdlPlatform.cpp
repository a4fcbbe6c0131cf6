/*
 * Turns SDL events into engine touches, key presses and typed text, and passes a few requests back
 * to the system. pollEvents drains the queue into handleEvent, which converts positions to design
 * points, remembers the held mouse button and the fingers that are down between events, and hands
 * the results to EventDispatcher or TextField. A quit request only sets a flag for the owner to
 * read, while focus and size changes go out through optional hooks. Polling, text input and the
 * URL and message services use SDL only in window mode after a successful start.
 */
#include "engine/platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/TextField.h"

namespace eng {

// Headless mode returns before touching SDL, leaving ready_ true and ownsSdl_ false.
SdlPlatform::SdlPlatform(Mode mode) : mode_(mode) {
    if (mode_ != Mode::Window) return;
    // Mouse and touch are handled separately; no synthetic copies of either.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // With the button trapped, Android's back arrives as an SDLK_AC_BACK key event instead of
    // leaving the app, and keyCodeFor turns it into KEY_BACK.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log("SdlPlatform: SDL video unavailable: %s", SDL_GetError());
        ready_ = false;
        return;
    }
    ownsSdl_ = true;
}

SdlPlatform::~SdlPlatform() {
    // SDL counts subsystem starts, so this must balance exactly one successful init; after a
    // failed or skipped start nothing is undone.
    if (ownsSdl_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

const View* SdlPlatform::view() const { return view_ ? view_ : Director::getInstance()->getView(); }

Vec2 SdlPlatform::toDesign(float wx, float wy) const {
    const View* v = view();
    if (!v) return Vec2(wx, wy);
    // Window coordinates can differ from the view's pixels (high-density displays, resizes); a
    // resized window shows the frame evenly scaled between bars.
    if (window_) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        // A window without a size gives nothing to scale by; the point is then taken as view
        // pixels below.
        if (ww > 0 && wh > 0)
            return v->pixelToDesign(v->outputToFrame(Vec2(wx, wy), Size(static_cast<float>(ww), static_cast<float>(wh))));
    }
    return v->pixelToDesign(Vec2(wx, wy));
}

// SDL reports finger positions as fractions of the window, so they are scaled up first: 0.5 in a
// window 800 wide becomes 400, which toDesign then maps like a mouse position. Without a usable
// window size the view's frame size is used instead.
Vec2 SdlPlatform::fingerToDesign(float nx, float ny) const {
    const View* v = view();
    if (!v) return Vec2(nx, ny);
    if (window_) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        if (ww > 0 && wh > 0) return toDesign(nx * static_cast<float>(ww), ny * static_cast<float>(wh));
    }
    return v->pixelToDesign(Vec2(nx * v->getFrameSize().width, ny * v->getFrameSize().height));
}

void SdlPlatform::pollEvents() {
    if (mode_ != Mode::Window || !ready_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
}

// App and window events both end here and can report the same change twice, so repeats are
// dropped. focused_ starts true, so a gain with no loss before it calls no hook.
void SdlPlatform::focus(bool gained) {
    if (gained == focused_) return;
    focused_ = gained;
    if (gained && onFocusGained) onFocusGained();
    if (!gained && onFocusLost) onFocusLost();
}

void SdlPlatform::handleEvent(const SDL_Event& e) {
    auto& events = EventDispatcher::instance();
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        // One button at a time drives touch 0. With left (1) held, a right press (3) is ignored,
        // and so is its release because 3 is not the stored button; the touch ends when 1 comes
        // up.
        if (e.button.which == SDL_TOUCH_MOUSEID || mouseButton_ != 0) break;
        mouseButton_ = e.button.button;
        events.dispatchTouch(TouchPhase::BEGAN, 0, toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || mouseButton_ == 0) break;
        events.dispatchTouch(TouchPhase::MOVED, 0, toDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != mouseButton_) break;
        mouseButton_ = 0;
        events.dispatchTouch(TouchPhase::ENDED, 0, toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_FINGERDOWN: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
        auto it = fingers_.find(e.tfinger.fingerId);
        int id;
        if (it != fingers_.end()) {
            id = it->second; // a second down without an up: the dispatcher restarts the touch
        } else {
            id = 1;
            // The map is ordered by SDL finger id, not by touch id, so the scan restarts after
            // every bump. With touch ids 2 and 1 stored in that order, the first pass raises id to
            // 2, the second to 3, and the third finds 3 free.
            for (bool taken = true; taken; ) {
                taken = false;
                for (auto& [f, used] : fingers_)
                    if (used == id) {
                        taken = true;
                        ++id;
                        break;
                    }
            }
            fingers_[e.tfinger.fingerId] = id;
        }
        events.dispatchTouch(TouchPhase::BEGAN, id, fingerToDesign(e.tfinger.x, e.tfinger.y));
        break;
    }
    case SDL_FINGERMOTION: {
        auto it = fingers_.find(e.tfinger.fingerId);
        // A finger whose press was not recorded has no touch to move. This also drops the mouse's
        // synthetic finger, which is filtered out on the way down.
        if (it == fingers_.end()) break;
        events.dispatchTouch(TouchPhase::MOVED, it->second, fingerToDesign(e.tfinger.x, e.tfinger.y));
        break;
    }
    case SDL_FINGERUP: {
        auto it = fingers_.find(e.tfinger.fingerId);
        if (it == fingers_.end()) break;
        int id = it->second;
        // The touch id was copied out first because erasing invalidates the iterator. From here
        // the id is free for the next finger.
        fingers_.erase(it);
        events.dispatchTouch(TouchPhase::ENDED, id, fingerToDesign(e.tfinger.x, e.tfinger.y));
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Held keys report one press, except Backspace while a text field is being edited:
        // holding it deletes on, as in any text box.
        bool editing = e.key.keysym.sym == SDLK_BACKSPACE && TextField::getFocused();
        if (e.type == SDL_KEYDOWN && e.key.repeat && !editing) break;
        KeyCode code = keyCodeFor(e.key.keysym.sym);
        if (code != KeyCode::KEY_NONE) events.dispatchKey(code, e.type == SDL_KEYDOWN);
        break;
    }
    case SDL_TEXTINPUT:
        TextField::handleTextInput(e.text.text);
        if (onTextInput) onTextInput(std::string(e.text.text));
        break;
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        quit_ = true;
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        focus(false);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        focus(true);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: focus(false); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focus(true); break;
        // SDL sends this for size changes made by the program as well as by the user; data1 is the
        // width and data2 the height.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (onResize) onResize(e.window.data1, e.window.data2);
            break;
        default: break;
        }
        break;
    default: break;
    }
}

// Letters and digits are mapped by offset, so SDLK_c gives KEY_A + 2. This relies on KEY_A to
// KEY_Z and KEY_0 to KEY_9 each being consecutive in KeyCode. Keypad digits have keycodes of their
// own and come out as KEY_NONE.
KeyCode SdlPlatform::keyCodeFor(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_A) + static_cast<int>(k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_0) + static_cast<int>(k - SDLK_0));
    switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::KEY_BACK;
    case SDLK_BACKSPACE: return KeyCode::KEY_BACKSPACE;
    case SDLK_SPACE: return KeyCode::KEY_SPACE;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return KeyCode::KEY_ENTER;
    case SDLK_TAB: return KeyCode::KEY_TAB;
    case SDLK_DELETE: return KeyCode::KEY_DELETE;
    case SDLK_LEFT: return KeyCode::KEY_LEFT_ARROW;
    case SDLK_RIGHT: return KeyCode::KEY_RIGHT_ARROW;
    case SDLK_UP: return KeyCode::KEY_UP_ARROW;
    case SDLK_DOWN: return KeyCode::KEY_DOWN_ARROW;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return KeyCode::KEY_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return KeyCode::KEY_CTRL;
    case SDLK_LALT:
    case SDLK_RALT: return KeyCode::KEY_ALT;
    case SDLK_PAUSE: return KeyCode::KEY_PAUSE;
    default: return KeyCode::KEY_NONE;
    }
}

void SdlPlatform::startTextInput() {
    if (mode_ == Mode::Window && ready_) SDL_StartTextInput();
}

void SdlPlatform::stopTextInput() {
    if (mode_ == Mode::Window && ready_) SDL_StopTextInput();
}

bool SdlPlatform::isOpenableURL(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false; // no control characters
    if (scheme == "http" || scheme == "https") return url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
    return (scheme == "mailto" || scheme == "market") && url.size() > colon + 1;
}

namespace {
// The address without its query or fragment, for log lines (a query may carry tokens).
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }
} // namespace

bool SdlPlatform::openURL(const std::string& url) {
    if (!isOpenableURL(url)) {
        log("SdlPlatform: refused to open %s", withoutQuery(url).c_str());
        return false;
    }
    // Without a working window the address counts as accepted, so callers get the same answer as
    // when the browser opens.
    if (mode_ != Mode::Window || !ready_) {
        log("SdlPlatform: open URL %s", withoutQuery(url).c_str());
        return true;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        log("SdlPlatform: cannot open %s: %s", withoutQuery(url).c_str(), SDL_GetError());
        return false;
    }
    return true;
}

// The log line also covers a box that SDL fails to show, so the text is not lost. A null window_
// is allowed and gives a box without a parent.
void SdlPlatform::showMessageBox(const std::string& title, const std::string& text) {
    if (mode_ == Mode::Window && ready_ &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), window_) == 0)
        return;
    log("%s: %s", title.c_str(), text.c_str());
}

} // namespace eng
