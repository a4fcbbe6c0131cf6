#include "engine/web/gtk/GtkWebViewBackend.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/base/Log.h"

namespace eng {

namespace {

using Clock = std::chrono::steady_clock;

// GTK and WebKit belong to the one thread that started them, for the life of the process: every
// web view's page lives on this thread, which runs the default main context. The game thread
// only posts work to it and never iterates the main context itself, so nothing the browser does
// (layout, painting, pictures) lands in the game's frame.
class BrowserThread {
public:
    static BrowserThread& instance() {
        static auto* t = new BrowserThread; // never destroyed: back ends may go after the joiner
        return *t;
    }

    // Starts the thread the first time; false when GTK cannot start (no display) or after stop().
    bool start() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (state_ == State::Idle) {
            state_ = State::Starting;
            thread_ = std::thread([this] { run(); });
            changed_.wait(lock, [this] { return state_ != State::Starting; });
            if (state_ == State::Failed) {
                lock.unlock();
                thread_.join();
                log("WebView: no display for the browser engine (is DISPLAY set?)");
                return false;
            }
            // Stopped at exit, before the libraries the thread uses go away.
            static struct Joiner {
                ~Joiner() { BrowserThread::instance().stop(); }
            } joiner;
        }
        return state_ == State::Running;
    }

    // Runs fn on the thread after everything posted before it; false (fn dropped) when the thread
    // is not running.
    bool post(std::function<void()> fn) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ != State::Running) return false;
            tasks_.push_back(std::move(fn));
            wake = !scheduled_;
            scheduled_ = true;
        }
        if (wake) g_idle_add_full(G_PRIORITY_DEFAULT, drain, this, nullptr);
        return true;
    }

    // Runs what was posted so far, then ends the thread; later posts are dropped. False when the
    // thread did not end in time (it is then left behind, so the program can still exit).
    bool stop() {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ != State::Running) return true;
            tasks_.push_back([this] { quit_ = true; });
            state_ = State::Stopping;
            wake = !scheduled_;
            scheduled_ = true;
        }
        if (wake) g_idle_add_full(G_PRIORITY_DEFAULT, drain, this, nullptr);
        std::unique_lock<std::mutex> lock(mutex_);
        // A browser stuck in a call must not hold the program's exit for ever.
        const bool ended = changed_.wait_for(lock, std::chrono::seconds(10), [this] { return finished_; });
        state_ = State::Stopped;
        lock.unlock();
        if (ended) {
            thread_.join();
        } else {
            log("WebView: the browser thread did not stop; left behind");
            thread_.detach();
        }
        return ended;
    }

private:
    enum class State { Idle, Starting, Running, Failed, Stopping, Stopped };

    void run() {
        // The game's locale stays as it is: numbers are written and read the same everywhere,
        // and no thread changes the locale under another.
        gtk_disable_setlocale();
        const bool ok = gtk_init_check(nullptr, nullptr);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = ok ? State::Running : State::Failed;
        }
        changed_.notify_all();
        if (!ok) return;
        while (!quit_) g_main_context_iteration(nullptr, TRUE);
        // Let the engine finish tearing down the pages closed last.
        for (int i = 0; i < 200 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
    }

    static gboolean drain(gpointer self) {
        auto* t = static_cast<BrowserThread*>(self);
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(t->mutex_);
            tasks.swap(t->tasks_);
            t->scheduled_ = false;
        }
        for (auto& task : tasks) task();
        return G_SOURCE_REMOVE;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Idle;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false;
    bool finished_ = false;
    bool quit_ = false; // the thread's own
    std::thread thread_;
};

// Premultiplied BGRA (cairo's ARGB32 on little-endian machines) to straight RGBA.
void toRgba(const uint8_t* src, int stride, int w, int h, bool opaque, std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(w) * h * 4);
    uint8_t* d = out.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            const uint8_t a = opaque ? 255 : s[3];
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

// What the page hands the game: events in order, and the newest picture.
struct Inbox {
    struct Event {
        enum class Kind { Ask, Finished, Failed, History, Log };
        Kind kind;
        std::string text; // the address, or the log line
        uint64_t decision = 0; // Ask: what waits for the answer (Page::held_)
        bool canGoBack = false; // the history as the event left the page
    };
    std::mutex mutex;
    std::deque<Event> events;
    std::vector<uint8_t> frame;
    int frameW = 0, frameH = 0;
    bool frameReady = false;
};

// One web view's page, on the browser thread only: made and destroyed there, and every member
// is touched there alone. The game side holds the pointer just to post work for it.
class Page {
public:
    explicit Page(std::shared_ptr<Inbox> inbox) : inbox_(std::move(inbox)) {}

