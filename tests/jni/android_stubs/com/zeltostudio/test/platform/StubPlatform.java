package com.zeltostudio.test.platform;

import android.os.Looper;
import android.webkit.WebView;

import java.util.ArrayList;
import java.util.List;

// What the Android stand-ins record for the tests: faults (what a device would refuse or die
// of), the calls the app made on its web views, and the web views made.
public final class StubPlatform {
    private StubPlatform() {}

    private static final List<String> faults = new ArrayList<>();
    private static final List<String> record = new ArrayList<>();
    private static final List<WebView> webViews = new ArrayList<>();

    public static synchronized void fault(String what) { faults.add(what); }

    public static synchronized String[] takeFaults() {
        String[] out = faults.toArray(new String[0]);
        faults.clear();
        return out;
    }

    public static synchronized void record(String call) { record.add(call); }

    public static synchronized String[] takeRecord() {
        String[] out = record.toArray(new String[0]);
        record.clear();
        return out;
    }

    public static synchronized void made(WebView v) { webViews.add(v); }

    public static synchronized int webViewCount() { return webViews.size(); }

    public static synchronized WebView newestWebView() {
        return webViews.isEmpty() ? null : webViews.get(webViews.size() - 1);
    }

    // Android refuses view and web view work off the main thread.
    public static void requireMainThread(String what) {
        if (Looper.myLooper() != Looper.getMainLooper()) {
            String msg = what + " called on thread \"" + Thread.currentThread().getName() + "\", not the main thread";
            fault(msg);
            throw new IllegalStateException(msg);
        }
    }

    public enum Outcome { LOADS, FAILS, FAILS_BEFORE_START, BAD_CERTIFICATE }

    // The stand-in network: which addresses load.
    public static Outcome outcome(String url) {
        if (url.contains("bad-cert")) return Outcome.BAD_CERTIFICATE;
        if (url.contains("fail-early")) return Outcome.FAILS_BEFORE_START;
        if (url.contains("fail")) return Outcome.FAILS;
        return Outcome.LOADS;
    }
}
