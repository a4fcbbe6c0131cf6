// The platform services on SDL.
#include <SDL.h>

#include <utility>

#include "engine/platform/PlatformServices.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/Director.h"

namespace eng {

// A director without a render backend counts as having no window, so headless and early calls both
// get false.
bool platformHasWindow() {
    auto* backend = Director::getInstance()->getRenderBackend();
    return backend && backend->hasWindow();
}

namespace {
// The function-local static is built on first use, so an observer can be set even while other
// globals are still being constructed.
MessageBoxObserver& messageBoxObserver() {
    static MessageBoxObserver o;
    return o;
}
} // namespace

void setMessageBoxObserver(MessageBoxObserver observer) { messageBoxObserver() = std::move(observer); }

void showMessageBox(const std::string& title, const std::string& text) {
    // The observer runs first because SDL's box blocks until it is dismissed, and it is told
    // headless too.
    if (const MessageBoxObserver& o = messageBoxObserver()) o(title, text);
    if (platformHasWindow())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr);
}

// `error` may be null and is left unwritten on success.
bool openUrl(const std::string& url, std::string* error) {
    if (SDL_OpenURL(url.c_str()) == 0)
        return true;
    if (error)
        *error = SDL_GetError();
    return false;
}

void setTextInputActive(bool on) {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

} // namespace eng
