#include "engine/web/gtk/GtkWebViewBackend.h"

#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <cstring>
#include <deque>

#include "engine/base/Log.h"

namespace eng {

namespace {

using Clock = std::chrono::steady_clock;

bool gtkReady() {
    static int state = 0; // 0 untried, 1 ready, -1 unavailable
    if (state == 0) {
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
        if (state < 0) log("WebView: no display for the browser engine (is DISPLAY set?)");
    }
    return state > 0;
}

// Premultiplied BGRA (cairo's ARGB32 on little-endian machines) to straight RGBA.
void toRgba(const uint8_t* src, int stride, int w, int h, std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(w) * h * 4);
    uint8_t* d = out.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            uint8_t a = s[3];
            if (a == 255 || a == 0) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            } else {
                d[0] = static_cast<uint8_t>(std::min(255, s[2] * 255 / a));
                d[1] = static_cast<uint8_t>(std::min(255, s[1] * 255 / a));
                d[2] = static_cast<uint8_t>(std::min(255, s[0] * 255 / a));
            }
            d[3] = a;
        }
    }
}

class GtkWebViewBackend final : public WebViewBackend {
public:
    GtkWebViewBackend() {
        window_ = gtk_offscreen_window_new();
        // A private, in-memory session: nothing the pages store outlives the game.
        context_ = webkit_web_context_new_ephemeral();
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        view_ = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings, nullptr));
        g_object_unref(settings);
        gtk_container_add(GTK_CONTAINER(window_), view_);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
        gtk_window_set_default_size(GTK_WINDOW(window_), 16, 16);
        gtk_widget_show_all(window_);
    }

    ~GtkWebViewBackend() override {
        {
            std::lock_guard<std::mutex> lock(convMutex_);
            stopping_ = true;
        }
        convWake_.notify_one();
        converter_.join();
        if (toConvert_) cairo_surface_destroy(toConvert_);
        g_signal_handlers_disconnect_by_data(view_, this);
        if (snapshotting_) g_cancellable_cancel(cancel_);
        g_object_unref(cancel_);
        gtk_widget_destroy(window_);
        g_object_unref(context_);
        // Let the engine finish tearing the page down.
        for (int i = 0; i < 50 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
    }

    void setEvents(WebViewEvents events) override { events_ = std::move(events); }

    void setSize(int w, int h, double zoom) override {
        gtk_widget_set_size_request(view_, w, h);
        gtk_window_resize(GTK_WINDOW(window_), w, h);
        webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view_), zoom);
        width_ = w;
        height_ = h;
        wantSnapshot(0);
    }

    void loadURL(const std::string& url) override { webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), url.c_str()); }
    void reload() override { webkit_web_view_reload(WEBKIT_WEB_VIEW(view_)); }
    void stopLoading() override { webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(view_)); }
    bool canGoBack() const override { return webkit_web_view_can_go_back(WEBKIT_WEB_VIEW(view_)); }
    void goBack() override { webkit_web_view_go_back(WEBKIT_WEB_VIEW(view_)); }

    void setVisible(bool visible) override {
        visible_ = visible;
        if (visible) wantSnapshot(0);
    }

    void touch(WebTouchPhase phase, double x, double y) override {
        GdkWindow* win = gtk_widget_get_window(view_);
        if (!win) return;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(win));
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (phase == WebTouchPhase::Cancel) {
            // Released far outside the page: nothing under the finger is clicked.
            x = -10000;
            y = -10000;
        }
        GdkEvent* ev = nullptr;
        if (phase == WebTouchPhase::Move) {
            ev = gdk_event_new(GDK_MOTION_NOTIFY);
            ev->motion.window = GDK_WINDOW(g_object_ref(win));
            ev->motion.send_event = TRUE;
            ev->motion.time = GDK_CURRENT_TIME;
            ev->motion.x = ev->motion.x_root = x;
            ev->motion.y = ev->motion.y_root = y;
            ev->motion.state = pressed_ ? GDK_BUTTON1_MASK : 0;
        } else {
            bool down = phase == WebTouchPhase::Down;
            ev = gdk_event_new(down ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
            ev->button.window = GDK_WINDOW(g_object_ref(win));
            ev->button.send_event = TRUE;
            ev->button.time = GDK_CURRENT_TIME;
            ev->button.x = ev->button.x_root = x;
            ev->button.y = ev->button.y_root = y;
            ev->button.button = 1;
            ev->button.state = down ? 0 : GDK_BUTTON1_MASK;
            pressed_ = down;
        }
        if (pointer) gdk_event_set_device(ev, pointer);
        gtk_widget_event(view_, ev);
        gdk_event_free(ev);
        wantSnapshot(50);
    }

    void pump() override {
        for (int i = 0; i < 200 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
        while (!pending_.empty()) {
            Pending p = std::move(pending_.front());
            pending_.pop_front();
            if (p.failed) {
                if (events_.didFailLoading) events_.didFailLoading(p.url);
            } else if (events_.didFinishLoading) {
                events_.didFinishLoading(p.url);
            }
        }
        auto now = Clock::now();
        if (visible_ && !snapshotting_ && !converting_ && width_ > 0 && height_ > 0 && (snapshotDue_ <= now || periodicDue(now))) {
            snapshotting_ = true;
            lastSnapshot_ = now;
            snapshotDue_ = Clock::time_point::max();
            webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(view_), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                         WEBKIT_SNAPSHOT_OPTIONS_NONE, cancel_, onSnapshot, this);
        }
    }

    bool takeFrame(int& width, int& height, std::vector<uint8_t>& rgba) override {
        std::lock_guard<std::mutex> lock(convMutex_);
        if (!frameReady_) return false;
        frameReady_ = false;
        width = frameW_;
        height = frameH_;
        rgba.swap(frame_);
        return true;
    }

