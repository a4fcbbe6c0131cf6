package android.webkit;

import android.content.Context;
import android.net.Uri;
import android.os.Handler;
import android.os.Looper;
import android.view.View;

import com.zeltostudio.test.platform.StubPlatform;

import java.util.ArrayList;
import java.util.List;

// Stand-in: "loads" an address by running its client's callbacks on the main thread, later,
// in the platform's order (started, history, finished; a failed main frame reports its error
// and still finishes its error page). Keeps a back history. Every call is recorded; use off
// the main thread, after destroy(), or a destroy() while still attached is a fault.
public class WebView extends View {
    private final WebSettings settings = new WebSettings();
    private final Handler main = new Handler(Looper.getMainLooper());
    private final List<String> history = new ArrayList<>();
    private int index = -1;
    private WebViewClient client = new WebViewClient();
    private WebChromeClient chrome; // none: the platform's own
    private DownloadListener downloads; // none: the platform's choice
    private boolean destroyed;

    public WebView(Context context) {
        super(context);
        StubPlatform.requireMainThread("WebView()");
        StubPlatform.made(this);
    }

    private void use(String call) {
        StubPlatform.requireMainThread("WebView." + call);
        if (destroyed) StubPlatform.fault("WebView." + call + " after destroy()");
        StubPlatform.record(call);
    }

    public WebSettings getSettings() { return settings; }

    public void setWebViewClient(WebViewClient client) {
        StubPlatform.requireMainThread("WebView.setWebViewClient");
        this.client = client == null ? new WebViewClient() : client;
    }

    public WebViewClient getWebViewClient() { return client; }

    public void setWebChromeClient(WebChromeClient client) {
        StubPlatform.requireMainThread("WebView.setWebChromeClient");
        chrome = client;
    }

    public void setDownloadListener(DownloadListener listener) {
        StubPlatform.requireMainThread("WebView.setDownloadListener");
        downloads = listener;
    }

    public void addJavascriptInterface(Object object, String name) { use("addJavascriptInterface " + name); }

    public void loadUrl(final String url) {
        use("loadUrl " + url);
        main.post(new Runnable() {
            @Override
            public void run() {
                navigate(url, -1);
            }
        });
    }

    public void reload() {
        use("reload");
        if (index < 0) return;
        final int at = index;
        main.post(new Runnable() {
            @Override
            public void run() {
                navigate(history.get(at), at);
            }
        });
    }

    public void stopLoading() { use("stopLoading"); }

    public boolean canGoBack() {
        StubPlatform.requireMainThread("WebView.canGoBack");
        return index > 0;
    }

    public void goBack() {
        use("goBack");
        if (index <= 0) return;
        final int to = index - 1;
        main.post(new Runnable() {
            @Override
            public void run() {
                navigate(history.get(to), to);
            }
        });
    }

    public String getUrl() { return index < 0 ? null : history.get(index); }

    public void onPause() { use("onPause"); }

    public void onResume() { use("onResume"); }

    public void destroy() {
        use("destroy");
        if (getParent() != null) StubPlatform.fault("WebView.destroy() while still attached to its window");
        destroyed = true;
    }

    public boolean isDestroyedForTest() { return destroyed; }

    // One navigation of the main frame; `at` >= 0 goes to that history entry.
    private void navigate(String url, int at) {
        if (destroyed) return;
        StubPlatform.Outcome outcome = StubPlatform.outcome(url);
        if (outcome == StubPlatform.Outcome.FAILS_BEFORE_START) {
            client.onReceivedError(this, request(url, true), error());
            if (!destroyed) client.onPageStarted(this, url, null);
            if (!destroyed) client.onPageFinished(this, url);
            return;
        }
        client.onPageStarted(this, url, null);
        if (destroyed) return;
        if (outcome == StubPlatform.Outcome.BAD_CERTIFICATE) {
            // The platform asks the client; unless it proceeds, the page finishes empty.
            SslErrorHandler handler = new SslErrorHandler();
            client.onReceivedSslError(this, handler, new android.net.http.SslError(android.net.http.SslError.SSL_UNTRUSTED, url));
            if (!handler.cancelledForTest()) StubPlatform.fault("certificate error of " + url + " not cancelled");
            if (!destroyed) client.onPageFinished(this, url);
            return;
        }
        if (outcome == StubPlatform.Outcome.FAILS) {
            client.onReceivedError(this, request(url, true), error());
            if (!destroyed) client.onPageFinished(this, url);
            return;
        }
        if (at >= 0) {
            index = at;
        } else {
            while (history.size() > index + 1) history.remove(history.size() - 1);
            history.add(url);
            index = history.size() - 1;
        }
        client.doUpdateVisitedHistory(this, url, false);
        if (!destroyed) client.onPageFinished(this, url);
    }

