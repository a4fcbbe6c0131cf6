#pragma once
// The parental gate: three digits written as words and a keypad; only the three digits pressed
// in the written order open the way. On success the gate closes and the continuation stored in
// ZeltoGUI::_callback runs (when the opener reset ZeltoGUI::challengeTarget to 0); the close
// button and the back key close it without the continuation.
//
// The gate takes the continuation out of ZeltoGUI::_callback when it is built and hands it back
// only on success, so a gate replaced by another dialog takes it with it: the other dialog's
// closing cannot run the gate's success step.
//
// With the children's category on, every way out of the game goes through guardWayOut(), and
// the gate gives only so many challenges in a span of time (ParentalGateLock).
#include <functional>
#include <string>

#include "Classes/dialogs/ZeltoDialog.h"

namespace eng {
class Label;
class Menu;
class Node;
} // namespace eng

class TKB0700_DialogParentalGate : public ZeltoDialog {
public:
    static TKB0700_DialogParentalGate* create();

    // Opens the gate over a scene or a dialog; over an open dialog it is stacked, and that dialog
    // stays frozen until the gate has gone. onPassed runs once the gate has closed after a
    // success, onRefused once it has closed otherwise. With the children's category on, a shut
    // gate does not open: false, and onRefused runs at once.
    static bool open(eng::Node* over, std::function<void()> onPassed, std::function<void()> onRefused = {});
    // A way out of the game: a store or rating page, the share sheet, the browser, another app.
    // With the children's category on it goes only through the gate (onRefused when the gate
    // does not let it through); off, it goes at once.
    static void guardWayOut(eng::Node* over, std::function<void()> wayOut, std::function<void()> onRefused = {});
    bool init() override;

    int entered = 0;
    int challenge[3] = {0, 0, 0};
    int answer[3] = {-1, -1, -1};
    eng::Menu* keypad = nullptr;

    void playOpening() override;
    void afterOpening() override;
    void afterClosing() override;
    // A new challenge: the old answer turns red and fades, digits are locked for 0.36 s.
    void generateSoal();
    void writeAnswer(int digit);
    void ButtonCloseCb(eng::Node* sender);

    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;
    void describeMembers(SceneMembers& out) const override;

    // The number words of a language (Indonesian for LANG_IN, English otherwise).
    static std::string numberWord(int digit, int language);
    bool isKeypadEnabled() const;

private:
    std::function<void()> successStep_;
    std::function<void()> refusedStep_;
    // The opening's challenge may be the one a closed gate left unanswered.
    bool opening_ = false;
    eng::Label* challengeLabel_ = nullptr;
    eng::Label* answerLabel_ = nullptr;
};
