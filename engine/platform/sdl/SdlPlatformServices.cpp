// The platform services on SDL.
#include <SDL.h>

#include "engine/platform/PlatformServices.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/Director.h"

namespace eng {

bool platformHasWindow() {
    auto* backend = Director::getInstance()->getRenderBackend();
    return backend && backend->hasWindow();
}

void showMessageBox(const std::string& title, const std::string& text) {
    if (platformHasWindow())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr);
}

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
