package android.net.http;

// Stand-in: a certificate error for one address.
public class SslError {
    public static final int SSL_UNTRUSTED = 3;
    private final int error;
    private final String url;

    public SslError(int error, String url) {
        this.error = error;
        this.url = url;
    }

    public int getPrimaryError() { return error; }

    public String getUrl() { return url; }
}
