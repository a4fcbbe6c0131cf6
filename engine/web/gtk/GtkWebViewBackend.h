#pragma once
// The desktop web view: WebKitGTK in an off-screen GTK window. GTK and WebKit run on a browser
// thread of their own, shared by every web view of the process; the game thread posts its calls
// there in order and takes the page's events and finished pictures (RGBA, converted on the
// browser thread) from a queue in pump(), so neither the browser's painting nor the pictures
// cost the game's frame. Only the page's own navigations (the main frame's) are offered to the
// game's should-start-loading handler, when their response arrives (or they fail before one);
// frames inside the page load in place. The decision is held on the browser thread until the
// handler has answered from the game's next frame.
//
// The page shows and nothing else: no file is saved (a download of any kind stops before it
// starts; a file a page or frame offers, or a response sent as an attachment, is neither shown
// nor saved), JavaScript's alert, confirm and prompt are answered at once (no, empty) without
// showing anything, permission requests are denied and no file can be picked.
#include <memory>

#include "engine/web/WebViewBackend.h"

namespace eng {

// Null when no display can be opened for the browser engine (logged once), or after
// shutdownGtkWebViews().
std::unique_ptr<WebViewBackend> createGtkWebViewBackend();

// Installs createGtkWebViewBackend as the web view factory.
void installGtkWebViewBackend();

// Tears down the pages of the web views already destroyed and ends the browser thread; web views
// made afterwards have no browser engine. Runs by itself when the program ends; call it earlier
// when the display goes away first (a private X server stopped before the program exits). False
// when the thread did not end within ten seconds (it is left behind then).
bool shutdownGtkWebViews();

} // namespace eng
