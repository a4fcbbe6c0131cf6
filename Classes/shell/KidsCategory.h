#pragma once
// The children's category: whether every way out of the game (a store or rating page, the share
// sheet, a page in the system browser, another app) must pass the parental gate first. The build
// setting ZELTO_KIDS_CATEGORY gives the value; tests and the automation interface may switch it
// for the run.
//
// The host calls that leave the game ask wayOutAllowed() and do nothing without it: with the
// category on, a way out goes only from inside runPassed(), which the parental gate's success
// runs. So a button that forgot the gate opens nothing.
#include <functional>

class KidsCategory {
public:
    static bool enabled();
    static void setEnabled(bool on);
    // Back to the build setting.
    static void reset();

    // Runs a way out that the parental gate has just let through.
    static void runPassed(const std::function<void()>& wayOut);
    // Whether a way out may go now: the category is off, or the gate has let it through. A refused
    // one is logged with the host call it would have made (never its address or text).
    static bool wayOutAllowed(const char* hostCall);
};
