/*
 * Builds a row of five stars with a mascot beside it, and turns one tap into a star count that
 * decides what opens next. A touch is resolved when it ends: starAt() finds the star,
 * chooseStars() freezes the dialog and paints the row, and ratingStep() runs a second later. The
 * frozen flag guards taps, the close button and the back key alike, so once a star is chosen no
 * second choice can start. The mascot runs beside this on its own timer, with its node tag telling
 * whether it is idle or talking.
 */
#include "Classes/dialogs/TKB0700_DialogRating.h"

#include <algorithm>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/TKB0700_DialogFeedback.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/base/Create.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionTransform.h"
#include "engine/base/Random.h"
#include "engine/events/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace eng;

namespace {
constexpr int kIdleTag = 1;
constexpr int kBusyTag = 99;
} // namespace

TKB0700_DialogRating* TKB0700_DialogRating::create() {
    return eng::createAndInit<TKB0700_DialogRating>();
}

bool TKB0700_DialogRating::init() {
    if (!initDialog("dialog_rate_inside_app", false)) return false;
    frozen = false;
    GlobalVar::getLanguage();
    const bool english = GlobalVar::language != 0;
    const float rx = GlobalVar::relativeSize.x;

    panel = addPicture("PanelDialog.png", Vec2(512 + rx, 383));
    title = addPicture(english ? "TKB0700_DialogRating/EN_TextRating.png" : "TKB0700_DialogRating/TextRating.png",
                       Vec2(512 + rx, 492));

    // Centres stand 88 apart, at 336, 424, 512, 600 and 688 plus rx, so the third star shares the
    // panel's x. A pair is stored even when an image is missing, which keeps the index in stars
    // equal to the place in the row.
    for (int i = 0; i < 5; ++i) {
        Vec2 at(336 + 88 * i + rx, 383);
        Sprite* empty = ZeltoRes::createSprite("TKB0700_DialogRating/Bintang1.png");
        Sprite* filled = ZeltoRes::createSprite("TKB0700_DialogRating/Bintang2.png");
        if (empty) {
            empty->setPosition(at);
            addChild(empty);
        }
        if (filled) {
            filled->setPosition(at);
            filled->setVisible(false);
            addChild(filled);
        }
        stars.emplace_back(filled, empty);
    }

    mascot = ZeltoRes::createSkeletonByDataName("Dialog/Diza", 0.8f, "samadenganjson");
    if (mascot) {
        mascot->setAnimation(0, "Setting/Idle1", true);
        mascot->setPosition(153 + rx, 367);
        // Lowers the mascot by half its height: with a box 300 high, y goes from 367 to 217.
        mascot->setPositionY(mascot->getPositionY() - mascot->getBoundingBox().size.height * 0.5f);
        mascot->setTag(kIdleTag);
        addChild(mascot);
    }
    aniChara(false);

    buttonMenu = addButtonMenu();
    btnClose = addButton(buttonMenu, "ButtonClose.png", Vec2(897 + rx, 614), [this](Node* s) { ButtonCloseCallback(s); });

    playOpening();
    return true;
}

// Taps, the close button and the back key are refused during the 0.25 s before afterOpening().
void TKB0700_DialogRating::playOpening() {
    frozen = true;
    runAction(Sequence::create(DelayTime::create(0.25f), CallFunc::create([this] { afterOpening(); })));
}

int TKB0700_DialogRating::starAt(const Vec2& p) const {
    for (size_t i = 0; i < stars.size(); ++i) {
        Sprite* empty = stars[i].second;
        if (!empty) continue;
        Rect box = empty->getBoundingBox();
        // Distance from the point to the nearest point of the box.
        float nx = std::clamp(p.x, box.origin.x, box.origin.x + box.size.width);
        float ny = std::clamp(p.y, box.origin.y, box.origin.y + box.size.height);
        float dx = p.x - nx, dy = p.y - ny;
        // Compares squared lengths, so no root is needed. A point 6 to the right of and 8 above a
        // box corner gives 36 + 64 = 100 and still counts; a point inside the box gives 0.
        if (dx * dx + dy * dy <= kTouchRadius * kTouchRadius) return static_cast<int>(i);
    }
    return -1;
}

bool TKB0700_DialogRating::onTouchBegan(Touch*, Event*) {
    touchCounts_ = !frozen;
    return true;
}

void TKB0700_DialogRating::onTouchEnded(Touch* touch, Event* event) {
    // The flag is copied and cleared first, so one touch can choose at most once whichever way
    // this method returns.
    const bool counts = touchCounts_;
    touchCounts_ = false;
    if (!counts || frozen || !buttonMenu || !buttonMenu->isEnabled()) return;
    Vec2 p = convertToNodeSpace(touch->getLocation());
    int k = starAt(p);
    if (k >= 0) {
        chooseStars(k);
        return;
    }
    if (mascot) {
        Rect b = mascot->getSkeletonBounds();
        // The skeleton's bounds are shifted by the mascot's position to bring them into the same
        // space as p.
        Rect r(b.origin.x + mascot->getPositionX(), b.origin.y + mascot->getPositionY(), b.size.width, b.size.height);
        if (r.containsPoint(p)) aniChara(true);
    }
}

