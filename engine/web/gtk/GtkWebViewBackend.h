#pragma once
// The desktop web view: WebKitGTK in an off-screen GTK window, pumped from the game's frame loop
// on the game's thread. Pictures of the page come from the engine's asynchronous snapshots, so
// rendering the page costs the browser's own process, not the game's frame.
#include <memory>

#include "engine/web/WebViewBackend.h"

namespace eng {

// Null when no display can be opened for the browser engine (logged once).
std::unique_ptr<WebViewBackend> createGtkWebViewBackend();

// Installs createGtkWebViewBackend as the web view factory.
void installGtkWebViewBackend();

} // namespace eng
