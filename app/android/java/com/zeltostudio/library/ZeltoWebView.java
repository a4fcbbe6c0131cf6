package com.zeltostudio.library;

import android.app.Activity;
import android.graphics.Bitmap;
import android.net.http.SslError;
import android.os.Handler;
import android.view.View;
import android.view.ViewGroup;
import android.view.ViewParent;
import android.webkit.CookieManager;
import android.webkit.DownloadListener;
import android.webkit.JsPromptResult;
import android.webkit.JsResult;
import android.webkit.RenderProcessGoneDetail;
import android.webkit.SslErrorHandler;
import android.webkit.WebResourceError;
import android.webkit.WebChromeClient;
import android.webkit.WebResourceRequest;
import android.webkit.WebSettings;
import android.webkit.WebView;
import android.webkit.WebViewClient;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The game's web views: platform WebViews laid over the game's surface, driven by the native
 * library through the static methods below (host/README.md lists them with their signatures).
 *
 * The library calls from its game thread and every call returns at once: the work is posted to
 * the activity's UI thread, in call order, so a view made by create() exists for every later
 * call. Navigation comes back to the library through the three natives, on the UI thread.
 *
 * Pages come from the web and see nothing of the app: no JavaScript interface, no file or
 * content access, no saved form data or web storage, no third-party cookies, no geolocation,
 * no plain-HTTP content inside secure pages. Only navigations of the main frame are asked
 * about; frames inside a page load where they are. Nothing a page offers is saved (every
 * download is refused), and its script dialogs (alert, confirm, prompt) are answered at once,
 * no and empty, without showing anything, so they never hold a page.
 *
 * The app's activity calls attach() in onCreate, onPause()/onResume() from its own, and
 * detach() in onDestroy. Without an attached activity create() makes no view (the library then
 * reports every load of that web view as failed).
 */
public final class ZeltoWebView {
    private ZeltoWebView() {}

    // Registered by the library when it loads.
    private static native boolean nativeShouldStartLoading(long handle, String url);
    private static native void nativeDidFinishLoading(long handle, String url);
    private static native void nativeDidFailLoading(long handle, String url);

    /** One web view the library made. */
    private static final class Entry {
        final long handle;
        // Set by remove() on the game thread: from then on nothing is reported for this view.
        volatile boolean removed;
        // Kept by the UI thread from the view's history; read by the game thread.
        volatile boolean canGoBack;
        // UI thread only.
        WebView view;
        // The address whose page failed since the last navigation the view was told to make:
        // the platform still finishes it (showing its error page), which is no success.
        String failedUrl;
        String lastUrl;
        boolean rendererGone; // the page's renderer died and took the view with it

        Entry(long handle) { this.handle = handle; }
    }

    private static final Object lock = new Object();
    private static Activity activity; // guarded by lock
    private static Handler ui;        // guarded by lock
    private static final Map<Integer, Entry> entries = new HashMap<>(); // guarded by lock
    private static int nextId = 1;    // guarded by lock

    // --- The app's activity ---------------------------------------------------------------

    /** The activity the views lie over; from its onCreate, on the UI thread. */
    public static void attach(Activity a) {
        List<Entry> gone = new ArrayList<>();
        synchronized (lock) {
            // A new activity before the old one's onDestroy: the old views lie in its window.
            if (activity != null && activity != a) gone.addAll(entries.values());
            activity = a;
            ui = a == null ? null : new Handler(a.getMainLooper());
        }
        for (Entry e : gone) destroyView(e);
    }

    /**
     * The activity is going (its onDestroy, on the UI thread): its views are destroyed, the
     * library's later calls for them do nothing and create() makes no view until attach().
     */
    public static void detach(Activity a) {
        List<Entry> gone;
        synchronized (lock) {
            if (a != activity) return;
            activity = null;
            ui = null;
            gone = new ArrayList<>(entries.values());
        }
        for (Entry e : gone) destroyView(e);
    }