    void build() {
        serial_ = ++nextSerial();
        cancel_ = g_cancellable_new();
        live()[serial_] = this;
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
        // The page shows and nothing else: no script dialogs, no permissions, no files picked.
        g_signal_connect(view_, "script-dialog", G_CALLBACK(onScriptDialog), this);
        g_signal_connect(view_, "permission-request", G_CALLBACK(onPermissionRequest), this);
        g_signal_connect(view_, "run-file-chooser", G_CALLBACK(onFileChooser), this);
        // Nothing is ever saved: every download of this page's session stops before it starts.
        g_signal_connect(context_, "download-started", G_CALLBACK(onDownloadStarted), this);
        history_ = webkit_web_view_get_back_forward_list(WEBKIT_WEB_VIEW(view_));
        g_signal_connect(history_, "changed", G_CALLBACK(onHistoryChanged), this);
        gtk_window_set_default_size(GTK_WINDOW(window_), 16, 16);
        gtk_widget_show_all(window_);
    }

    // Runs last: nothing of the page calls back into it afterwards.
    ~Page() {
        live().erase(serial_);
        if (!view_) return;
        g_signal_handlers_disconnect_by_data(history_, this);
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(context_, this);
        if (timer_) g_source_remove(timer_);
        g_cancellable_cancel(cancel_);
        g_object_unref(cancel_);
        // Pages still waiting for the game's answer go nowhere.
        for (auto& [id, h] : held_) {
            if (!h.decision) continue;
            webkit_policy_decision_ignore(h.decision);
            g_object_unref(h.decision);
        }
        gtk_widget_destroy(window_);
        g_object_unref(context_);
    }

