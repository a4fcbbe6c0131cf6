package android.webkit;

// Stand-in: a prompt's answer is "confirm <text>".
public class JsPromptResult extends JsResult {
    public void confirm(String result) { answer("confirm " + result); }
}
