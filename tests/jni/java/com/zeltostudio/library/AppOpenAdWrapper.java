package com.zeltostudio.library;

import com.zeltostudio.wrapper.CreativeWrapper;

// Test stand-in for the app-open ad wrapper.
public class AppOpenAdWrapper {
    public static void showAdIfAvailable() {
        synchronized (CreativeWrapper.class) {
            CreativeWrapper.add("AppOpenAdWrapper.showAdIfAvailable()");
        }
    }
}
