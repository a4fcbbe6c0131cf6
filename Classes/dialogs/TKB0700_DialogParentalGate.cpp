/*
 * Lets a step run only after three digits, shown as words, have been typed on a keypad. open()
 * leaves the two possible follow-up steps in ZeltoGUI::_callback and handover(), and init() moves
 * them into the gate while showDialog() builds it. writeAnswer() judges the digits; a pass, a
 * spent round and the close button all end in afterClosing(), which puts the step that applies
 * back into ZeltoGUI::_callback before closing. These slots are shared statics, so only one gate
 * can be under way at a time.
 */
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"

#include <cstdio>
#include <utility>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/ParentalGateLock.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/KidsCategory.h"
#include "engine/base/Create.h"
#include "engine/actions/ActionColor.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/base/Random.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {
const char* const kWordsIn[10] = {"Nol",  "Satu", "Dua",   "Tiga",    "Empat",
                                  "Lima", "Enam", "Tujuh", "Delapan", "Sembilan"};
const char* const kWordsEn[10] = {"Zero", "One", "Two",   "Three", "Four",
                                  "Five", "Six", "Seven", "Eight", "Nine"};

// What open() hands to the gate it builds besides ZeltoGUI::_callback.
struct Handover {
    // Set by open() and cleared by init(); if it is still true after showDialog(), no gate has
    // taken the steps over.
    bool waiting = false;
    std::function<void()> refused;
};
Handover& handover() {
    static Handover h;
    return h;
}

Label* gateLabel(const std::string& text, float size, const Size& box) {
    Label* l = ZeltoRes::createLabelTTF(text, "fonts/milkrun.ttf", size, box, 1, 1);
    // Long words such as "Delapan, Sembilan, Tujuh" are scaled down to stay inside the box.
    l->setOverflow(Label::Overflow::SHRINK);
    return l;
}
} // namespace

TKB0700_DialogParentalGate* TKB0700_DialogParentalGate::create() {
    return eng::createAndInit<TKB0700_DialogParentalGate>();
}

// Returns true only when a gate was built. If one is already current, neither callback runs; if
// the lock is on or the building fails, onRefused runs before the return.
bool TKB0700_DialogParentalGate::open(Node* over, std::function<void()> onPassed,
                                      std::function<void()> onRefused) {
    // One gate at a time: a second one would stack over the first.
    if (ZeltoGUI::CURR_DIALOG == DLG_PARENTAL_GATE)
        return false;
    if (KidsCategory::enabled() && ParentalGateLock::isLocked()) {
        if (onRefused)
            onRefused();
        return false;
    }
    // A dialog under the gate takes no tap or key until the gate has gone.
    if (auto* opener = dynamic_cast<ZeltoDialog*>(over)) {
        // The earlier state is put back rather than simply false, so an opener that was already
        // frozen stays so. The weak reference covers an opener destroyed while the gate is up.
        const bool wasFrozen = opener->frozen;
        opener->frozen = true;
        auto thaw = [weak = WeakRef<ZeltoDialog>(opener), wasFrozen] {
            if (ZeltoDialog* d = weak.get())
                d->frozen = wasFrozen;
        };
        // Thawing comes first so that the step has the last word: a step that calls the opener's
        // playClosing() may freeze it again, and that must hold. The wrapper also thaws when the
        // caller gave no callback.
        onPassed = [thaw, f = std::move(onPassed)] {
            thaw();
            if (f)
                f();
        };
        onRefused = [thaw, f = std::move(onRefused)] {
            thaw();
            if (f)
                f();
        };
    }
    // Must be read before showDialog(), which may change the current dialog.
    const bool stacked = ZeltoGUI::CURR_DIALOG != DLG_NONE && ZeltoGUI::_currDialog;
    // afterClosing() leaves 10 here. Without this reset the next gate would drop its success step
    // and count a right answer as refused.
    ZeltoGUI::challengeTarget = 0;
    ZeltoGUI::_callback = std::move(onPassed);
    handover() = {true, std::move(onRefused)};
    ZeltoGUI::showDialog(over, DLG_PARENTAL_GATE, true, stacked);
    if (handover().waiting) {
        // No gate was built: nothing passes.
        Handover left = std::move(handover());
        // Cleared before refused() runs, so a callback that opens another gate finds empty slots.
        handover() = {};
        ZeltoGUI::_callback = nullptr;
        if (left.refused)
            left.refused();
        return false;
    }
    return true;
}

