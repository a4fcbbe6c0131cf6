package com.zeltostudio.test;

import com.zeltostudio.wrapper.CreativeWrapper;
import java.util.ArrayList;
import java.util.List;

// Loads the game's shared library as the Android app does and plays the app's part around it:
// a game thread runs the library's entry (as SDL's activity does), and this program's main
// thread, standing for the UI thread, reports pause, resume and a copied screenshot while the
// game runs. Exits non-zero on the first failed check. The native log is checked by the
// CTest script that runs this program (JNI_OnLoad's line, the callbacks' effects, no call off
// the game thread, no JNI warning).
//
// Arguments: library name, full path of the launcher library, entry name, then the entry's
// own arguments.
public class SharedLibraryTest {
    // In the launcher library: opens `library`, looks up `function` and runs it with `args` on
    // the calling thread; its result, or -1 when the library or the entry cannot be found.
    static native int runMain(String library, String function, String[] args);

    static int failures = 0;

    static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    static List<String> snapshot(List<String> list) {
        synchronized (CreativeWrapper.class) {
            return new ArrayList<>(list);
        }
    }

    static boolean waitForCall(String call, long millis) throws InterruptedException {
        long end = System.currentTimeMillis() + millis;
        while (System.currentTimeMillis() < end) {
            if (snapshot(CreativeWrapper.calls).contains(call)) return true;
            Thread.sleep(10);
        }
        return false;
    }

    public static void main(String[] argv) throws Exception {
        String libName = argv[0];
        String launcher = argv[1];
        String entry = argv[2];
        String[] entryArgs = new String[argv.length - 3];
        System.arraycopy(argv, 3, entryArgs, 0, entryArgs.length);

        // As the app loads it: by name, from java.library.path; JNI_OnLoad runs here.
        System.loadLibrary(libName);
        String libPath = null;
        for (String dir : System.getProperty("java.library.path").split(java.io.File.pathSeparator)) {
            java.io.File f = new java.io.File(dir, System.mapLibraryName(libName));
            if (f.exists()) { libPath = f.getAbsolutePath(); break; }
        }
        check(libPath != null, "the library is found on java.library.path");
        System.load(launcher);
        check(snapshot(CreativeWrapper.calls).isEmpty(), "loading alone makes no host call");

        final int[] rc = {Integer.MIN_VALUE};
        final String path = libPath;
        Thread game = new Thread(() -> rc[0] = runMain(path, entry, entryArgs), "GameThread");
        game.start();

        // The launch asks the host for the package name: the bridge works from the game thread.
        check(waitForCall("CreativeWrapper.getPackageName()", 30000), "the launch reaches CreativeWrapper.getPackageName");

        // The UI thread's life-cycle reports, while the game runs.
        CreativeWrapper.onAppPaused();
        Thread.sleep(300);
        CreativeWrapper.onAppPaused();      // a second report while already paused
        CreativeWrapper.onAppResumed();
        CreativeWrapper.onCopyFileToSDSuccess("/sdcard/Pictures/shot 1.png");
        CreativeWrapper.onCopyFileToSDSuccess("");

        game.join(120000);
        check(!game.isAlive(), "the game's entry returns after its frames");
        check(rc[0] == 0, "the game's entry returns 0 (got " + rc[0] + ")");

        List<String> calls = snapshot(CreativeWrapper.calls);
        List<String> threads = snapshot(CreativeWrapper.threads);
        for (String want : new String[] {"FirebaseWrapper.addParameter(item_category,screen)",
                                         "FirebaseWrapper.logEvent(v4_scn_splash)", "AdsWrapper.hideBanner()"})
            check(calls.contains(want), "the splash reaches " + want);
        boolean allOnGame = !threads.isEmpty();
        for (int i = 0; i < threads.size(); i++)
            if (!threads.get(i).equals("GameThread")) {
                allOnGame = false;
                System.out.println("     " + calls.get(i) + " came on " + threads.get(i));
            }
        check(allOnGame, "every host call comes on the game thread (" + calls.size() + " calls)");

        System.out.println(failures == 0 ? "SharedLibraryTest: all checks passed" : "SharedLibraryTest: " + failures + " failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