    void setSize(int w, int h, double zoom) {
        gtk_widget_set_size_request(view_, w, h);
        gtk_window_resize(GTK_WINDOW(window_), w, h);
        webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view_), zoom);
        width_ = w;
        height_ = h;
        sizeWaits_ = 0;
        wantSnapshot(0);
    }

    void load(const std::string& url) { webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), url.c_str()); }
    void reload() { webkit_web_view_reload(WEBKIT_WEB_VIEW(view_)); }
    void stopLoading() { webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(view_)); }
    void goBack() { webkit_web_view_go_back(WEBKIT_WEB_VIEW(view_)); }

    void setVisible(bool visible) {
        visible_ = visible;
        if (visible) wantSnapshot(0);
    }

    // The game's answer to an Ask.
    void answer(uint64_t id, const std::string& url, bool allow) {
        auto it = held_.find(id);
        if (it == held_.end()) return;
        Held h = std::move(it->second);
        held_.erase(it);
        const bool current = h.load == load_;
        switch (h.kind) {
        case Held::Kind::Response:
            // A refused page leaves the one shown as it was: no finished load to report.
            if (!allow && current) failedThisLoad_ = true;
            decide(h.decision, allow);
            g_object_unref(h.decision);
            break;
        case Held::Kind::NewWindow:
            // A page that opens a window opens it here instead, if the address is allowed.
            if (allow) {
                preAllowed_ = url;
                load(url);
            }
            break;
        case Held::Kind::Failure:
            if (allow && current) {
                send(Event::Kind::Log, h.log);
                send(Event::Kind::Failed, url);
            }
            break;
        }
    }

    void touch(WebTouchPhase phase, double x, double y) {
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
            const bool down = phase == WebTouchPhase::Down;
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

private:
    using Event = Inbox::Event;

    // What waits on this thread for the game's answer to an Ask.
    struct Held {
        enum class Kind {
            Response,  // the page's response, held before anything of it is shown
            NewWindow, // a window the page opens, to be loaded here if allowed
            Failure,   // a page that failed before its response: reported if allowed
        };
        Kind kind;
        WebKitPolicyDecision* decision = nullptr; // Response: holds a reference
        uint64_t load = 0;                        // the page load it belongs to
        std::string log;                          // Failure: the line logged when it is reported
    };

    // Pages by serial, for callbacks that may arrive after their page has gone.
    // Never destroyed: the last pages close while the program's statics are going.
    static std::unordered_map<uint64_t, Page*>& live() {
        static auto* pages = new std::unordered_map<uint64_t, Page*>;
        return *pages;
    }
    static uint64_t& nextSerial() {
        static uint64_t n = 0;
        return n;
    }

    void send(Event::Kind kind, std::string text, uint64_t decision = 0) {
        Event e{kind, std::move(text), decision, webkit_web_view_can_go_back(WEBKIT_WEB_VIEW(view_)) != FALSE};
        std::lock_guard<std::mutex> lock(inbox_->mutex);
        inbox_->events.push_back(std::move(e));
    }

    void wantSnapshot(int ms) {
        const auto due = Clock::now() + std::chrono::milliseconds(ms);
        if (due < snapshotDue_) snapshotDue_ = due;
        scheduleSnapshot();
    }

    // Takes a picture when one is due, or sets the timer for the next. While a page shows it may
    // animate: a fresh picture five times a second.
    void scheduleSnapshot() {
        if (!visible_ || snapshotting_ || width_ <= 0 || height_ <= 0) return;
        auto due = snapshotDue_;
        if (loadedOnce_) due = std::min(due, lastSnapshot_ + std::chrono::milliseconds(200));
        if (due == Clock::time_point::max()) return;
        auto now = Clock::now();
        if (due <= now && sizeWaits_ < 30 &&
            (gtk_widget_get_allocated_width(view_) != width_ || gtk_widget_get_allocated_height(view_) != height_)) {
            // The page has not been laid out at its new size yet: a picture now would have the old
            // one. Waits up to half a second for the layout after each new size, then takes what
            // there is.
            ++sizeWaits_;
            due = now + std::chrono::milliseconds(16);
        } else if (due <= now) {
            snapshotting_ = true;
            lastSnapshot_ = now;
            snapshotDue_ = Clock::time_point::max();
            webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(view_), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                         WEBKIT_SNAPSHOT_OPTIONS_NONE, cancel_, onSnapshot,
                                         reinterpret_cast<gpointer>(static_cast<uintptr_t>(serial_)));
            return;
        }
        if (timer_ && timerDue_ <= due) return;
        if (timer_) g_source_remove(timer_);
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
        timerDue_ = due;
        timer_ = g_timeout_add(static_cast<guint>(std::max<int64_t>(ms, 1)), onTimer, this);
    }

    static gboolean onTimer(gpointer self) {
        auto* p = static_cast<Page*>(self);
        p->timer_ = 0;
        p->scheduleSnapshot();
        return G_SOURCE_REMOVE;
    }

    void ask(std::string url, Held h) {
        const uint64_t id = ++nextHeld_;
        h.load = load_;
        held_.emplace(id, std::move(h));
        send(Event::Kind::Ask, std::move(url), id);
    }

    // True when the address is the one the game allowed before its load began (a new window's);
    // either way that allowance is spent.
    bool takePreAllowed(const std::string& url) {
        const bool same = !preAllowed_.empty() && preAllowed_ == url;
        preAllowed_.clear();
        return same;
    }

    // True for a response its server offers as a file to save (Content-Disposition: attachment).
    static bool isAttachment(WebKitResponsePolicyDecision* r) {
        WebKitURIResponse* response = webkit_response_policy_decision_get_response(r);
        SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
        if (!headers) return false;
        const char* value = soup_message_headers_get_one(headers, "Content-Disposition");
        if (!value) return false;
        std::string v = value;
        std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const size_t start = v.find_first_not_of(" \t");
        return start != std::string::npos && v.compare(start, 10, "attachment") == 0;
    }

    // An allowed page is shown if the engine can show it; a file it cannot show, or one its
    // server offers to save, is neither shown nor saved.
    static void decide(WebKitPolicyDecision* d, bool allow) {
        auto* r = WEBKIT_RESPONSE_POLICY_DECISION(d);
        if (allow && webkit_response_policy_decision_is_mime_type_supported(r) && !isAttachment(r))
            webkit_policy_decision_use(d);
        else
            webkit_policy_decision_ignore(d);
    }

    // A download (a link with the download attribute, tapped or clicked by script, or anything
    // else that would save a file) stops before it starts: no destination, nothing written.
    static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
        g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
        webkit_download_cancel(download);
        static_cast<Page*>(self)->send(Event::Kind::Log, "WebView: a download was refused");
    }
    static gboolean onDecideDestination(WebKitDownload* download, gchar*, gpointer) {
        webkit_download_cancel(download);
        return TRUE; // handled: no destination is set
    }

    // alert, confirm and prompt are answered at once (no, empty) and show nothing, so a page
    // calling them never waits; a page asking to be left is left.
    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            webkit_script_dialog_prompt_set_text(dialog, "");
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            break;
        default:
            break;
        }
        return TRUE;
    }
    static gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    static gboolean onFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }

    // The game is asked about navigations of the page (the main frame) only; frames inside it load
    // in place. WebKitGTK's navigation decision cannot tell a frame's navigation from the page's (a
    // frame's first load, its redirects, links, scripts and history look the same); its response
    // decision can (is_main_frame_main_resource). So every navigation passes its request stage, and
    // the page's are asked about at their response, once each, before anything of the new page
    // shows: a redirected load with the address it ends at; a refused one leaves the page shown as
    // it was, though its request has gone out and the page has stopped what it was still loading.
    // A page that fails before any response (no connection, an address the engine cannot show) is
    // asked about when it fails; its failure is reported only if allowed, so an address the game
    // refuses is never a failed page. A new window is always a page: asked at once, and loaded here
    // if allowed (its response is not asked about again).
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType type, gpointer self) {
        auto* p = static_cast<Page*>(self);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE; // on to its response
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            WebKitNavigationAction* nav =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
            webkit_policy_decision_ignore(d);
            p->ask(uri ? uri : "", Held{Held::Kind::NewWindow, nullptr, 0, {}});
            return TRUE;
        }
        auto* r = WEBKIT_RESPONSE_POLICY_DECISION(d);
        // A frame's page loads in place, never asked about; a file a frame offers that the engine
        // cannot show is not saved either (its default would download it unasked).
        if (!webkit_response_policy_decision_is_main_frame_main_resource(r)) {
            decide(d, true);
            return TRUE;
        }
        const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(r));
        std::string url = uri ? uri : "";
        p->askedThisLoad_ = true;
        if (p->takePreAllowed(url)) {
            decide(d, true);
            return TRUE;
        }
        // Held until the game answers from its next frame.
        p->ask(std::move(url), Held{Held::Kind::Response, WEBKIT_POLICY_DECISION(g_object_ref(d)), 0, {}});
        return TRUE;
    }

    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    static void onHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer self) {
        static_cast<Page*>(self)->send(Event::Kind::History, "");
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent e, gpointer self) {
        auto* p = static_cast<Page*>(self);
        if (e == WEBKIT_LOAD_STARTED) {
            ++p->load_;
            p->failedThisLoad_ = false;
            p->askedThisLoad_ = false;
        }
        if (e == WEBKIT_LOAD_FINISHED && !p->failedThisLoad_) {
            const char* uri = webkit_web_view_get_uri(view);
            p->send(Event::Kind::Finished, uri ? uri : "");
            p->loadedOnce_ = true;
            p->wantSnapshot(0);
        }
    }

    // Only the page's own loads fail here; a frame's failure stays inside the page. Returns TRUE
    // always: no built-in error page, the game shows its own message.
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
        auto* p = static_cast<Page*>(self);
        // A load stopped or refused (by the game, or a file not shown) is not a failure of the page.
        if (error && (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)))
            return TRUE;
        p->failedThisLoad_ = true;
        std::string url = uri ? uri : "";
        std::string line = "WebView: " + url + " failed: " + (error ? error->message : "");
        if (p->askedThisLoad_ || p->takePreAllowed(url)) {
            p->send(Event::Kind::Log, std::move(line));
            p->send(Event::Kind::Failed, std::move(url));
        } else {
            // Failed before its response, so never asked about: a failure only if the game allows it.
            p->ask(std::move(url), Held{Held::Kind::Failure, nullptr, 0, std::move(line)});
        }
        return TRUE;
    }

    static void onSnapshot(GObject* source, GAsyncResult* result, gpointer serial) {
        GError* error = nullptr;
        cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error) g_error_free(error);
        auto it = live().find(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(serial)));
        if (it == live().end()) {
            if (s) cairo_surface_destroy(s); // the page is gone
            return;
        }
        Page* p = it->second;
        p->snapshotting_ = false;
        if (s) {
            p->hand(s);
            cairo_surface_destroy(s);
        }
        p->scheduleSnapshot();
    }

    // Turns the picture into RGBA here, off the game's thread, and leaves it for the game.
    void hand(cairo_surface_t* s) {
        cairo_surface_flush(s);
        const cairo_format_t f = cairo_image_surface_get_format(s);
        if (f != CAIRO_FORMAT_ARGB32 && f != CAIRO_FORMAT_RGB24) return;
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        if (w <= 0 || h <= 0) return;
        toRgba(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), w, h, f == CAIRO_FORMAT_RGB24, spare_);
        std::lock_guard<std::mutex> lock(inbox_->mutex);
        inbox_->frame.swap(spare_);
        inbox_->frameW = w;
        inbox_->frameH = h;
        inbox_->frameReady = true;
    }

    std::shared_ptr<Inbox> inbox_;
    uint64_t serial_ = 0;
    GtkWidget* window_ = nullptr;
    GtkWidget* view_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitBackForwardList* history_ = nullptr;
    GCancellable* cancel_ = nullptr;
    std::map<uint64_t, Held> held_; // by the id the Ask carried
    uint64_t nextHeld_ = 0;
    uint64_t load_ = 0;       // page loads started so far
    std::string preAllowed_;  // see takePreAllowed
    bool failedThisLoad_ = false; // or refused: the load's end is no finished page
    bool askedThisLoad_ = false;  // the game has been asked about the page this load brings
    bool loadedOnce_ = false;
    bool visible_ = true;
    bool pressed_ = false;
    bool snapshotting_ = false;
    int width_ = 0, height_ = 0;
    Clock::time_point snapshotDue_ = Clock::time_point::max();
    Clock::time_point lastSnapshot_{};
    guint timer_ = 0;
    Clock::time_point timerDue_{};
    int sizeWaits_ = 0; // pictures put off while the page takes its new size
    std::vector<uint8_t> spare_;
};