// Outside the children's category wayOut runs at once, before this returns, and onRefused is not
// used. Otherwise it runs through KidsCategory::runPassed() after a right answer.
void TKB0700_DialogParentalGate::guardWayOut(Node* over, std::function<void()> wayOut,
                                             std::function<void()> onRefused) {
    if (!KidsCategory::enabled()) {
        if (wayOut)
            wayOut();
        return;
    }
    open(
        over, [f = std::move(wayOut)] { KidsCategory::runPassed(f); }, std::move(onRefused));
}

// A digit outside 0 to 9 gives an empty string, and any language but LANG_IN gives the English
// word.
std::string TKB0700_DialogParentalGate::numberWord(int digit, int language) {
    if (digit < 0 || digit > 9)
        return "";
    return language == LANG_IN ? kWordsIn[digit] : kWordsEn[digit];
}

bool TKB0700_DialogParentalGate::init() {
    // Failing here leaves the handover waiting, which is how open() learns that it has to refuse.
    if (!initDialog("dialog_parental_gate"))
        return false;
    // Taken out of the shared slot so that the step stays with this gate until afterClosing()
    // decides whether it may run.
    successStep_ = std::move(ZeltoGUI::_callback);
    ZeltoGUI::_callback = nullptr;
    if (handover().waiting) {
        refusedStep_ = std::move(handover().refused);
        handover() = {};
    }
    frozen = false;
    const float rx = GlobalVar::relativeSize.x;
    const bool indonesian = GlobalVar::getLanguage() == LANG_IN;

    if (Sprite* panel = ZeltoRes::createSprite("TKB0700_DialogParentalGate/PanelValidasi.png")) {
        panel->setPosition(rx + 512, 384);
        addChild(panel);
    }
    Label* heading = gateLabel(indonesian ? "Khusus Orang Tua" : "For Parents", 80, Size(432, 100));
    heading->setPosition(rx + 512, 660);
    addChild(heading);
    Label* instruction = gateLabel(
        indonesian ? "Untuk melanjutkan, silakan tekan" : "To continue, please press", 50, Size(432, 40));
    instruction->setPosition(rx + 511, 592);
    addChild(instruction);
    // Both challenge labels must exist before playOpening(), because generateSoal() uses them
    // without a null check. The names let them be found in the scene.
    challengeLabel_ = gateLabel("", 40, Size(400, 50));
    challengeLabel_->setName("LABEL_CHALLENGE_SOAL");
    challengeLabel_->setTextColor(Color4B(255, 255, 102, 255));
    challengeLabel_->setPosition(rx + 512, 540);
    addChild(challengeLabel_);
    answerLabel_ = gateLabel("", 50, Size(200, 60));
    answerLabel_->setName("LABEL_CHALLENGE_JAWABAN");
    answerLabel_->setPosition(rx + 512, 480);
    addChild(answerLabel_);

    keypad = Menu::create();
    keypad->setPosition(0, 0);
    addChild(keypad);
    if (MenuButton* close =
            ZeltoRes::createButton("ButtonClose.png", [this](Node* s) { ButtonCloseCb(s); })) {
        close->setPosition(61, 713);
        keypad->addChild(close);
    }
    // Digits 1 to 9 fill the grid row by row: 6 gives column (6 - 1) % 3 = 2 and row (6 - 1) / 3 =
    // 1, so it sits at rx + 632, 281. Zero has its own place below.
    const float columns[3] = {rx + 392, rx + 512, rx + 632};
    const float rows[3] = {376, 281, 186};
    for (int digit = 0; digit <= 9; ++digit) {
        MenuButton* b = ZeltoRes::createButton(
            "TKB0700_DialogParentalGate/ButtonAngka" + std::to_string(digit) + ".png", [this](Node* sender) {
                if (!frozen)
                    writeAnswer(sender->getTag());
            });
        if (!b)
            continue;
        // The tag is what the button callback passes to writeAnswer().
        b->setTag(digit);
        if (digit == 0)
            b->setPosition(GlobalVar::winSize.width / 2, 91);
        else
            b->setPosition(columns[(digit - 1) % 3], rows[(digit - 1) / 3]);
        keypad->addChild(b);
    }

    playOpening();
    return true;
}

