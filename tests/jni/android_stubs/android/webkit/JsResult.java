package android.webkit;

// Stand-in: keeps the answer a page's script dialog was given ("confirm", "cancel"; null while
// unanswered).
public class JsResult {
    private String answer;

    public final void confirm() { answer("confirm"); }

    public final void cancel() { answer("cancel"); }

    void answer(String a) {
        if (answer == null) answer = a;
    }

    public String answerForTest() { return answer; }
}
