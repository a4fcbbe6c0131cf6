package android.webkit;

// Stand-in, with the documented defaults: false leaves the script dialog to the platform,
// which shows it and holds the page's script until someone answers.
public class WebChromeClient {
    public boolean onJsAlert(WebView view, String url, String message, JsResult result) { return false; }

    public boolean onJsConfirm(WebView view, String url, String message, JsResult result) { return false; }

    public boolean onJsPrompt(WebView view, String url, String message, String defaultValue, JsPromptResult result) {
        return false;
    }

    public boolean onJsBeforeUnload(WebView view, String url, String message, JsResult result) { return false; }
}
