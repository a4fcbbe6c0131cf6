package android.content;

import android.os.Looper;

// Stand-in.
public abstract class Context {
    public abstract Looper getMainLooper();
}
