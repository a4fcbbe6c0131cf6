package android.app;

import android.content.Context;
import android.os.Looper;
import android.view.View;
import android.view.ViewGroup;

// Stand-in: an activity whose content is one frame the app's views are added to.
public class Activity extends Context {
    private final ViewGroup content = new ViewGroup(this) {};

    @Override
    public Looper getMainLooper() { return Looper.getMainLooper(); }

    public void addContentView(View view, ViewGroup.LayoutParams params) {
        content.addView(view, params);
    }

    // Not Android's: the content frame, for the tests.
    public ViewGroup contentForTest() { return content; }
}
