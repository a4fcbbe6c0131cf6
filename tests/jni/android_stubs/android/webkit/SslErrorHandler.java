package android.webkit;

import com.zeltostudio.test.platform.StubPlatform;

// Stand-in: records the answer; letting a certificate error through is a fault in these tests.
public class SslErrorHandler {
    private boolean answered;
    private boolean cancelled;

    public void cancel() {
        answered = true;
        cancelled = true;
        StubPlatform.record("certificate error cancelled");
    }

    public void proceed() {
        answered = true;
        StubPlatform.fault("SslErrorHandler.proceed(): a certificate error was let through");
    }

    public boolean cancelledForTest() { return answered && cancelled; }
}