    /** Pauses the pages' scripts and media while the app is in the background (UI thread). */
    public static void onPause() {
        for (Entry e : snapshot())
            if (e.view != null) e.view.onPause();
    }

    public static void onResume() {
        for (Entry e : snapshot())
            if (e.view != null) e.view.onResume();
    }

    // --- What the library calls (game thread) ---------------------------------------------

    /** Makes a hidden view; its id (> 0), or 0 without an activity. */
    public static int create(long handle) {
        final Entry e = new Entry(handle);
        final Activity a;
        final int id;
        synchronized (lock) {
            if (activity == null || ui == null) return 0;
            a = activity;
            while (entries.containsKey(nextId)) nextId = nextId == Integer.MAX_VALUE ? 1 : nextId + 1;
            id = nextId;
            nextId = nextId == Integer.MAX_VALUE ? 1 : nextId + 1;
            entries.put(id, e);
            ui.post(new Runnable() {
                @Override
                public void run() {
                    build(a, e);
                }
            });
        }
        return id;
    }

    /** Loads the address, once the library has allowed it. */
    public static void load(int id, final String url) {
        final Entry e = entry(id);
        if (e == null || url == null) return;
        post(new Runnable() {
            @Override
            public void run() {
                if (e.removed) return;
                if (e.view == null) {
                    if (e.rendererGone) nativeDidFailLoading(e.handle, url);
                    return;
                }
                // loadUrl's own navigation is not offered to shouldOverrideUrlLoading: ask here.
                if (!nativeShouldStartLoading(e.handle, url)) return;
                if (e.view == null || e.removed) return;
                e.failedUrl = null;
                e.lastUrl = url;
                e.view.loadUrl(url);
            }
        });
    }

    public static void reload(int id) {
        final Entry e = entry(id);
        if (e == null) return;
        post(new Runnable() {
            @Override
            public void run() {
                if (e.removed) return;
                if (e.view == null) {
                    if (e.rendererGone) nativeDidFailLoading(e.handle, e.lastUrl == null ? "" : e.lastUrl);
                    return;
                }
                e.failedUrl = null;
                e.view.reload();
            }
        });
    }

    public static void stopLoading(int id) {
        final Entry e = entry(id);
        if (e == null) return;
        post(new Runnable() {
            @Override
            public void run() {
                if (e.view != null) e.view.stopLoading();
            }
        });
    }

    public static void goBack(int id) {
        final Entry e = entry(id);
        if (e == null) return;
        post(new Runnable() {
            @Override
            public void run() {
                if (e.view == null || !e.view.canGoBack()) return;
                e.failedUrl = null;
                e.view.goBack();
            }
        });
    }

    /** From the value the UI thread keeps: the game thread never waits for the UI thread. */
    public static boolean canGoBack(int id) {
        Entry e = entry(id);
        return e != null && e.canGoBack;
    }

    /** Shows or hides the view; a hidden view keeps loading (invisible, not gone). */
    public static void setVisible(int id, final boolean visible) {
        final Entry e = entry(id);
        if (e == null) return;
        post(new Runnable() {
            @Override
            public void run() {
                if (e.view != null) e.view.setVisibility(visible ? View.VISIBLE : View.INVISIBLE);
            }
        });
    }

    /** Places the view, in pixels from the top left of the activity's content (the game's surface). */
    public static void setRect(int id, final int x, final int y, final int w, final int h) {
        final Entry e = entry(id);
        if (e == null) return;
        post(new Runnable() {
            @Override
            public void run() {
                if (e.view == null) return;
                ViewGroup.LayoutParams lp = e.view.getLayoutParams();
                lp.width = Math.max(w, 0);
                lp.height = Math.max(h, 0);
                e.view.setLayoutParams(lp);
                e.view.setX(x);
                e.view.setY(y);
            }
        });
    }

