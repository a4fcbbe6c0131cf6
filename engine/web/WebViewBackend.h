#pragma once
// What a browser engine must do for the web view node. A back end renders the page off screen
// and hands finished pictures to the node, which draws them where it lies; it reports navigation
// through the events below, always from pump() on the game's thread, never from inside a call the
// node makes. The desktop back end is WebKitGTK (engine/web/gtk); Android's goes through JNI.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct WebViewEvents {
    // A navigation of the page itself is about to show a new page; false refuses it, and the page
    // shown stays as it was. Frames inside the page load in place and are never asked about. Asked
    // once per navigation, before anything of the new page shows: Android asks before the request
    // goes out; the desktop once the response has arrived (WebKitGTK cannot tell a frame's request
    // from the page's), with the address a redirect ends at, or when the page fails before one.
    // Neither asks about a walk back through the history (its pages were asked about); the desktop
    // cannot ask about a page with no response at all (about:blank).
    std::function<bool(const std::string& url)> shouldStartLoading;
    std::function<void(const std::string& url)> didFinishLoading;
    // The page could not be loaded (no connection, refused, a broken address).
    std::function<void(const std::string& url)> didFailLoading;
};

enum class WebTouchPhase { Down, Move, Up, Cancel };

class WebViewBackend {
public:
    virtual ~WebViewBackend() = default;

    virtual void setEvents(WebViewEvents events) = 0;
    // The page area in pixels, and how many pixels one CSS pixel takes (the page's zoom).
    virtual void setSize(int pixelWidth, int pixelHeight, double zoom) = 0;
    virtual void loadURL(const std::string& url) = 0;
    virtual void reload() = 0;
    virtual void stopLoading() = 0;
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;
    // Hidden pages keep loading but are not rendered.
    virtual void setVisible(bool visible) = 0;
    // A finger on the page, in page pixels from its top left corner.
    virtual void touch(WebTouchPhase phase, double x, double y) = 0;
    // Where the node lies on the screen, in screen pixels from the top left corner, whenever
    // that changes. A back end that shows the page as a platform view over the game's surface
    // (Android) places it there and hands no pictures; one that renders off screen ignores it.
    virtual void setScreenRect(int x, int y, int width, int height) {}
    // Runs the engine's pending work and delivers its events; once per frame.
    virtual void pump() = 0;
    // Moves the newest finished picture (RGBA, straight alpha, rows from the top) into the
    // arguments; false when there is none since the last call.
    virtual bool takeFrame(int& width, int& height, std::vector<uint8_t>& rgba) = 0;

    using Factory = std::function<std::unique_ptr<WebViewBackend>()>;
    // The program installs the back end of its platform; without one, web views load nothing and
    // report every load as failed.
    static void setFactory(Factory factory);
    static std::unique_ptr<WebViewBackend> create();
};

} // namespace eng
