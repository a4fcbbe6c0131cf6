/*
 * Holds the one factory the program installs and makes back ends with it, or returns null without
 * one.
 */
#include "engine/web/WebViewBackend.h"

namespace eng {

namespace {
WebViewBackend::Factory& factory() {
    static WebViewBackend::Factory f;
    return f;
}
} // namespace

void WebViewBackend::setFactory(Factory f) { factory() = std::move(f); }

std::unique_ptr<WebViewBackend> WebViewBackend::create() {
    if (!factory()) return nullptr;
    return factory()();
}

} // namespace eng
