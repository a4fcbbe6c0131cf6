package com.zeltostudio.library;

import com.zeltostudio.wrapper.CreativeWrapper;

// Test stand-in for the analytics wrapper; records into CreativeWrapper's list.
public class FirebaseWrapper {
    static void record(String method, Object... args) {
        if (CreativeWrapper.throwOn.equals("FirebaseWrapper." + method))
            throw new RuntimeException("told to throw in " + method);
        StringBuilder b = new StringBuilder("FirebaseWrapper." + method + "(");
        for (int i = 0; i < args.length; i++) {
            if (i > 0) b.append(',');
            b.append(args[i] instanceof String ? CreativeWrapper.escape((String) args[i]) : "int:" + args[i]);
        }
        synchronized (CreativeWrapper.class) {
            CreativeWrapper.add(b.append(')').toString());
        }
    }

    public static void addParameter(String key, String value) { record("addParameter", key, value); }
    public static void addParameter(String key, int value) { record("addParameter", key, value); }
    public static void logEvent(String name) { record("logEvent", name); }
    public static void logScreen(String name) { record("logScreen", name); }
    public static void logAction(String name) { record("logAction", name); }
}