// Index k is the last star to be lit: k = 2 shows three stars and stores a count of 3. Stars
// already visible only get their scale reset, and the newly lit ones pop from 0.9 to 1. The dialog
// stays frozen through the one-second wait, so the row can be seen before ratingStep() replaces or
// closes the dialog.
void TKB0700_DialogRating::chooseStars(int k) {
    frozen = true;
    buttonMenu->setEnabled(false);
    for (int i = 0; i < static_cast<int>(stars.size()); ++i) {
        Sprite* filled = stars[i].first;
        if (!filled) continue;
        filled->stopAllActions();
        if (i > k) {
            filled->setScale(1.0f);
            filled->setVisible(false);
            continue;
        }
        if (filled->isVisible()) {
            filled->setScale(1.0f);
        } else {
            filled->setScale(0.9f);
            filled->runAction(EaseBackOut::create(ScaleTo::create(0.15f, 1.0f)));
        }
        filled->setVisible(true);
    }
    TKB0700_DialogFeedback::STAR_COUNT = k + 1;
    playEffect(k == 0 ? "sfx/bubble_pop2" : "sfx/bubbling");
    runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] { ratingStep(); })));
}

void TKB0700_DialogRating::ratingStep() {
    const int stars = TKB0700_DialogFeedback::STAR_COUNT;
    ZeltoAnalytics::addParameter("rate_star", stars);
    logPlayerAction("rate_inside_app");
    if (stars <= 3) {
        // The feedback form takes this dialog's place and the manager removes this dialog from
        // inside its own action: keep it alive to the end of the frame.
        retain();
        autorelease();
        Node* layer = Director::getInstance()->getMainLayer();
        ZeltoGUI::showDialog(layer ? layer : getParent(), DLG_FEEDBACK, true, false);
        return;
    }
    // The rating page opens once this dialog has gone; in the children's category only through
    // the parental gate, which then opens over the scene below.
    ZeltoGUI::_callback = [] {
        TKB0700_DialogParentalGate::guardWayOut(Director::getInstance()->getMainLayer(),
                                                [] { GlobalVar::jniShowRate(); });
    };
    closeAndClean();
}

// Needs a mascot; both calls in aniChara() check for it. Speech plays on track 1 over the idle
// loop on track 0. The busy tag makes further requests do nothing until the spoken entry
// completes, and the listener holds the mascot itself, not the dialog.
void TKB0700_DialogRating::talk() {
    playEffect("sfx/char/Diza_Benar");
    mascot->setTag(kBusyTag);
    auto* entry = mascot->setAnimation(1, "Setting/Ngomong", false);
    mascot->addAnimation(1, "Setting/Idle1", true);
    skel::SkeletonAnimation* m = mascot;
    mascot->setTrackCompleteListener(entry, [m](skel::TrackEntry*) { m->setTag(kIdleTag); });
}

void TKB0700_DialogRating::aniChara(bool talkNow) {
    if (talkNow) {
        if (mascot && mascot->getTag() == kIdleTag) talk();
        return;
    }
    // Each untold turn books the next one 3 to 10 s ahead before it decides whether to talk, so a
    // busy mascot does not break the chain. The timer runs on the dialog, so stopAllActions() in
    // closeAndClean() ends it.
    float delay = 3.0f + 7.0f * Random::float01();
    runAction(Sequence::create(DelayTime::create(delay), CallFunc::create([this] { aniChara(false); })));
    int n = Random::intInRange(1, 3);
    if (n == 3 && mascot && mascot->getTag() == kIdleTag) talk();
}

void TKB0700_DialogRating::ButtonCloseCallback(Node* sender) {
    if (frozen) return;
    playClosing();
    // Played after playClosing(), because closeAndClean() stops all effects and would cut the
    // sound off.
    playEffect("sfx/touch");
}

void TKB0700_DialogRating::playClosing() { closeAndClean(); }

void TKB0700_DialogRating::onKeyReleased(KeyCode code, Event* event) {
    if (code != KeyCode::KEY_BACK || frozen || ZeltoGUI::isMessageOverlayShown()) return;
    // Goes through the button, so the back key gets the same frozen check and sound as a tap.
    if (btnClose) btnClose->activate();
}

void TKB0700_DialogRating::describeMembers(SceneMembers& out) const {
    ZeltoDialog::describeMembers(out);
    int shown = 0;
    for (auto& s : stars) shown += s.first && s.first->isVisible();
    out.add("starsShown", shown);
    out.add("STAR_COUNT", TKB0700_DialogFeedback::STAR_COUNT);
    out.add("menuEnabled", buttonMenu && buttonMenu->isEnabled());
    out.add("mascotTag", mascot ? mascot->getTag() : 0);
}
