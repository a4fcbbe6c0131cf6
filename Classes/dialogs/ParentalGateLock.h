#pragma once
// How many challenges the parental gate gives, with the children's category on. Three wrong
// answers without a success in between spend a round: the gate closes and does not open again
// for 60 s, twice as long after each further round up to 15 min. A success clears all of it. A
// gate closed before its challenge was answered shows the same challenge when it opens again,
// so opening and closing draws no new ones. Random tapping thus meets a few dozen challenges in
// two hours, while a parent who mistypes once simply gets another challenge. Nothing of this is
// shown: a shut gate does not open, without a word.
//
// The count, the lock and the waiting challenge live in the user-data store, so leaving the
// scene or the app clears none of them. While the game runs the lock runs down with the game's
// own clock; between two runs, by the device's clock since the time left was last stored (a
// clock set back adds nothing).
class ParentalGateLock {
public:
    static constexpr int kChallengesPerRound = 3;
    static constexpr double kFirstLockSeconds = 60;
    static constexpr double kLongestLockSeconds = 900;

    // Stored keys.
    static constexpr const char* kChallengesKey = "gateChallenges";
    static constexpr const char* kLocksKey = "gateLocks";
    static constexpr const char* kLockLeftKey = "gateLockLeft";
    static constexpr const char* kWaitingKey = "gateWaiting";
    static constexpr const char* kLockStampKey = "gateLockStamp"; // device time of kLockLeftKey

    static bool isLocked();
    static double secondsLeft();
    // The challenge shown last and not answered yet; false when there is none.
    static bool waitingChallenge(int digits[3]);
    // A new challenge was drawn and shown.
    static void challengeGiven(const int digits[3]);
    // The challenge was answered wrong. True when that spent the round: the gate is now locked
    // and must close.
    static bool answeredWrong();
    // The gate was passed: no count, no lock.
    static void passed();
    // Challenges drawn since the program started (diagnostics and tests).
    static long long challengesDrawn();
    // Forgets what it read from the store (the next question reads it again).
    static void reset();
};
