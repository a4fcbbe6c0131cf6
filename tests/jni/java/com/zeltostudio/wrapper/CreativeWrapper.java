package com.zeltostudio.wrapper;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

// Test stand-in for the host's general helper: records every call as "method(arg,arg)" with
// non-ASCII characters written as \\uXXXX UTF-16 units, answers with fixed values, and throws
// from the method named in throwOn.
public class CreativeWrapper {
    public static final List<String> calls = new ArrayList<>();
    // The name of the Java thread each recorded call came on, in the same order.
    public static final List<String> threads = new ArrayList<>();
    public static String throwOn = "";

    public static String escape(String s) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c >= 0x20 && c < 0x7f) b.append(c);
            else b.append(String.format("\\u%04x", (int) c));
        }
        return b.toString();
    }

    public static synchronized void record(String method, Object... args) {
        if (throwOn.equals(method)) throw new IllegalStateException("told to throw in " + method);
        StringBuilder b = new StringBuilder("CreativeWrapper." + method + "(");
        for (int i = 0; i < args.length; i++) {
            if (i > 0) b.append(',');
            b.append(args[i] instanceof String ? escape((String) args[i]) : String.valueOf(args[i]));
        }
        add(b.append(')').toString());
    }

    // Records one call with the thread it came on (every stand-in records through here).
    public static synchronized void add(String call) {
        calls.add(call);
        threads.add(Thread.currentThread().getName());
    }

    public static synchronized String takeCalls() {
        String s = String.join("\n", calls);
        calls.clear();
        threads.clear();
        return s;
    }

    public static void setThrowOn(String method) { throwOn = method; }

    public static boolean isEqualLanguageCode(String code) { record("isEqualLanguageCode", code); return code.equals("EN"); }
    public static String getPackageName() { record("getPackageName"); return "com.zeltostudio.robot.test"; }
    public static boolean hasInternetAccess() { record("hasInternetAccess"); return true; }
    public static int getDeviceCapabilityCode() { record("getDeviceCapabilityCode"); return 7; }
    public static String getDeviceModel() { record("getDeviceModel"); return "Pixel \uD83D\uDE00 \u00fc"; }
    public static String getDeviceOSVersion() { record("getDeviceOSVersion"); return "14"; }
    public static boolean isTablet() { record("isTablet"); return true; }
    public static void openOtherApp(String pkg) { record("openOtherApp", pkg); }
    public static void shareText(String text) { record("shareText", text); }
    public static void showRate() { record("showRate"); }
    public static boolean isHMSServiceAvailable() { record("isHMSServiceAvailable"); return true; }
    public static float getSoundDuration(String path) { record("getSoundDuration", path); return path.length() + 0.25f; }
    public static String getUUID() { record("getUUID"); return "uuid-1"; }
    public static String getCountry() { record("getCountry"); return "ID"; }
    public static String getDeviceBrand() { record("getDeviceBrand"); return "brand"; }
    public static String getDeviceSerial() { record("getDeviceSerial"); return "serial"; }
    public static int getVersionSDK() { record("getVersionSDK"); return 34; }
    public static int getAvailableMemory() { record("getAvailableMemory"); return -5; }
    public static boolean isAppInstalled(String pkg) { record("isAppInstalled", pkg); return pkg.equals("yes.app"); }
    public static String getStringFromURL(String url) { record("getStringFromURL", url); return null; }
    public static void displayToast(String text) { record("displayToast", text); }
    public static void showMore() { record("showMore"); }
    public static void showMail(String a, String s, String b) { record("showMail", a, s, b); }
    public static void showLoadingDialog() { record("showLoadingDialog"); }
    public static void hideLoadingDialog() { record("hideLoadingDialog"); }
    public static void clearAllNotification() { record("clearAllNotification"); }
    public static void updateNotification(String t, String m, int d) { record("updateNotification", t, m, d); }
    public static void showDialogUpdate() { record("showDialogUpdate"); }
    public static void copyScreenshot(String path) { record("copyScreenshot", path); }
    public static void exitApp() { record("exitApp"); }

    // Calls into the library.
    public static native void onCopyFileToSDSuccess(String path);
    public static native void onAppPaused();
    public static native void onAppResumed();

    // Hands out a fresh string and watches it and the argument through weak references only, so
    // both can be collected unless the caller keeps a reference.
    private static final List<WeakReference<String>> handedOut = new ArrayList<>();
    public static synchronized String freshText(String arg) {
        String out = new String(arg + "!");
        handedOut.add(new WeakReference<>(arg));
        handedOut.add(new WeakReference<>(out));
        return out;
    }
    // After a full collection: how many of the handed-out strings are still reachable.
    public static synchronized int liveHandedOut() {
        System.gc();
        int live = 0;
        for (WeakReference<String> w : handedOut) if (w.get() != null) live++;
        handedOut.clear();
        return live;
    }

    public static void firePaused() { onAppPaused(); }
    public static void fireResumed() { onAppResumed(); }
    public static void fireScreenshot(String path) { onCopyFileToSDSuccess(path); }
}
