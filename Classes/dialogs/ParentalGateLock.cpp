#include "Classes/dialogs/ParentalGateLock.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Classes/persistence/ZeltoUserData.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace {

struct State {
    bool loaded = false;
    int challenges = 0; // drawn in this round
    int locks = 0;      // rounds spent since the last success
    int waiting = -1;   // the unanswered challenge as three decimal digits, -1 for none
    double lockEnd = 0; // game time at which the lock ends
    double lastNow = 0;
    double savedLeft = 0; // the lock's time left as last stored
};
State gState;
long long gDrawn = 0;

double now() { return eng::Director::getInstance()->getTotalTime(); }

long long deviceSeconds() { return static_cast<long long>(std::time(nullptr)); }

void storeLeft(double left) {
    gState.savedLeft = left;
    ZeltoUserData::SaveFloatData(ParentalGateLock::kLockLeftKey, static_cast<float>(left));
    ZeltoUserData::SaveStringData(ParentalGateLock::kLockStampKey, std::to_string(deviceSeconds()));
}

// Reads the stored state; the lock's time left counts from now. A clock that went back (the
// director was rebuilt) reads it again.
void load() {
    const double t = now();
    if (gState.loaded && t >= gState.lastNow) {
        gState.lastNow = t;
        return;
    }
    gState.loaded = true;
    gState.lastNow = t;
    gState.challenges = std::max(0, ZeltoUserData::LoadIntData(ParentalGateLock::kChallengesKey, 0));
    gState.locks = std::max(0, ZeltoUserData::LoadIntData(ParentalGateLock::kLocksKey, 0));
    gState.waiting = ZeltoUserData::LoadIntData(ParentalGateLock::kWaitingKey, -1);
    if (gState.waiting < 0 || gState.waiting > 999)
        gState.waiting = -1;
    double left = std::clamp(static_cast<double>(ZeltoUserData::LoadFloatData(ParentalGateLock::kLockLeftKey, 0)),
                             0.0, ParentalGateLock::kLongestLockSeconds);
    // The time the program was not running counts, by the device's clock; a clock set back
    // counts nothing.
    const std::string stamp = ZeltoUserData::LoadStringData(ParentalGateLock::kLockStampKey, "");
    char* end = nullptr;
    const long long then = stamp.empty() ? 0 : std::strtoll(stamp.c_str(), &end, 10);
    if (!stamp.empty() && end && *end == '\0' && then > 0) {
        const long long away = deviceSeconds() - then;
        if (away > 0)
            left = std::max(0.0, left - static_cast<double>(away));
    }
    gState.savedLeft = left;
    gState.lockEnd = t + left;
}

void save() {
    ZeltoUserData::SaveIntData(ParentalGateLock::kChallengesKey, gState.challenges);
    ZeltoUserData::SaveIntData(ParentalGateLock::kLocksKey, gState.locks);
    ZeltoUserData::SaveIntData(ParentalGateLock::kWaitingKey, gState.waiting);
    storeLeft(std::max(0.0, gState.lockEnd - now()));
}

} // namespace

double ParentalGateLock::secondsLeft() {
    load();
    return std::max(0.0, gState.lockEnd - now());
}

bool ParentalGateLock::isLocked() {
    const double left = secondsLeft();
    // Keep the stored time left about current (within 30 s), so a restart resumes about where
    // the lock stood, without a write at every tap.
    if (gState.savedLeft > 0 && (left <= 0 || gState.savedLeft - left >= 30))
        storeLeft(left);
    return left > 0;
}

bool ParentalGateLock::waitingChallenge(int digits[3]) {
    load();
    if (gState.waiting < 0)
        return false;
    digits[0] = gState.waiting / 100;
    digits[1] = gState.waiting / 10 % 10;
    digits[2] = gState.waiting % 10;
    return true;
}

void ParentalGateLock::challengeGiven(const int digits[3]) {
    load();
    ++gState.challenges;
    ++gDrawn;
    gState.waiting = digits[0] * 100 + digits[1] * 10 + digits[2];
    save();
}

bool ParentalGateLock::answeredWrong() {
    load();
    gState.waiting = -1;
    if (gState.challenges < kChallengesPerRound) {
        save();
        return false;
    }
    double seconds = kFirstLockSeconds;
    for (int i = 0; i < gState.locks && seconds < kLongestLockSeconds; ++i)
        seconds *= 2;
    seconds = std::min(seconds, kLongestLockSeconds);
    ++gState.locks;
    gState.challenges = 0;
    gState.lockEnd = now() + seconds;
    save();
    eng::log("ZELTOLOG | parental gate: shut for %.0f s", seconds);
    return true;
}

void ParentalGateLock::passed() {
    load();
    gState = State{true, 0, 0, -1, now(), now(), 0};
    save();
}

long long ParentalGateLock::challengesDrawn() { return gDrawn; }

void ParentalGateLock::reset() { gState = State{}; }
