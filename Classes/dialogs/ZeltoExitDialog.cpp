/*
 * Turns the answer to the exit question into either a closed dialog or a left game. Both answers
 * take one path: the handler records the choice in leaving, sets frozen so that a second answer is
 * ignored, and calls afterClosing(), which branches on leaving. The flag must therefore be set
 * before that call.
 */
#include "Classes/dialogs/ZeltoExitDialog.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/SceneFlow.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"

using namespace eng;

namespace {

void stopActionsDeep(Node* node, int levels) {
    // The given node's own actions are left alone; with levels 4 the stopping reaches from its
    // children down to the fourth generation below it.
    if (!node || levels == 0)
        return;
    for (Node* child : node->getChildren()) {
        child->stopAllActions();
        stopActionsDeep(child, levels - 1);
    }
}

} // namespace

void ZeltoExitDialog::leaveGame() {
    Director* director = Director::getInstance();
    stopActionsDeep(director->getMainLayer(), 4);
    ZeltoAudio::stopAllEffects();
    ZeltoAudio::stopBackgroundMusic();
    // The dialog is not closed through the manager: it goes with the old scene. The manager must
    // not keep pointing at it once that scene is gone.
    ZeltoGUI::resetState();
    SceneFlow::replaceWithCrossFade(SceneId::Bye, 0.25f);
}

void ZeltoExitDialog::chooseLeave() {
    if (frozen)
        return;
    ZeltoAnalytics::addParameter(AnalyticsParam::ACTION_TRIGGER, AnalyticsScreen::DIALOG_EXIT);
    ZeltoAnalytics::logEvent(AnalyticsEvent::EXIT_APP);
    leaving = true;
    frozen = true;
    afterClosing();
    // Played last, because leaveGame() stops all effects and would cut the sound off.
    playEffect("sfx/touch");
}

void ZeltoExitDialog::chooseStay() {
    if (frozen)
        return;
    leaving = false;
    frozen = true;
    afterClosing();
    playEffect("sfx/touch");
}

void ZeltoExitDialog::afterClosing() {
    stopAllActions();
    if (leaving)
        leaveGame();
    else
        closeSelf();
}

void ZeltoExitDialog::onKeyReleased(KeyCode code, Event*) {
    if (code == KeyCode::KEY_BACK && !frozen && btnClose)
        btnClose->activate();
}

void ZeltoExitDialog::placeButton(MenuButton* button, float x, float y) {
    if (!button)
        return;
    // Only x is shifted: with relativeSize.x at 100, x 300 lands at 400. buttonMenu must exist
    // before this runs.
    button->setPosition(x + GlobalVar::relativeSize.x, y);
    button->setOpacity(0);
    button->setScale(1.3f);
    buttonMenu->addChild(button);
}

void ZeltoExitDialog::describeMembers(SceneMembers& out) const {
    ZeltoDialog::describeMembers(out);
    out.add("leaving", leaving);
}
