package android.webkit;

import java.util.Map;
import java.util.WeakHashMap;

// Stand-in: only the per-view third-party cookie switch, on by default here so a view the app
// leaves alone shows.
public abstract class CookieManager {
    private static final CookieManager instance = new CookieManager() {
        private final Map<WebView, Boolean> thirdParty = new WeakHashMap<>();

        @Override
        public synchronized void setAcceptThirdPartyCookies(WebView webview, boolean accept) {
            thirdParty.put(webview, accept);
        }

        @Override
        public synchronized boolean acceptThirdPartyCookies(WebView webview) {
            Boolean b = thirdParty.get(webview);
            return b == null || b;
        }
    };

    public static CookieManager getInstance() { return instance; }

    public abstract void setAcceptThirdPartyCookies(WebView webview, boolean accept);
    public abstract boolean acceptThirdPartyCookies(WebView webview);
}
