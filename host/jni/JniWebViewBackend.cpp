/*
 * Shows engine web views through static methods of a Java class. A view has two numbers: a handle
 * chosen here, which Java passes back in its callbacks, and an id returned by Java's create, which
 * goes with the calls to Java. installJniWebViewBackend must succeed first; it fills g_java and
 * sets the factory. Java callbacks do not run the game's handlers themselves: they leave questions
 * and events in the view's Shared, and pump takes them out on the game thread. A navigation
 * question blocks its Java thread until pump answers, the view closes or the timeout passes.
 */
#include "host/jni/JniWebViewBackend.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "engine/base/Log.h"
#include "host/jni/JniSupport.h"

namespace zelto::jni {
namespace {

// The class and its methods, looked up once at install.
struct JavaSide {
    jclass cls = nullptr; // global reference
    // Only create, load and remove are required at install. The others may be null, and the calls
    // that use them then do nothing, or return false for canGoBack.
    jmethodID create = nullptr, load = nullptr, reload = nullptr, stopLoading = nullptr, goBack = nullptr,
              canGoBack = nullptr, setVisible = nullptr, setRect = nullptr, setZoom = nullptr, remove = nullptr;
};
JavaSide g_java;
std::mutex g_javaMutex;

// What one view shares between the game thread and the Java UI thread.
struct Shared {
    // Guards the queues, the answers, nextQuestion and closed. gameThread is set before the view
    // is put in g_views and does not change afterwards.
    std::mutex mutex;
    // Signalled when pump stores an answer and when the view closes. Several Java threads may wait
    // on it, each for its own question id.
    std::condition_variable answered;
    struct Question {
        uint64_t id;
        std::string url;
    };
    std::deque<Question> questions;         // should-start, waiting for the game thread
    std::map<uint64_t, bool> answers;       // answered, not yet picked up by the Java thread
    std::deque<std::pair<std::string, bool>> events; // did-finish (false) / did-fail (true)
    uint64_t nextQuestion = 1;
    bool closed = false;
    std::thread::id gameThread; // the thread that pumps: it can never wait for itself
};

// Views by the handle the Java side was given; a callback for a handle no longer here is for a
// view that is gone.
std::mutex g_viewsMutex;
// Shared ownership lets a callback that has already found its view go on using the Shared after
// the back end is destroyed.
std::map<jlong, std::shared_ptr<Shared>> g_views;
// Handles count up and are not reused, so a late callback cannot reach a newer view.
std::atomic<jlong> g_nextHandle{1};

// The map's lock is released before the caller locks the view's own mutex. The two are not held
// together anywhere, so they need no order between them.
std::shared_ptr<Shared> viewFor(jlong handle) {
    std::lock_guard<std::mutex> lock(g_viewsMutex);
    auto it = g_views.find(handle);
    return it == g_views.end() ? nullptr : it->second;
}

// Answers whether Java may follow a navigation, by queueing the question and waiting for pump. An
// unknown handle, a closed view or a missing answer all mean refusal.
jboolean JNICALL nativeShouldStartLoading(JNIEnv* env, jclass, jlong handle, jstring jurl) {
    const std::string url = fromJString(env, jurl);
    std::shared_ptr<Shared> s = viewFor(handle);
    if (!s) return JNI_FALSE;
    std::unique_lock<std::mutex> lock(s->mutex);
    if (s->closed) return JNI_FALSE;
    if (std::this_thread::get_id() == s->gameThread) {
        // Asked from inside a call the game made: the game cannot answer before it returns.
        eng::log("WebView: asked about a navigation on the game thread; refused");
        return JNI_FALSE;
    }
    // The id ties the answer to this question, even when the same address is asked about twice.
    const uint64_t id = s->nextQuestion++;
    s->questions.push_back({id, url});
    // Waiting releases the mutex, which pump needs to take the question and store the answer. The
    // condition is tested again at each wake-up, so an answer to another question does not end
    // this wait.
    const bool got = s->answered.wait_for(lock, kAnswerTimeout, [&] { return s->closed || s->answers.count(id); });
    bool allow = false;
    // Closing wins over an answer that came at the same time: a view being removed starts no
    // navigation.
    if (got && !s->closed) {
        allow = s->answers[id];
        s->answers.erase(id);
    } else {
        // Unanswered: the game is not running its frames (paused) or the view went. Drop the
        // question so a late pump does not ask the game about a navigation already decided.
        std::erase_if(s->questions, [id](const Shared::Question& q) { return q.id == id; });
        // An answer can be present here if pump stored it and the view closed before this thread
        // woke.
        s->answers.erase(id);
        if (!got) eng::log("WebView: no answer in time; the navigation is refused");
    }
    return allow ? JNI_TRUE : JNI_FALSE;
}

// The Java string is copied at once, since its reference is valid only during the callback. Unlike
// a navigation question this does not wait; the event stays queued until the next pump, and is
// dropped if the view is gone or closed.
void queueEvent(JNIEnv* env, jlong handle, jstring jurl, bool failed) {
    std::string url = fromJString(env, jurl);
    std::shared_ptr<Shared> s = viewFor(handle);
    if (!s) return;
    std::lock_guard<std::mutex> lock(s->mutex);
    if (!s->closed) s->events.emplace_back(std::move(url), failed);
}

void JNICALL nativeDidFinishLoading(JNIEnv* env, jclass, jlong handle, jstring url) {
    queueEvent(env, handle, url, false);
}
void JNICALL nativeDidFailLoading(JNIEnv* env, jclass, jlong handle, jstring url) {
    queueEvent(env, handle, url, true);
}

// The engine's side of one view. It shares its Shared with the callbacks through g_views and sends
// its own calls to Java under id_.
class JniWebViewBackend : public eng::WebViewBackend {
public:
    JniWebViewBackend(jlong handle, jint viewId, std::shared_ptr<Shared> shared)
        : handle_(handle), id_(viewId), shared_(std::move(shared)) {}

