package android.view;

// Stand-in.
public interface ViewParent {
}
