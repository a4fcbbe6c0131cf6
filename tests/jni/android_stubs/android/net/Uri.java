package android.net;

// Stand-in: an address as given.
public abstract class Uri {
    public static Uri parse(final String s) {
        if (s == null) throw new NullPointerException("uriString");
        return new Uri() {
            @Override
            public String toString() { return s; }
        };
    }

    @Override
    public abstract String toString();
}