    // The order matters: first the handle goes, so new callbacks find no view; then closed is set
    // for callbacks that already hold the Shared; then waiting threads are woken. The Java remove
    // call comes last, with no lock held, so a thread blocked in a question has been released even
    // if the removal needs it.
    ~JniWebViewBackend() override {
        {
            std::lock_guard<std::mutex> lock(g_viewsMutex);
            g_views.erase(handle_);
        }
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->closed = true;
            shared_->questions.clear();
            shared_->events.clear();
        }
        shared_->answered.notify_all();
        callVoid(g_java.remove, "remove");
    }

    void setEvents(eng::WebViewEvents events) override { events_ = std::move(events); }
    // Only the zoom is passed on; the view's size reaches Java through setScreenRect.
    void setSize(int, int, double zoom) override {
        if (JNIEnv* env = currentEnv(); env && g_java.setZoom) {
            env->CallStaticVoidMethod(g_java.cls, g_java.setZoom, id_, static_cast<jfloat>(zoom));
            clearException(env, "ZeltoWebView.setZoom");
        }
    }
    void setScreenRect(int x, int y, int w, int h) override {
        if (JNIEnv* env = currentEnv(); env && g_java.setRect) {
            env->CallStaticVoidMethod(g_java.cls, g_java.setRect, id_, x, y, w, h);
            clearException(env, "ZeltoWebView.setRect");
        }
    }
    void loadURL(const std::string& url) override {
        JNIEnv* env = currentEnv();
        if (!env || !g_java.load) return;
        jstring j = toJString(env, url);
        if (!j) {
            // The failed string creation may have left an exception pending, which must not stay
            // for the next JNI call.
            clearException(env, "ZeltoWebView.load");
            return;
        }
        env->CallStaticVoidMethod(g_java.cls, g_java.load, id_, j);
        clearException(env, "ZeltoWebView.load");
        // On a natively attached thread the reference would otherwise last until the thread
        // detaches, adding one for each page loaded.
        env->DeleteLocalRef(j);
    }
    void reload() override { callVoid(g_java.reload, "reload"); }
    void stopLoading() override { callVoid(g_java.stopLoading, "stopLoading"); }
    void goBack() override { callVoid(g_java.goBack, "goBack"); }
    // False also when there is no environment, when the Java class lacks the method or when it
    // throws.
    bool canGoBack() const override {
        JNIEnv* env = currentEnv();
        if (!env || !g_java.canGoBack) return false;
        jboolean r = env->CallStaticBooleanMethod(g_java.cls, g_java.canGoBack, id_);
        if (clearException(env, "ZeltoWebView.canGoBack")) return false;
        return r == JNI_TRUE;
    }
    void setVisible(bool visible) override {
        if (JNIEnv* env = currentEnv(); env && g_java.setVisible) {
            env->CallStaticVoidMethod(g_java.cls, g_java.setVisible, id_, visible ? JNI_TRUE : JNI_FALSE);
            clearException(env, "ZeltoWebView.setVisible");
        }
    }
    // The platform view shows the page itself: no touches or pictures go through the node.
    void touch(eng::WebTouchPhase, double, double) override {}
    bool takeFrame(int&, int&, std::vector<uint8_t>&) override { return false; }

