package com.zeltostudio.library;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

// The host's web view class as the library calls it, on a plain JVM: a single "UI thread" runs
// every navigation, asks the library before each one (blocking, as a WebViewClient's
// shouldOverrideUrlLoading does), keeps a history and reports finished and failed loads. Pages
// whose address contains "fail" fail. Tests drive it and read its record.
public final class ZeltoWebView {
    private static native boolean nativeShouldStartLoading(long handle, String url);
    private static native void nativeDidFinishLoading(long handle, String url);
    private static native void nativeDidFailLoading(long handle, String url);

    private static final class View {
        long handle;
        final List<String> history = new ArrayList<>();
        int index = -1;
        volatile boolean canGoBack;
    }

    private static final ExecutorService ui = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "ui");
        t.setDaemon(true);
        return t;
    });
    private static final Map<Integer, View> views = new HashMap<>();
    private static final List<String> calls = new ArrayList<>();
    private static int nextId = 1;

    private static synchronized void record(String call) { calls.add(call); }

    public static synchronized String[] takeCalls() {
        String[] out = calls.toArray(new String[0]);
        calls.clear();
        return out;
    }

    private static synchronized View view(int id) { return views.get(id); }

    public static synchronized int create(long handle) {
        View v = new View();
        v.handle = handle;
        int id = nextId++;
        views.put(id, v);
        record("create");
        return id;
    }

    // Runs on the UI thread: ask, then load (or not).
    private static void navigate(View v, String url, int historyIndex) {
        boolean allow = nativeShouldStartLoading(v.handle, url);
        record("asked " + url + " -> " + allow);
        if (!allow) return;
        if (url.contains("fail")) {
            nativeDidFailLoading(v.handle, url);
            return;
        }
        if (historyIndex >= 0) {
            v.index = historyIndex;
        } else {
            while (v.history.size() > v.index + 1) v.history.remove(v.history.size() - 1);
            v.history.add(url);
            v.index = v.history.size() - 1;
        }
        v.canGoBack = v.index > 0;
        nativeDidFinishLoading(v.handle, url);
    }

    public static void load(int id, String url) {
        View v = view(id);
        record("load " + url);
        if (v != null) ui.execute(() -> navigate(v, url, -1));
    }

    // A link tapped in the page.
    public static void clickLink(int id, String url) {
        View v = view(id);
        if (v != null) ui.execute(() -> navigate(v, url, -1));
    }

    public static void reload(int id) { record("reload"); }
    public static void stopLoading(int id) { record("stopLoading"); }

    public static void goBack(int id) {
        View v = view(id);
        record("goBack");
        if (v == null) return;
        ui.execute(() -> {
            if (v.index > 0) navigate(v, v.history.get(v.index - 1), v.index - 1);
        });
    }

    public static boolean canGoBack(int id) {
        View v = view(id);
        return v != null && v.canGoBack;
    }

    public static void setVisible(int id, boolean visible) { record("setVisible " + visible); }
    public static void setRect(int id, int x, int y, int w, int h) { record("setRect " + x + "," + y + "," + w + "," + h); }
    public static void setZoom(int id, float zoom) { record("setZoom " + zoom); }

    public static synchronized void remove(int id) {
        views.remove(id);
        record("remove");
    }

    // The id the last create handed out (tests reach a view through it).
    public static synchronized int lastId() { return nextId - 1; }

    // Waits until the UI thread has run everything posted so far; false after `ms`.
    public static boolean awaitIdle(long ms) throws InterruptedException {
        final Object done = new Object();
        final boolean[] ran = {false};
        ui.execute(() -> {
            synchronized (done) {
                ran[0] = true;
                done.notifyAll();
            }
        });
        long end = System.currentTimeMillis() + ms;
        synchronized (done) {
            while (!ran[0]) {
                long left = end - System.currentTimeMillis();
                if (left <= 0) return false;
                done.wait(left);
            }
        }
        return true;
    }
}