    private static WebResourceRequest request(final String url, final boolean mainFrame) {
        return new WebResourceRequest() {
            @Override
            public Uri getUrl() { return Uri.parse(url); }

            @Override
            public boolean isForMainFrame() { return mainFrame; }
        };
    }

    private static WebResourceError error() {
        return new WebResourceError() {
            @Override
            public int getErrorCode() { return -2; }

            @Override
            public CharSequence getDescription() { return "net::ERR_NAME_NOT_RESOLVED"; }
        };
    }

    // --- What a page or the platform does by itself (test hooks, not Android's) ------------

    // A link tapped in the page (mainFrame) or in a frame inside it.
    public void tapLinkForTest(final String url, final boolean mainFrame) {
        main.post(new Runnable() {
            @Override
            public void run() {
                if (destroyed) return;
                boolean kept = client.shouldOverrideUrlLoading(WebView.this, request(url, mainFrame));
                StubPlatform.record("link " + url + (mainFrame ? " (page)" : " (frame)") + (kept ? " kept" : " followed"));
                if (kept) return;
                if (mainFrame) navigate(url, -1);
                else StubPlatform.record("frame loads " + url);
            }
        });
    }

    // A picture, script or frame of the page that fails to load.
    public void failResourceForTest(final String url) {
        main.post(new Runnable() {
            @Override
            public void run() {
                if (!destroyed) client.onReceivedError(WebView.this, request(url, false), error());
            }
        });
    }

    // A picture, script or frame of the page whose certificate is not trusted.
    public void badCertificateResourceForTest(final String url) {
        main.post(new Runnable() {
            @Override
            public void run() {
                if (destroyed) return;
                SslErrorHandler handler = new SslErrorHandler();
                client.onReceivedSslError(WebView.this, handler, new android.net.http.SslError(android.net.http.SslError.SSL_UNTRUSTED, url));
                if (!handler.cancelledForTest()) StubPlatform.fault("certificate error of " + url + " not cancelled");
            }
        });
    }

    // The page offers a file (a download link, a response sent as an attachment). Without a
    // listener what happens is the platform's: a fault.
    public void downloadForTest(final String url, final String disposition, final String mimetype) {
        main.post(new Runnable() {
            @Override
            public void run() {
                if (destroyed) return;
                if (downloads == null) {
                    StubPlatform.fault("download of " + url + " left to the platform");
                    return;
                }
                downloads.onDownloadStart(url, "stub", disposition, mimetype, 4096);
                StubPlatform.record("download " + url + " handed to the listener");
            }
        });
    }

    // The page's script calls alert, confirm, prompt or asks before being left ("beforeunload").
    // A dialog the app's client does not take is shown by the platform and holds the page's
    // script: a fault. Records "js <kind> <answer>".
    public void scriptDialogForTest(final String kind) {
        main.post(new Runnable() {
            @Override
            public void run() {
                if (destroyed) return;
                String url = getUrl();
                JsPromptResult result = new JsPromptResult();
                boolean taken = false;
                if (chrome != null) {
                    if (kind.equals("alert")) taken = chrome.onJsAlert(WebView.this, url, "hello", result);
                    else if (kind.equals("confirm")) taken = chrome.onJsConfirm(WebView.this, url, "sure?", result);
                    else if (kind.equals("prompt")) taken = chrome.onJsPrompt(WebView.this, url, "name?", "x", result);
                    else taken = chrome.onJsBeforeUnload(WebView.this, url, "leave?", result);
                }
                if (!taken) {
                    StubPlatform.fault("script dialog " + kind + " shown by the platform");
                    return;
                }
                String answer = result.answerForTest();
                if (answer == null) StubPlatform.fault("script dialog " + kind + " taken but never answered");
                StubPlatform.record("js " + kind + " " + answer);
            }
        });
    }

    // The page's renderer is killed (out of memory).
    public void killRendererForTest() {
        main.post(new Runnable() {
            @Override
            public void run() {
                if (destroyed) return;
                boolean handled = client.onRenderProcessGone(WebView.this, new RenderProcessGoneDetail() {
                    @Override
                    public boolean didCrash() { return false; }
                });
                if (!handled) StubPlatform.fault("renderer gone and not handled: the app is killed");
            }
        });
    }
}