    /**
     * The library's pixels per CSS pixel for a page scaled to fit. The platform picks the scale
     * itself: pages are laid out at the view's width in density-independent pixels and a wider
     * page is zoomed out to that width, so the page fits the view whatever the number. A fixed
     * scale of `zoom` would leave a page made for phones narrower or wider than the view on any
     * screen whose density is not `zoom`.
     */
    public static void setZoom(int id, final float zoom) {
        final Entry e = entry(id);
        if (e == null || !(zoom > 0) || Float.isInfinite(zoom)) return;
        post(new Runnable() {
            @Override
            public void run() {
                if (e.view != null) fitToWidth(e.view.getSettings());
            }
        });
    }

    /** Removes and destroys the view; nothing is reported for it afterwards. */
    public static void remove(int id) {
        final Entry e;
        synchronized (lock) {
            e = entries.remove(id);
        }
        if (e == null) return;
        e.removed = true;
        e.canGoBack = false;
        post(new Runnable() {
            @Override
            public void run() {
                destroyView(e);
            }
        });
    }

    // --- UI thread ------------------------------------------------------------------------

    private static void build(Activity a, Entry e) {
        if (e.removed) return;
        synchronized (lock) {
            if (a != activity) return; // detached before the view was made
        }
        WebView v = new WebView(a);
        WebSettings s = v.getSettings();
        s.setJavaScriptEnabled(true); // the pages are ordinary web pages; no interface is added
        s.setAllowFileAccess(false);
        s.setAllowContentAccess(false);
        s.setAllowFileAccessFromFileURLs(false);
        s.setAllowUniversalAccessFromFileURLs(false);
        s.setGeolocationEnabled(false);
        s.setDomStorageEnabled(false);
        s.setDatabaseEnabled(false);
        setSaveFormData(s);
        s.setMixedContentMode(WebSettings.MIXED_CONTENT_NEVER_ALLOW);
        // window.open and target="_blank" navigate this view, through shouldOverrideUrlLoading.
        s.setSupportMultipleWindows(false);
        s.setJavaScriptCanOpenWindowsAutomatically(false);
        fitToWidth(s);
        CookieManager.getInstance().setAcceptThirdPartyCookies(v, false);
        v.setWebViewClient(new Client(e));
        v.setWebChromeClient(new Chrome());
        v.setDownloadListener(REFUSE_DOWNLOADS);
        v.setVisibility(View.INVISIBLE);
        e.view = v;
        a.addContentView(v, new ViewGroup.LayoutParams(ViewGroup.LayoutParams.MATCH_PARENT,
                                                       ViewGroup.LayoutParams.MATCH_PARENT));
    }

    private static void fitToWidth(WebSettings s) {
        s.setUseWideViewPort(true);
        s.setLoadWithOverviewMode(true);
    }

    @SuppressWarnings("deprecation")
    private static void setSaveFormData(WebSettings s) {
        s.setSaveFormData(false);
    }

    private static void destroyView(Entry e) {
        WebView v = e.view;
        e.view = null;
        e.canGoBack = false;
        if (v == null) return;
        v.stopLoading();
        ViewParent p = v.getParent();
        if (p instanceof ViewGroup) ((ViewGroup) p).removeView(v);
        v.destroy();
    }

    // A download link, a response sent as an attachment: nothing is fetched, saved or handed on.
    private static final DownloadListener REFUSE_DOWNLOADS = new DownloadListener() {
        @Override
        public void onDownloadStart(String url, String userAgent, String contentDisposition, String mimetype,
                                    long contentLength) {}
    };

    // Script dialogs: answered at once and shown to nobody. A page asking to be left is left.
    private static final class Chrome extends WebChromeClient {
        @Override
        public boolean onJsAlert(WebView v, String url, String message, JsResult result) {
            result.confirm();
            return true;
        }

        @Override
        public boolean onJsConfirm(WebView v, String url, String message, JsResult result) {
            result.cancel();
            return true;
        }

        @Override
        public boolean onJsPrompt(WebView v, String url, String message, String defaultValue, JsPromptResult result) {
            result.confirm("");
            return true;
        }

        @Override
        public boolean onJsBeforeUnload(WebView v, String url, String message, JsResult result) {
            result.confirm();
            return true;
        }
    }