    // Must run regularly on the thread that created the view. Between two pumps, questions wait
    // and run towards their timeout, and events pile up.
    void pump() override {
        // Questions first: the Java UI thread is waiting for them.
        for (;;) {
            Shared::Question q;
            {
                // Locked only to take one question out. The handler below runs unlocked, so
                // callbacks can go on queueing meanwhile; a question that arrives during a handler
                // is still answered in this pump.
                std::lock_guard<std::mutex> lock(shared_->mutex);
                if (shared_->questions.empty()) break;
                q = std::move(shared_->questions.front());
                shared_->questions.pop_front();
            }
            // Without a handler navigation is allowed, whereas a question that gets no answer in
            // time is refused.
            const bool allow = events_.shouldStartLoading ? events_.shouldStartLoading(q.url) : true;
            {
                std::lock_guard<std::mutex> lock(shared_->mutex);
                if (shared_->closed) return;
                shared_->answers[q.id] = allow;
            }
            shared_->answered.notify_all();
        }
        std::deque<std::pair<std::string, bool>> events;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            // Takes the whole queue in one step, so the handlers run without the lock. Events that
            // arrive while they run wait for the next pump.
            events.swap(shared_->events);
        }
        // A handler may remove the node (and this back end with it) only after pump returns:
        // the node keeps itself alive through its update.
        for (auto& [url, failed] : events) {
            if (failed) {
                if (events_.didFailLoading) events_.didFailLoading(url);
            } else if (events_.didFinishLoading) {
                events_.didFinishLoading(url);
            }
        }
    }

private:
    // For the Java methods that take just the view id, signature "(I)V"; any other signature would
    // misread the arguments. A null method id makes the call do nothing.
    void callVoid(jmethodID m, const char* what) const {
        JNIEnv* env = currentEnv();
        if (!env || !m) return;
        env->CallStaticVoidMethod(g_java.cls, m, id_);
        clearException(env, what);
    }

    jlong handle_;
    jint id_;
    std::shared_ptr<Shared> shared_;
    eng::WebViewEvents events_;
};

// A failed lookup leaves an exception pending. It is cleared here so the next lookup can follow at
// once, and one install logs all the missing methods rather than the first.
jmethodID staticMethod(JNIEnv* env, jclass cls, const char* name, const char* sig) {
    jmethodID m = env->GetStaticMethodID(cls, name, sig);
    if (!m) {
        clearException(env, name);
        eng::log("WebView: %s has no static %s%s", kWebViewClass, name, sig);
    }
    return m;
}

} // namespace