// The game's side of a web view: every call becomes work posted, in order, to the page on the
// browser thread; pump() takes the page's events out and runs the handlers on the game thread.
class GtkWebViewBackend final : public WebViewBackend {
public:
    explicit GtkWebViewBackend(BrowserThread& thread)
        : thread_(thread), inbox_(std::make_shared<Inbox>()), page_(new Page(inbox_)) {
        post([](Page& p) { p.build(); });
    }

    ~GtkWebViewBackend() override {
        Page* page = page_;
        // If the thread has already stopped (the program is ending), the page is left as it is.
        thread_.post([page] { delete page; });
    }

    void setEvents(WebViewEvents events) override { events_ = std::move(events); }

    void setSize(int w, int h, double zoom) override {
        post([w, h, zoom](Page& p) { p.setSize(w, h, zoom); });
    }
    void loadURL(const std::string& url) override {
        post([url](Page& p) { p.load(url); });
    }
    void reload() override { post([](Page& p) { p.reload(); }); }
    void stopLoading() override { post([](Page& p) { p.stopLoading(); }); }
    bool canGoBack() const override { return canGoBack_; }
    void goBack() override { post([](Page& p) { p.goBack(); }); }
    void setVisible(bool visible) override {
        post([visible](Page& p) { p.setVisible(visible); });
    }
    void touch(WebTouchPhase phase, double x, double y) override {
        post([phase, x, y](Page& p) { p.touch(phase, x, y); });
    }

