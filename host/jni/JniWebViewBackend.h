#pragma once
// The web view on Android: a platform WebView over the game's surface, driven through the host's
// small Java class com/zeltostudio/library/ZeltoWebView (static methods; host/README.md lists
// them). The page is not drawn by the game: the Java view lies where the node lies.
//
// Threads. The game calls the Java class from the game thread; the Java class does its WebView
// work on its UI thread. Navigation events come back on the UI thread through three natives:
// did-finish and did-fail are queued and delivered from pump(). Should-start needs an answer
// before the UI thread goes on, so the UI thread waits (at most kAnswerTimeout) while the game
// thread, in pump(), asks the game and answers; no game code ever runs on the Java thread. An
// address still unanswered at the timeout, or asked about after the view is gone, is refused.
#include <jni.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/web/WebViewBackend.h"

namespace zelto::jni {

inline constexpr const char* kWebViewClass = "com/zeltostudio/library/ZeltoWebView";
inline constexpr std::chrono::milliseconds kAnswerTimeout{1500};

// Looks up the Java class (on the loading thread, whose class loader sees the app's classes),
// registers the three natives on it and installs the back end as the web view factory. False
// (logged) when the class is missing; web views then report every load as failed.
bool installJniWebViewBackend(JNIEnv* env);
// A back end on that class; null when the class is not known or the Java side made no view.
std::unique_ptr<eng::WebViewBackend> createJniWebViewBackend();

} // namespace zelto::jni