void TKB0700_DialogParentalGate::playOpening() {
    frozen = true;
    // Set only around this call, so that generateSoal() can tell a newly opened gate from a new
    // round after a wrong answer.
    opening_ = true;
    generateSoal();
    opening_ = false;
    runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([this] { afterOpening(); })));
}

void TKB0700_DialogParentalGate::afterOpening() {
    frozen = false;
}

void TKB0700_DialogParentalGate::generateSoal() {
    // A count of 3 makes writeAnswer() turn digits away until the fade below has emptied the
    // label. The -1 entries match no digit.
    entered = 3;
    for (int& a : answer)
        a = -1;

    answerLabel_->stopAllActions();
    answerLabel_->setColor(Color3B(255, 0, 0));
    // After a wrong answer the typed digits turn red and fade out, then the label returns empty,
    // opaque and black. On opening it is empty, so nothing is seen.
    answerLabel_->runAction(Sequence::create(FadeTo::create(0.35f, 0), CallFunc::create([this] {
                                                 answerLabel_->setString("");
                                                 answerLabel_->setOpacity(255);
                                                 answerLabel_->setColor(Color3B(0, 0, 0));
                                                 entered = 0;
                                             })));
    challengeLabel_->stopAllActions();
    challengeLabel_->setOpacity(0);
    challengeLabel_->runAction(FadeTo::create(0.35f, 255));

    const bool counted = KidsCategory::enabled();
    // In the children's category a challenge still waiting in the lock is asked again, so closing
    // and reopening the gate does not bring new digits. Later rounds draw afresh.
    if (!(counted && opening_ && ParentalGateLock::waitingChallenge(challenge))) {
        challenge[0] = Random::intInRange(0, 9);
        // Redraws until the three digits differ: after a 4, another 4 is thrown away. Ten digits
        // for three places leave room enough.
        do
            challenge[1] = Random::intInRange(0, 9);
        while (challenge[1] == challenge[0]);
        do
            challenge[2] = Random::intInRange(0, 9);
        while (challenge[2] == challenge[0] || challenge[2] == challenge[1]);
        if (counted)
            ParentalGateLock::challengeGiven(challenge);
    }

    const int lang = GlobalVar::getLanguage();
    challengeLabel_->setString(numberWord(challenge[0], lang) + ", " + numberWord(challenge[1], lang) + ", " +
                               numberWord(challenge[2], lang));

    // Comes just after the 0.35 s fade, so entered is back to 0 before the keypad takes digits
    // again. On opening this also ends the freeze before the 0.5 s timer does.
    runAction(Sequence::create(DelayTime::create(0.36f), CallFunc::create([this] {
                                   frozen = false;
                                   keypad->setEnabled(true);
                               })));
}

bool TKB0700_DialogParentalGate::isKeypadEnabled() const {
    return keypad && keypad->isEnabled();
}

