#pragma once
// What the library does when the host reports that the app was paused or resumed, or that a
// screenshot was copied. The host's exported callbacks and the application object call these.
#include <string>

class CreativeWrapperListener {
public:
    // Stops the frame loop, pauses every sound effect and the music if it is playing.
    static void onAppPaused();
    // Restarts the frame loop, resumes every sound effect and the music.
    static void onAppResumed();
    // Tells the user where the screenshot went: a native message box titled "Screenshot Captured"
    // with the path as its text in a window; a log line headless.
    static void onCopyFileToSDSuccess(const std::string& path);

    // Makes the host back end's reports (zelto::host::hostListener) reach these.
    static void install();

    static constexpr const char* kScreenshotTitle = "Screenshot Captured";
};
