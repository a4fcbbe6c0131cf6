package com.zeltostudio.library;

import com.zeltostudio.wrapper.CreativeWrapper;

// Test stand-in for the play games wrapper.
public class GPGWrapper {
    static void record(String s) {
        synchronized (CreativeWrapper.class) {
            CreativeWrapper.add("GPGWrapper." + s);
        }
    }

    public static boolean isSignedIn() { record("isSignedIn()"); return true; }
    public static void openLeaderboard(String id) { record("openLeaderboard(" + id + ")"); }
    public static void submitScore(String id, int score) { record("submitScore(" + id + "," + score + ")"); }
    public static String getPlayerName() { record("getPlayerName()"); return "Budi"; }
    public static boolean isScoreLoaded() { record("isScoreLoaded()"); return false; }
    public static int getScore() { record("getScore()"); return 1234567; }
}
