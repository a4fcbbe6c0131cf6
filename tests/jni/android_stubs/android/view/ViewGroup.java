package android.view;

import android.content.Context;

import com.zeltostudio.test.platform.StubPlatform;

import java.util.ArrayList;
import java.util.List;

// Stand-in: children with a parent each.
public abstract class ViewGroup extends View implements ViewParent {
    private final List<View> children = new ArrayList<>();

    public static class LayoutParams {
        public static final int MATCH_PARENT = -1;
        public static final int WRAP_CONTENT = -2;
        public int width;
        public int height;

        public LayoutParams(int width, int height) {
            this.width = width;
            this.height = height;
        }
    }

    public ViewGroup(Context context) {
        super(context);
    }

    public void addView(View child, LayoutParams params) {
        StubPlatform.requireMainThread("ViewGroup.addView");
        if (child.getParent() != null)
            throw new IllegalStateException("The specified child already has a parent.");
        child.setLayoutParams(params);
        child.assignParent(this);
        children.add(child);
    }

    public void removeView(View view) {
        StubPlatform.requireMainThread("ViewGroup.removeView");
        if (children.remove(view)) view.assignParent(null);
    }

    public int getChildCount() { return children.size(); }

    public View getChildAt(int index) { return children.get(index); }
}
