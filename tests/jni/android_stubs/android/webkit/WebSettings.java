package android.webkit;

// Stand-in: the settings the app's class changes, each starting from its permissive side so a
// setting the class forgets shows in a test.
public class WebSettings {
    public static final int MIXED_CONTENT_ALWAYS_ALLOW = 0;
    public static final int MIXED_CONTENT_NEVER_ALLOW = 1;
    public static final int MIXED_CONTENT_COMPATIBILITY_MODE = 2;

    private boolean javaScript, fileAccess = true, contentAccess = true, fileFromFileUrls = true,
            universalFromFileUrls = true, geolocation = true, domStorage = true, database = true, saveFormData = true,
            multipleWindows = true, scriptOpensWindows = true, wideViewPort, overviewMode;
    private int mixedContent = MIXED_CONTENT_ALWAYS_ALLOW;

    WebSettings() {}

    public void setJavaScriptEnabled(boolean flag) { javaScript = flag; }
    public boolean getJavaScriptEnabled() { return javaScript; }
    public void setAllowFileAccess(boolean allow) { fileAccess = allow; }
    public boolean getAllowFileAccess() { return fileAccess; }
    public void setAllowContentAccess(boolean allow) { contentAccess = allow; }
    public boolean getAllowContentAccess() { return contentAccess; }
    public void setAllowFileAccessFromFileURLs(boolean flag) { fileFromFileUrls = flag; }
    public boolean getAllowFileAccessFromFileURLs() { return fileFromFileUrls; }
    public void setAllowUniversalAccessFromFileURLs(boolean flag) { universalFromFileUrls = flag; }
    public boolean getAllowUniversalAccessFromFileURLs() { return universalFromFileUrls; }
    public void setGeolocationEnabled(boolean flag) { geolocation = flag; }
    public void setDomStorageEnabled(boolean flag) { domStorage = flag; }
    public boolean getDomStorageEnabled() { return domStorage; }
    public void setDatabaseEnabled(boolean flag) { database = flag; }
    public boolean getDatabaseEnabled() { return database; }
    public void setSaveFormData(boolean save) { saveFormData = save; }
    public boolean getSaveFormData() { return saveFormData; }
    public void setMixedContentMode(int mode) { mixedContent = mode; }
    public int getMixedContentMode() { return mixedContent; }
    public void setSupportMultipleWindows(boolean support) { multipleWindows = support; }
    public boolean supportMultipleWindows() { return multipleWindows; }
    public void setJavaScriptCanOpenWindowsAutomatically(boolean flag) { scriptOpensWindows = flag; }
    public boolean getJavaScriptCanOpenWindowsAutomatically() { return scriptOpensWindows; }
    public void setUseWideViewPort(boolean use) { wideViewPort = use; }
    public boolean getUseWideViewPort() { return wideViewPort; }
    public void setLoadWithOverviewMode(boolean overview) { overviewMode = overview; }
    public boolean getLoadWithOverviewMode() { return overviewMode; }

    // Not Android's (it has no getter): for the tests.
    public boolean geolocationEnabledForTest() { return geolocation; }
}
