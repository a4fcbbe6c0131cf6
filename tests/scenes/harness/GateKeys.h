#pragma once
// The parental gate for tests that press its keys: the gate open now, whether it takes digits,
// the ten digit keys (tagged with their digit) and the close key (at (61, 713)).
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/gui/ZeltoGUI.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"

namespace scenes {

// The gate open over a scene or stacked over a dialog; null when none is.
inline TKB0700_DialogParentalGate* openGate() {
    for (eng::Node* n : {ZeltoGUI::_currDialogAdder.get(), ZeltoGUI::_currDialog.get()})
        if (auto* g = dynamic_cast<TKB0700_DialogParentalGate*>(n))
            return g;
    return nullptr;
}

inline bool gateTakesDigits(const TKB0700_DialogParentalGate* g) {
    return !g->frozen && g->isKeypadEnabled() && g->entered == 0;
}

inline eng::MenuButton* gateDigitKey(TKB0700_DialogParentalGate* gate, int digit) {
    for (eng::Node* c : gate->keypad->getChildren())
        if (c->getTag() == digit && c->getPositionX() != 61)
            return dynamic_cast<eng::MenuButton*>(c);
    return nullptr;
}

inline eng::MenuButton* gateCloseKey(TKB0700_DialogParentalGate* gate) {
    for (eng::Node* c : gate->keypad->getChildren())
        if (c->getPositionX() == 61 && c->getPositionY() == 713)
            return dynamic_cast<eng::MenuButton*>(c);
    return nullptr;
}

} // namespace scenes
