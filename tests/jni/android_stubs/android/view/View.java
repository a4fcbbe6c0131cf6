package android.view;

import android.content.Context;

import com.zeltostudio.test.platform.StubPlatform;

// Stand-in: a view's parent, layout parameters, position and visibility, used on the main
// thread only.
public class View {
    public static final int VISIBLE = 0;
    public static final int INVISIBLE = 4;
    public static final int GONE = 8;

    private ViewParent parent;
    private ViewGroup.LayoutParams layoutParams;
    private int visibility = VISIBLE;
    private float x, y;

    public View(Context context) {
        StubPlatform.requireMainThread("View()");
    }

    public void setVisibility(int visibility) {
        StubPlatform.requireMainThread("View.setVisibility");
        this.visibility = visibility;
    }

    public int getVisibility() { return visibility; }

    public void setX(float x) {
        StubPlatform.requireMainThread("View.setX");
        this.x = x;
    }

    public float getX() { return x; }

    public void setY(float y) {
        StubPlatform.requireMainThread("View.setY");
        this.y = y;
    }

    public float getY() { return y; }

    public ViewGroup.LayoutParams getLayoutParams() { return layoutParams; }

    public void setLayoutParams(ViewGroup.LayoutParams params) {
        if (params == null) throw new NullPointerException("Layout parameters cannot be null");
        StubPlatform.requireMainThread("View.setLayoutParams");
        layoutParams = params;
    }

    public final ViewParent getParent() { return parent; }

    void assignParent(ViewParent p) { parent = p; }
}