private:
    struct Pending {
        std::string url;
        bool failed = false;
    };

    bool periodicDue(Clock::time_point now) const {
        // While a page shows it may animate: a fresh picture five times a second.
        return loadedOnce_ && now - lastSnapshot_ >= std::chrono::milliseconds(200);
    }

    void wantSnapshot(int ms) {
        auto due = Clock::now() + std::chrono::milliseconds(ms);
        if (due < snapshotDue_) snapshotDue_ = due;
    }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType type, gpointer self) {
        auto* b = static_cast<GtkWebViewBackend*>(self);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        WebKitNavigationAction* nav =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
        std::string url = uri ? uri : "";
        bool allow = b->events_.shouldStartLoading ? b->events_.shouldStartLoading(url) : true;
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // A page that opens a window opens it here instead, if the address is allowed.
            webkit_policy_decision_ignore(d);
            if (allow) webkit_web_view_load_uri(WEBKIT_WEB_VIEW(b->view_), url.c_str());
            return TRUE;
        }
        if (allow) webkit_policy_decision_use(d);
        else webkit_policy_decision_ignore(d);
        return TRUE;
    }

    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent e, gpointer self) {
        auto* b = static_cast<GtkWebViewBackend*>(self);
        if (e == WEBKIT_LOAD_STARTED) b->failedThisLoad_ = false;
        if (e == WEBKIT_LOAD_FINISHED && !b->failedThisLoad_) {
            const char* uri = webkit_web_view_get_uri(view);
            b->pending_.push_back({uri ? uri : "", false});
            b->loadedOnce_ = true;
            b->wantSnapshot(0);
        }
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
        auto* b = static_cast<GtkWebViewBackend*>(self);
        // A load we stopped or refused is not a failure of the page.
        if (error && (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                      error->domain == WEBKIT_POLICY_ERROR))
            return FALSE;
        b->failedThisLoad_ = true;
        log("WebView: %s failed: %s", uri ? uri : "", error ? error->message : "");
        b->pending_.push_back({uri ? uri : "", true});
        return TRUE; // no built-in error page: the game shows its own message
    }

    static void onSnapshot(GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            g_error_free(error);
            return; // the back end is gone
        }
        auto* b = static_cast<GtkWebViewBackend*>(self);
        b->snapshotting_ = false;
        if (!s) {
            if (error) g_error_free(error);
            return;
        }
        cairo_surface_flush(s);
        const cairo_format_t f = cairo_image_surface_get_format(s);
        if (f != CAIRO_FORMAT_ARGB32 && f != CAIRO_FORMAT_RGB24) {
            cairo_surface_destroy(s);
            return;
        }
        // Turning the picture into RGBA takes milliseconds: the converter thread does it, so the
        // game's frame only hands the surface over.
        {
            std::lock_guard<std::mutex> lock(b->convMutex_);
            if (b->toConvert_) cairo_surface_destroy(b->toConvert_);
            b->toConvert_ = s;
        }
        b->converting_ = true;
        b->convWake_.notify_one();
    }

    void convertLoop() {
        std::vector<uint8_t> buf;
        for (;;) {
            cairo_surface_t* s = nullptr;
            {
                std::unique_lock<std::mutex> lock(convMutex_);
                convWake_.wait(lock, [this] { return stopping_ || toConvert_; });
                if (stopping_) return;
                s = toConvert_;
                toConvert_ = nullptr;
            }
            const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
            toRgba(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), w, h, buf);
            if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24)
                for (size_t i = 3; i < buf.size(); i += 4) buf[i] = 255;
            cairo_surface_destroy(s);
            {
                std::lock_guard<std::mutex> lock(convMutex_);
                frame_.swap(buf);
                frameW_ = w;
                frameH_ = h;
                frameReady_ = w > 0 && h > 0;
            }
            converting_ = false;
        }
    }

    GtkWidget* window_ = nullptr;
    GtkWidget* view_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    GCancellable* cancel_ = g_cancellable_new();
    WebViewEvents events_;
    std::deque<Pending> pending_;
    bool failedThisLoad_ = false;
    bool loadedOnce_ = false;
    bool visible_ = true;
    bool pressed_ = false;
    bool snapshotting_ = false;
    int width_ = 0, height_ = 0;
    Clock::time_point snapshotDue_ = Clock::time_point::max();
    Clock::time_point lastSnapshot_{};
    // The converter thread and what it shares with the game thread (under convMutex_).
    std::mutex convMutex_;
    std::condition_variable convWake_;
    cairo_surface_t* toConvert_ = nullptr;
    bool stopping_ = false;
    std::atomic<bool> converting_{false};
    std::vector<uint8_t> frame_;
    int frameW_ = 0, frameH_ = 0;
    bool frameReady_ = false;
    std::thread converter_{[this] { convertLoop(); }};
};

} // namespace

std::unique_ptr<WebViewBackend> createGtkWebViewBackend() {
    if (!gtkReady()) return nullptr;
    return std::make_unique<GtkWebViewBackend>();
}

void installGtkWebViewBackend() { WebViewBackend::setFactory(createGtkWebViewBackend); }

} // namespace eng