    private static final class Client extends WebViewClient {
        private final Entry e;

        Client(Entry e) { this.e = e; }

        private boolean mine(WebView v) { return !e.removed && v == e.view; }

        // true keeps the view where it is: the navigation does not happen.
        private boolean refuse(WebView v, String url) {
            if (!mine(v) || !nativeShouldStartLoading(e.handle, url)) return true;
            e.failedUrl = null;
            e.lastUrl = url;
            return false;
        }

        @Override
        public boolean shouldOverrideUrlLoading(WebView v, WebResourceRequest request) {
            // A frame inside the page loads in place; only the page itself is asked about.
            if (!request.isForMainFrame()) return false;
            return refuse(v, request.getUrl().toString());
        }

        // Before Android 7 (API 24), for navigations of the page.
        @Override
        @SuppressWarnings("deprecation")
        public boolean shouldOverrideUrlLoading(WebView v, String url) {
            return refuse(v, url);
        }

        @Override
        public void onPageStarted(WebView v, String url, Bitmap favicon) {
            if (v != e.view) return;
            // A page the view went to by itself (a redirect, a script) starts afresh; the error
            // page of the address that failed does not.
            if (e.failedUrl != null && !e.failedUrl.equals(url)) e.failedUrl = null;
            e.lastUrl = url;
        }

        @Override
        public void onPageFinished(WebView v, String url) {
            if (v != e.view) return;
            e.canGoBack = v.canGoBack();
            if (e.failedUrl != null || e.removed) return;
            nativeDidFinishLoading(e.handle, url);
        }

        @Override
        public void doUpdateVisitedHistory(WebView v, String url, boolean isReload) {
            if (v == e.view) e.canGoBack = v.canGoBack();
        }

        @Override
        public void onReceivedError(WebView v, WebResourceRequest request, WebResourceError error) {
            // A picture, script or frame of the page that fails is no failed page.
            if (request.isForMainFrame()) mainFrameFailed(v, request.getUrl().toString());
        }

        // Before Android 6 (API 23), only for the page itself.
        @Override
        @SuppressWarnings("deprecation")
        public void onReceivedError(WebView v, int errorCode, String description, String failingUrl) {
            mainFrameFailed(v, failingUrl);
        }

        // A certificate that is not trusted is never let through. Left to the platform, the
        // page would then finish empty and be reported as loaded: for the page itself it is a
        // failed load; a picture or frame of it just does not load.
        @Override
        public void onReceivedSslError(WebView v, SslErrorHandler handler, SslError error) {
            handler.cancel();
            String url = error.getUrl();
            if (v == e.view && url != null && url.equals(e.lastUrl)) mainFrameFailed(v, url);
        }

        private void mainFrameFailed(WebView v, String url) {
            if (v != e.view || url == null || url.equals(e.failedUrl)) return;
            e.failedUrl = url;
            if (!e.removed) nativeDidFailLoading(e.handle, url);
        }

        // The page's renderer died (crashed or killed for memory, Android 8 and later). Left
        // unhandled, the platform would end the whole app with it: the view is destroyed
        // instead and the page reported as failed, and so is every later load or reload.
        @Override
        public boolean onRenderProcessGone(WebView v, RenderProcessGoneDetail detail) {
            if (v != e.view) return true; // already destroyed
            destroyView(e);
            e.rendererGone = true;
            if (!e.removed) nativeDidFailLoading(e.handle, e.lastUrl == null ? "" : e.lastUrl);
            return true;
        }
    }

    // --- Helpers --------------------------------------------------------------------------

    private static Entry entry(int id) {
        synchronized (lock) {
            return entries.get(id);
        }
    }

    private static void post(Runnable r) {
        Handler h;
        synchronized (lock) {
            h = ui;
        }
        if (h != null) h.post(r);
    }

    private static List<Entry> snapshot() {
        synchronized (lock) {
            return new ArrayList<>(entries.values());
        }
    }
}