    void pump() override {
        std::deque<Inbox::Event> events;
        {
            std::lock_guard<std::mutex> lock(inbox_->mutex);
            events.swap(inbox_->events);
        }
        for (Inbox::Event& e : events) {
            canGoBack_ = e.canGoBack;
            switch (e.kind) {
            case Inbox::Event::Kind::Ask: {
                const bool allow = events_.shouldStartLoading ? events_.shouldStartLoading(e.text) : true;
                post([id = e.decision, url = std::move(e.text), allow](Page& p) { p.answer(id, url, allow); });
                break;
            }
            case Inbox::Event::Kind::Finished:
                if (events_.didFinishLoading) events_.didFinishLoading(e.text);
                break;
            case Inbox::Event::Kind::Failed:
                if (events_.didFailLoading) events_.didFailLoading(e.text);
                break;
            case Inbox::Event::Kind::Log:
                logLine(e.text);
                break;
            case Inbox::Event::Kind::History:
                break;
            }
        }
    }

    bool takeFrame(int& width, int& height, std::vector<uint8_t>& rgba) override {
        std::lock_guard<std::mutex> lock(inbox_->mutex);
        if (!inbox_->frameReady) return false;
        inbox_->frameReady = false;
        width = inbox_->frameW;
        height = inbox_->frameH;
        rgba.swap(inbox_->frame);
        return true;
    }

private:
    template <class F> void post(F fn) {
        thread_.post([page = page_, fn = std::move(fn)] { fn(*page); });
    }

    BrowserThread& thread_;
    std::shared_ptr<Inbox> inbox_;
    Page* page_; // the browser thread's; deleted there after the last work posted for it
    WebViewEvents events_;
    bool canGoBack_ = false;
};

} // namespace

std::unique_ptr<WebViewBackend> createGtkWebViewBackend() {
    BrowserThread& thread = BrowserThread::instance();
    if (!thread.start()) return nullptr;
    return std::make_unique<GtkWebViewBackend>(thread);
}

void installGtkWebViewBackend() { WebViewBackend::setFactory(createGtkWebViewBackend); }

bool shutdownGtkWebViews() { return BrowserThread::instance().stop(); }

} // namespace eng
