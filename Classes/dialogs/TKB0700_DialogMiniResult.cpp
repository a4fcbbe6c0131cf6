/*
 * Plays one of four praises, drawn at random, as a mascot animation with a matching narration,
 * then closes without any input. init() draws the index and playOpening() looks the same row up
 * again, so the index must be set before the opening starts. A timer on the dialog calls
 * playClosing(), and afterClosing() finishes the job.
 */
#include "Classes/dialogs/TKB0700_DialogMiniResult.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/base/Create.h"
#include "engine/actions/ActionColor.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionTransform.h"
#include "engine/base/Random.h"
#include "engine/scene/Menu.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace eng;

namespace {
// The English animation of an index may name another word than its narration; the pairs are
// the game's own.
const TKB0700_DialogMiniResult::Praise kPraise[4] = {
    {"Result3_Bagus", "EN_Result4_Hebat", "sfx/ux_result3"},
    {"Result4_Hebat", "EN_Result2_Pintar", "sfx/ux_result4"},
    {"Result2_Pintar", "EN_Result3_Bagus", "sfx/ux_result2"},
    {"Result1_LuarBiasa", "EN_Result1_LuarBiasa", "sfx/ux_result1"},
};
} // namespace

// Any index outside 1 to 4 falls back to the first row: 0 and 5 both give kPraise[0], while 4
// gives kPraise[3]. The reference points into a static table, so it stays valid after the dialog
// is gone.
const TKB0700_DialogMiniResult::Praise& TKB0700_DialogMiniResult::praiseFor(int index) {
    if (index < 1 || index > 4)
        index = 1;
    return kPraise[index - 1];
}

TKB0700_DialogMiniResult* TKB0700_DialogMiniResult::create() {
    return eng::createAndInit<TKB0700_DialogMiniResult>();
}

bool TKB0700_DialogMiniResult::init() {
    if (!initDialog("", false))
        return false;
    ZeltoAudio::stop(ZeltoGUI::sDialog);
    frozen = false;
    praiseIndex = Random::intInRange(1, 4);
    const Praise& praise = praiseFor(praiseIndex);

    diza = ZeltoRes::createSkeletonByDataName("DizaResult", 1.0f, "samadenganjson");
    if (diza) {
        diza->setPosition(GlobalVar::relativeSize.x + 512, 384);
        diza->setTag(praiseIndex);
        diza->setOpacity(0);
        addChild(diza);
    }
    // Sound, narration and the closing timer do not depend on diza, so the dialog still ends by
    // itself when the skeleton cannot be created.
    ZeltoAudio::playEffect("sfx/starhit3");
    if (diza)
        diza->setAnimation(0, GlobalVar::getLanguage() == LANG_IN ? praise.animationIn : praise.animationEn,
                           true);

    buttonMenu = Menu::create();
    buttonMenu->setPosition(0, 0);
    addChild(buttonMenu);
    playOpening();
    return true;
}

void TKB0700_DialogMiniResult::playOpening() {
    // Nothing in this class clears the flag again.
    frozen = true;
    if (diza) {
        // Lowered from 384 to 184 first, so that the move of 200 ends where init() placed it.
        diza->setPositionY(diza->getPositionY() - 200);
        diza->runAction(Spawn::create(FadeTo::create(0.25f, 255),
                                      EaseBackOut::create(MoveBy::create(0.25f, Vec2(0, 200)))));
    }
    const char* narration = praiseFor(praiseIndex).narration;
    // The voice starts at 0.15 s and closing begins at 0.15 + 1.5 = 1.65 s, whether or not the
    // narration has finished. Capturing the bare pointer is fine because it refers to a string
    // literal.
    runAction(Sequence::create({DelayTime::create(0.15f),
                                CallFunc::create([narration] { ZeltoAudio::playNaration(narration); }),
                                DelayTime::create(1.5f), CallFunc::create([this] { playClosing(); })}));
}

void TKB0700_DialogMiniResult::afterClosing() {
    // A repeated call must not close the dialog twice.
    if (isClosing())
        return;
    closeSelf();
    // The closing sound closeDialog has just started stays silent for this dialog.
    ZeltoAudio::stop(ZeltoGUI::sDialog);
}

void TKB0700_DialogMiniResult::describeMembers(SceneMembers& out) const {
    ZeltoDialog::describeMembers(out);
    out.add("praiseIndex", praiseIndex);
}