void TKB0700_DialogParentalGate::writeAnswer(int digit) {
    // Digits count only while the keypad takes them and a challenge waits for its answer.
    if (frozen || !isKeypadEnabled() || entered < 0 || entered >= 3 || isClosing())
        return;
    answerLabel_->setString(answerLabel_->getString() + std::to_string(digit));
    answer[entered] = digit;
    entered += 1;
    // Nothing is judged before the third digit, so a wrong first digit gives no hint. Outside the
    // children's category a wrong answer just brings a new challenge, without a limit.
    if (entered == 3) {
        // Blocks the close button too, as it sits in the same menu; generateSoal() enables it
        // again.
        keypad->setEnabled(false);
        if (answer[0] == challenge[0] && answer[1] == challenge[1] && answer[2] == challenge[2]) {
            if (KidsCategory::enabled())
                ParentalGateLock::passed();
            frozen = true;
            afterClosing();
        } else if (KidsCategory::enabled() && ParentalGateLock::answeredWrong()) {
            // The round is spent: the gate closes as if closed, and stays shut a while.
            ZeltoGUI::_callback = nullptr;
            // With the success step gone, afterClosing() falls back to refusedStep_.
            successStep_ = nullptr;
            frozen = true;
            afterClosing();
        } else {
            generateSoal();
        }
    }
    // The number is the position in the answer, not the digit: pressing 7 first plays sound 1.
    // After a wrong third digit entered is still 3, because generateSoal() sets it.
    char sound[64];
    std::snprintf(sound, sizeof sound, "sfx/uix/ui_validasi_buttonangka%d", entered);
    ZeltoAudio::playEffect(sound);
}

void TKB0700_DialogParentalGate::ButtonCloseCb(Node*) {
    if (frozen)
        return;
    ZeltoGUI::_callback = nullptr;
    successStep_ = nullptr;
    frozen = true;
    afterClosing();
    ZeltoAudio::playEffect("sfx/touch");
}

void TKB0700_DialogParentalGate::onKeyReleased(KeyCode code, Event*) {
    if (code != KeyCode::KEY_BACK)
        return;
    // The keypad test keeps the back key out while a new challenge fades in.
    if (!frozen && isKeypadEnabled() && ZeltoGUI::CURR_DIALOG == DLG_PARENTAL_GATE)
        ButtonCloseCb(nullptr);
}

void TKB0700_DialogParentalGate::afterClosing() {
    if (isClosing())
        return;
    // The pending timers would otherwise clear frozen on a gate that is closing.
    stopAllActions();
    bool passes = false;
    // The first gate to end after open() finds 0, sets 10 and hands on its success step if it
    // still has one. Finding 10 here drops that step, and the gate ends as refused.
    if (ZeltoGUI::challengeTarget == 10) {
        ZeltoGUI::_callback = nullptr;
        successStep_ = nullptr;
    } else {
        ZeltoGUI::challengeTarget = 10;
        if (successStep_) {
            ZeltoGUI::_callback = std::move(successStep_);
            passes = true;
        }
        successStep_ = nullptr;
    }
    // Exactly one step can be handed on: after a pass the refused step is discarded.
    if (!passes && refusedStep_)
        ZeltoGUI::_callback = std::move(refusedStep_);
    refusedStep_ = nullptr;
    closeSelf();
}

void TKB0700_DialogParentalGate::describeMembers(SceneMembers& out) const {
    ZeltoDialog::describeMembers(out);
    out.add("entered", entered);
    for (int i = 0; i < 3; ++i)
        out.add("challenge" + std::to_string(i), challenge[i]);
    for (int i = 0; i < 3; ++i)
        out.add("answer" + std::to_string(i), answer[i]);
    out.add("keypadEnabled", isKeypadEnabled());
    out.add("challengeText", challengeLabel_ ? challengeLabel_->getString() : std::string());
    out.add("answerText", answerLabel_ ? answerLabel_->getString() : std::string());
    out.add("shutFor", KidsCategory::enabled() ? ParentalGateLock::secondsLeft() : 0.0);
}
