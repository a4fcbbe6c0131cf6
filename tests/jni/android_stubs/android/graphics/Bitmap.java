package android.graphics;

// Stand-in: only the type (a page's icon; the stand-in web view has none).
public final class Bitmap {
    private Bitmap() {}
}
