package com.zeltostudio.test;

import android.app.Activity;
import android.os.Handler;
import android.os.Looper;
import android.view.View;
import android.view.ViewGroup;
import android.webkit.CookieManager;
import android.webkit.WebSettings;
import android.webkit.WebView;

import com.zeltostudio.library.ZeltoWebView;
import com.zeltostudio.test.platform.StubPlatform;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

// What the web view tests do on the Java side: play the app's activity around the host's web
// view class (attach, detach, pause) on the stand-in main thread, act as the page or the
// platform on the newest web view, and read what happened.
public final class WebViewHarness {
    private WebViewHarness() {}

    private static Activity activity;

    // Runs `r` on the main thread and waits for it; false after `ms`.
    private static boolean onMain(final Runnable r, long ms) throws InterruptedException {
        final CountDownLatch done = new CountDownLatch(1);
        new Handler(Looper.getMainLooper()).post(new Runnable() {
            @Override
            public void run() {
                try {
                    r.run();
                } finally {
                    done.countDown();
                }
            }
        });
        return done.await(ms, TimeUnit.MILLISECONDS);
    }

    // The activity's onCreate: a new activity attached to the web view class.
    public static boolean attachNewActivity() throws InterruptedException {
        return onMain(new Runnable() {
            @Override
            public void run() {
                activity = new Activity();
                ZeltoWebView.attach(activity);
            }
        }, 3000);
    }

    // The activity's onDestroy.
    public static boolean detachActivity() throws InterruptedException {
        return onMain(new Runnable() {
            @Override
            public void run() {
                ZeltoWebView.detach(activity);
            }
        }, 3000);
    }

    public static boolean hasActivity() { return activity != null; }

    public static boolean pauseAndResume() throws InterruptedException {
        return onMain(new Runnable() {
            @Override
            public void run() {
                ZeltoWebView.onPause();
                ZeltoWebView.onResume();
            }
        }, 3000);
    }

    // Waits until the main thread has run everything posted so far.
    public static boolean awaitIdle(long ms) throws InterruptedException {
        return onMain(new Runnable() {
            @Override
            public void run() {}
        }, ms);
    }

    public static int webViewCount() { return StubPlatform.webViewCount(); }

    public static void tapLink(String url, boolean mainFrame) {
        StubPlatform.newestWebView().tapLinkForTest(url, mainFrame);
    }

    public static void failResource(String url) { StubPlatform.newestWebView().failResourceForTest(url); }

    public static void badCertificateResource(String url) { StubPlatform.newestWebView().badCertificateResourceForTest(url); }

    public static void killRenderer() { StubPlatform.newestWebView().killRendererForTest(); }

    public static void download(String url) {
        StubPlatform.newestWebView().downloadForTest(url, "attachment; filename=\"offer.bin\"", "application/octet-stream");
    }

    public static void scriptDialog(String kind) { StubPlatform.newestWebView().scriptDialogForTest(kind); }

    public static String[] takeRecord() { return StubPlatform.takeRecord(); }

    public static String[] takeFaults() { return StubPlatform.takeFaults(); }

    // The newest web view where it lies: "x,y wxh visibility in-window|removed [destroyed]".
    public static String viewState() {
        WebView v = StubPlatform.newestWebView();
        ViewGroup.LayoutParams lp = v.getLayoutParams();
        String vis = v.getVisibility() == View.VISIBLE ? "visible" : v.getVisibility() == View.INVISIBLE ? "invisible" : "gone";
        boolean inWindow = v.getParent() == activity.contentForTest();
        return Math.round(v.getX()) + "," + Math.round(v.getY()) + " " + (lp == null ? "?" : lp.width + "x" + lp.height)
            + " " + vis + (inWindow ? " in-window" : " removed") + (v.isDestroyedForTest() ? " destroyed" : "");
    }

    // What the newest web view lets its pages do, one "name=value" each.
    public static String[] settings() {
        WebView v = StubPlatform.newestWebView();
        WebSettings s = v.getSettings();
        return new String[] {
            "javaScript=" + s.getJavaScriptEnabled(),
            "fileAccess=" + s.getAllowFileAccess(),
            "contentAccess=" + s.getAllowContentAccess(),
            "fileAccessFromFileURLs=" + s.getAllowFileAccessFromFileURLs(),
            "universalAccessFromFileURLs=" + s.getAllowUniversalAccessFromFileURLs(),
            "geolocation=" + s.geolocationEnabledForTest(),
            "domStorage=" + s.getDomStorageEnabled(),
            "database=" + s.getDatabaseEnabled(),
            "saveFormData=" + s.getSaveFormData(),
            "mixedContentNeverAllowed=" + (s.getMixedContentMode() == WebSettings.MIXED_CONTENT_NEVER_ALLOW),
            "multipleWindows=" + s.supportMultipleWindows(),
            "scriptOpensWindows=" + s.getJavaScriptCanOpenWindowsAutomatically(),
            "wideViewPort=" + s.getUseWideViewPort(),
            "overviewMode=" + s.getLoadWithOverviewMode(),
            "thirdPartyCookies=" + CookieManager.getInstance().acceptThirdPartyCookies(v),
        };
    }
}
