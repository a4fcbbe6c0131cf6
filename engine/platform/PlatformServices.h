#pragma once
// The platform's small services beside the window and input: the native message box, opening an
// address in the system browser, and the on-screen text input. Declared here, implemented by the
// platform back end (engine/platform/sdl/); callers outside the back-end folders use only these.
#include <functional>
#include <string>

namespace eng {

// True when the platform has a window on screen (false headless and in tests).
bool platformHasWindow();
// A native information box over the window; does nothing without a window.
void showMessageBox(const std::string& title, const std::string& text);
// Hears every message box asked for, shown or not (a program's diagnostics, tests); one at a
// time, cleared with nullptr. Called on the caller's thread before the box shows.
using MessageBoxObserver = std::function<void(const std::string& title, const std::string& text)>;
void setMessageBoxObserver(MessageBoxObserver observer);
// Hands the address to the system's browser. False, with the platform's reason in `error`, when
// it could not.
bool openUrl(const std::string& url, std::string* error = nullptr);
// Starts or stops text input (and the on-screen keyboard where there is one); does nothing when
// the platform's video is not running.
void setTextInputActive(bool on);

} // namespace eng
