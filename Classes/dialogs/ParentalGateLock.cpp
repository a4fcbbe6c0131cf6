#include "Classes/dialogs/ParentalGateLock.h"

#include <algorithm>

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
};
State gState;

double now() { return eng::Director::getInstance()->getTotalTime(); }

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
    const double left = ZeltoUserData::LoadFloatData(ParentalGateLock::kLockLeftKey, 0);
    gState.lockEnd = t + std::clamp(left, 0.0, ParentalGateLock::kLongestLockSeconds);
}

void save() {
    ZeltoUserData::SaveIntData(ParentalGateLock::kChallengesKey, gState.challenges);
    ZeltoUserData::SaveIntData(ParentalGateLock::kLocksKey, gState.locks);
    ZeltoUserData::SaveIntData(ParentalGateLock::kWaitingKey, gState.waiting);
    ZeltoUserData::SaveFloatData(ParentalGateLock::kLockLeftKey,
                                 static_cast<float>(std::max(0.0, gState.lockEnd - now())));
}

} // namespace

double ParentalGateLock::secondsLeft() {
    load();
    return std::max(0.0, gState.lockEnd - now());
}

bool ParentalGateLock::isLocked() {
    const double left = secondsLeft();
    // Keep the stored time left current, so a restart resumes about where the lock stood.
    if (left > 0 || ZeltoUserData::LoadFloatData(kLockLeftKey, 0) > 0)
        save();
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
    gState = State{true, 0, 0, -1, now(), now()};
    save();
}

void ParentalGateLock::reset() { gState = State{}; }
