#include "Classes/app/GameState.h"

#include "Classes/app/GameApp.h"
#include "Classes/shell/SceneFlow.h"
#include "Classes/audio/ZeltoAudio.h"
#include "Classes/crossads/ZeltoCrossAds.h"
#include "Classes/crossads/ZeltoCrossAdsDialog.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/dialogs/ParentalGateLock.h"
#include "Classes/dialogs/TKB0700_DialogFeedback.h"
#include "Classes/dialogs/TKB0700_DialogResultBintang.h"
#include "Classes/gui/MessageOverlay.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/KidsCategory.h"
#include "Classes/workshop/TKB0700_SceneStep5Chip.h"
#include "Classes/workshop/WorkshopStep.h"

void GameState::reset() {
    // From the top layer down: what the scenes and dialogs keep, the interface kit, the
    // services, then the base (resources, the shell's globals).
    WorkshopStep::reset();
    TKB0700_SceneStep5Chip::reset();
    TKB0700_DialogResultBintang::reset();
    TKB0700_DialogFeedback::reset();
    FeedbackSystem::reset();
    ParentalGateLock::reset();
    ZeltoGUI::reset();
    MessageOverlay::reset();
    ZeltoCrossAdsDialog::reset();
    ZeltoCrossAds::reset();
    ZeltoAudio::reset();
    ZeltoRes::reset();
    KidsCategory::reset();
    CustomVar::reset();
    GlobalVar::reset();
    SceneFlow::setWaitAcrossFrames(false);
    GameApp::installRoutes(); // drops a scene still waiting for its pictures
}
