#pragma once
// The desktop program's link to SDL: starts SDL's video and event subsystems in window mode
// (nothing headless), turns SDL events into engine input and offers the small services the
// game asks of its platform (open a web page, show a message).
//
// Input mapping: the mouse is touch 0 (a button press begins it, motion with the button held
// moves it, releasing that button ends it); touch-screen fingers become touches 1, 2, … (the
// lowest id free when the finger goes down); keys are mapped to KeyCode, Escape and the
// Android back key both to KEY_BACK. Typed text goes to the focused text field (Backspace, a
// key, is taken by the field itself). Positions go from window pixels to design points through
// the view (the director's view unless one is set).
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <SDL_events.h>
#include <SDL_keycode.h>

#include "engine/base/Types.h"
#include "engine/events/KeyCode.h"

struct SDL_Window;

namespace eng {

class View;

class SdlPlatform {
public:
    enum class Mode { Window, Headless };

    explicit SdlPlatform(Mode mode);
    ~SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    Mode getMode() const { return mode_; }
    // False when window mode was asked for but SDL's video could not start.
    bool isReady() const { return ready_; }

    // The window positions are reported in (for scaling to the view's frame and for dialogs).
    void setWindow(SDL_Window* window) { window_ = window; }
    // The view used for pixel → design mapping; null means the director's view.
    void setView(const View* view) { view_ = view; }

    // Handles every pending SDL event (window mode; does nothing headless).
    void pollEvents();
    // Handles one event: engine input, hooks, the quit flag.
    void handleEvent(const SDL_Event& e);

    bool isQuitRequested() const { return quit_; }
    void clearQuitRequest() { quit_ = false; }

    // Typed text (UTF-8) from SDL_TEXTINPUT, after it went to the focused text field.
    std::function<void(const std::string&)> onTextInput;
    // Window or app focus changes; called once per change.
    std::function<void()> onFocusLost;
    std::function<void()> onFocusGained;
    // The window's new size in window coordinates.
    std::function<void(int, int)> onResize;

    void startTextInput();
    void stopTextInput();

    // Opens a web address in the system browser. Only http, https, mailto and market addresses
    // are passed on (an address is handed to a system command); headless it is only logged.
    // Returns whether the address was accepted.
    bool openURL(const std::string& url);
    // A simple message box in a window; a log line headless.
    void showMessageBox(const std::string& title, const std::string& text);

    // KEY_NONE for keys the engine does not know.
    static KeyCode keyCodeFor(SDL_Keycode key);
    // Whether openURL would pass the address on.
    static bool isOpenableURL(const std::string& url);

private:
    Vec2 toDesign(float windowX, float windowY) const;
    Vec2 fingerToDesign(float nx, float ny) const;
    const View* view() const;
    void focus(bool gained);

    Mode mode_;
    bool ready_ = true;
    bool ownsSdl_ = false;
    SDL_Window* window_ = nullptr;
    const View* view_ = nullptr;
    bool quit_ = false;
    bool focused_ = true;
    int mouseButton_ = 0; // the button holding touch 0, 0 when up
    std::map<int64_t, int> fingers_; // SDL finger id -> engine touch id
};

} // namespace eng