// True when the class exists, accepts the three natives and has the required methods. On failure
// g_java and the factory keep their earlier values.
bool installJniWebViewBackend(JNIEnv* env) {
    if (!env) return false;
    jclass local = env->FindClass(kWebViewClass);
    if (!local) {
        clearException(env, kWebViewClass);
        eng::log("WebView: the host has no %s; pages will not load", kWebViewClass);
        return false;
    }
    JavaSide j;
    j.cls = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    // Java receives the handle as a long and returns its own int id, the first argument of the
    // other methods.
    j.create = staticMethod(env, j.cls, "create", "(J)I");
    j.load = staticMethod(env, j.cls, "load", "(ILjava/lang/String;)V");
    j.reload = staticMethod(env, j.cls, "reload", "(I)V");
    j.stopLoading = staticMethod(env, j.cls, "stopLoading", "(I)V");
    j.goBack = staticMethod(env, j.cls, "goBack", "(I)V");
    j.canGoBack = staticMethod(env, j.cls, "canGoBack", "(I)Z");
    j.setVisible = staticMethod(env, j.cls, "setVisible", "(IZ)V");
    // Five ints: the view id, then x, y, width and height.
    j.setRect = staticMethod(env, j.cls, "setRect", "(IIIII)V");
    j.setZoom = staticMethod(env, j.cls, "setZoom", "(IF)V");
    j.remove = staticMethod(env, j.cls, "remove", "(I)V");
    const JNINativeMethod natives[] = {
        {const_cast<char*>("nativeShouldStartLoading"), const_cast<char*>("(JLjava/lang/String;)Z"),
         reinterpret_cast<void*>(&nativeShouldStartLoading)},
        {const_cast<char*>("nativeDidFinishLoading"), const_cast<char*>("(JLjava/lang/String;)V"),
         reinterpret_cast<void*>(&nativeDidFinishLoading)},
        {const_cast<char*>("nativeDidFailLoading"), const_cast<char*>("(JLjava/lang/String;)V"),
         reinterpret_cast<void*>(&nativeDidFailLoading)},
    };
    // The three natives are registered in one call and stand or fall together; a class that lacks
    // one of the declarations is turned down.
    if (env->RegisterNatives(j.cls, natives, 3) != JNI_OK) {
        clearException(env, "ZeltoWebView natives");
        eng::log("WebView: %s does not declare the web view natives", kWebViewClass);
        env->DeleteGlobalRef(j.cls);
        return false;
    }
    // Without these a view could not be made, given a page or taken away. The missing ones were
    // already logged by staticMethod.
    if (!j.create || !j.load || !j.remove) {
        env->DeleteGlobalRef(j.cls);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(g_javaMutex);
        // A repeated install replaces the class, so the reference held from the earlier one is
        // released first.
        if (g_java.cls) env->DeleteGlobalRef(g_java.cls);
        g_java = j;
    }
    // Set after g_java is filled, because the factory returns null while the class or create is
    // missing.
    eng::WebViewBackend::setFactory(&createJniWebViewBackend);
    return true;
}

std::unique_ptr<eng::WebViewBackend> createJniWebViewBackend() {
    JNIEnv* env = currentEnv();
    if (!env || !g_java.cls || !g_java.create) return nullptr;
    const jlong handle = g_nextHandle.fetch_add(1);
    auto shared = std::make_shared<Shared>();
    // The calling thread is recorded as the game thread, so the view must be created on the thread
    // that will pump it.
    shared->gameThread = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(g_viewsMutex);
        // Registered before Java's create runs, because Java already has the handle during that
        // call and may call back before it returns.
        g_views[handle] = shared;
    }
    const jint id = env->CallStaticIntMethod(g_java.cls, g_java.create, handle);
    // clearException stands first so that it runs whatever the id is. An id of zero or below means
    // no view was made, and the handle is then taken out of the map again.
    if (clearException(env, "ZeltoWebView.create") || id <= 0) {
        std::lock_guard<std::mutex> lock(g_viewsMutex);
        g_views.erase(handle);
        eng::log("WebView: the host made no web view");
        return nullptr;
    }
    return std::make_unique<JniWebViewBackend>(handle, id, std::move(shared));
}

} // namespace zelto::jni
