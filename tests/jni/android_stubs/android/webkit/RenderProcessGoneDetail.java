package android.webkit;

// Stand-in.
public abstract class RenderProcessGoneDetail {
    public abstract boolean didCrash();
}
