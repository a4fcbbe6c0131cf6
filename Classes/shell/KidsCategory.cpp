/*
 * Answers whether a way out may go, from the category switch and a depth count that runPassed
 * raises around its callback.
 */
#include "Classes/shell/KidsCategory.h"

#include "engine/base/Log.h"
#include "zelto_settings/BuildSettings.h"

namespace {
bool gEnabled = zelto::settings::kidsCategory();
int gPassedDepth = 0;
} // namespace

bool KidsCategory::enabled() { return gEnabled; }

void KidsCategory::setEnabled(bool on) { gEnabled = on; }

void KidsCategory::reset() {
    gEnabled = zelto::settings::kidsCategory();
    gPassedDepth = 0;
}

void KidsCategory::runPassed(const std::function<void()>& wayOut) {
    if (!wayOut)
        return;
    // A count, not a flag, so a nested call that returns leaves the outer one still passed.
    ++gPassedDepth;
    wayOut();
    --gPassedDepth;
}

bool KidsCategory::wayOutAllowed(const char* hostCall) {
    if (!gEnabled || gPassedDepth > 0)
        return true;
    eng::log("ZELTOLOG | refused %s: it leaves the game and the parental gate was not passed",
             hostCall ? hostCall : "a way out");
    return false;
}
