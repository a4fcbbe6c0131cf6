#pragma once
// What the library does when the host reports that the app was paused or resumed, or that a
// screenshot was copied. The host's exported callbacks and the application object call these.
#include <string>

class CreativeWrapperListener {
public:
    // Stops the frame loop and pauses the effects and the music that are playing.
    static void onAppPaused();
    // Restarts the frame loop and resumes what the pause paused (as far as the sound
    // switches allow); a sound that was already paused, such as the game music under a
    // dialog, stays paused. Game thread only: the JNI callbacks hand these over to it.
    static void onAppResumed();
    // Tells the user where the screenshot went: a native message box titled "Screenshot Captured"
    // with the path as its text in a window; a log line headless.
    static void onCopyFileToSDSuccess(const std::string& path);

    // Makes the host back end's reports (zelto::host::hostListener) reach these.
    static void install();

    static constexpr const char* kScreenshotTitle = "Screenshot Captured";
};
