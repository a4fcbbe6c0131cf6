/*
 * Plays the star result as a timed sequence and then hands over to another scene. init() reads the
 * player's points, builds the counter from that old value and stores the new total at once; the
 * counter then climbs by one as each star lands. playOpening() starts the star flights, the
 * verdict and a timer for afterOpening(), which brings in the buttons and lifts the freeze. Home,
 * replay and the back key all end in playClosing() and leave(), where the scene change is left in
 * ZeltoGUI::_callback for the transition to run.
 */
#include "Classes/dialogs/TKB0700_DialogResultBintang.h"

#include <algorithm>
#include <cstdio>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/crossads/ZeltoCrossAdsInterstitial.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/ZeltoAds.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/persistence/ZeltoDB.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/SceneFlow.h"
#include "engine/base/Create.h"
#include "engine/actions/ActionColor.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionTransform.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace eng;

// Static, so it outlives the dialog: a value set for one result also serves the next ones until it
// is replaced or reset() clears it.
std::function<Scene*(bool)> TKB0700_DialogResultBintang::sceneAfter;

void TKB0700_DialogResultBintang::reset() { sceneAfter = nullptr; }

namespace {
const char* const kStarImage = "TKB0700_DialogResultBintang/Bintang.png";

Size screenSize() {
    // Until GlobalVar::winSize holds a real size, the director's size is used.
    if (GlobalVar::winSize.width > 0 && GlobalVar::winSize.height > 0)
        return GlobalVar::winSize;
    return Director::getInstance()->getWinSize();
}

// A white tint leaves the texture's own colours as they are, and only the alpha may vary. Additive
// blending is off, so overlapping particles do not brighten towards white.
void whiteColours(ParticleSystem* ps, bool opacityVaries) {
    ps->setStartColor(Color4F(1, 1, 1, 1));
    ps->setEndColor(Color4F(1, 1, 1, 1));
    const Color4F var = opacityVaries ? Color4F(0, 0, 0, 1) : Color4F(0, 0, 0, 0);
    ps->setStartColorVar(var);
    ps->setEndColorVar(var);
    ps->setBlendAdditive(false);
}
} // namespace

TKB0700_DialogResultBintang* TKB0700_DialogResultBintang::create() {
    return eng::createAndInit<TKB0700_DialogResultBintang>();
}

// The result must hold at least as many places as there are stars, since init() indexes it by star
// number. A count of 0 falls to the default and gets one place, which the loop in init() does not
// read.
std::vector<Vec2> TKB0700_DialogResultBintang::starLayout(int stars, float rx) {
    switch (stars) {
    case 2:
        return {Vec2(rx + 425, 636), Vec2(rx + 598, 636)};
    case 3:
        return {Vec2(rx + 345, 636), Vec2(rx + 512, 664), Vec2(rx + 678, 636)};
    default:
        return {Vec2(rx + 512, 664)};
    }
}

bool TKB0700_DialogResultBintang::init() {
    if (!initDialog("", false))
        return false;
    // A star count outside 0..3 has no layout: it is held to the nearest count shown.
    stars = std::clamp(GlobalVar::resultsStar, 0, 3);
    // Read before addUserXP() below, so that the counter can start from the old total. With 40
    // points and 3 stars the label starts at 40 while 43 is stored, and three calls of starLands()
    // close the gap.
    const int xp = ZeltoDB::getUserXP();
    ZeltoAnalytics::addParameter(AnalyticsParam::XP_NEW, stars);
    ZeltoAnalytics::addParameter(AnalyticsParam::XP_COUNT, xp);
    ZeltoAnalytics::addParameter("level", GlobalVar::resultsType);
    ZeltoAds::hideBanner();
    ZeltoAudio::stop(ZeltoGUI::sDialog);
    frozen = false;
    replay = false;

    const float rx = GlobalVar::relativeSize.x;
    // Must be set before buildCounter(), which writes it to the label and to the panel's tag.
    counter_ = xp;
    // The doubled rx moves the panel twice as far as the centred items: with rx = 50 the middle
    // star is at x = 562 and the panel at 1048.
    const Vec2 panelPos(2 * rx + 948, 715);
    buildCounter(panelPos);

    // Stored here and not when the stars land, so the points do not depend on the animation
    // reaching its end.
    ZeltoDB::addUserXP(stars);

    const std::vector<Vec2> layout = starLayout(stars, rx);
    for (int i = 0; i < stars; ++i) {
        Sprite* star = ZeltoRes::createSprite(kStarImage);
        if (!star)
            star = Sprite::create(); // keeps the timeline (and the counter) without the picture
        // Grey, transparent and small is the state flyStar() starts from. The position is also 100
        // above the resting place, as the first move drops the star by that much: 664 becomes 564.
        star->setColor(Color3B::gray());
        star->setOpacity(0);
        star->setRotation(0);
        star->setScale(0.6f);
        star->setPosition(layout[i]);
        addChild(star, 1);
        starSprites.emplace_back(star);
    }

    character = ZeltoRes::createSkeletonByDataName("ResultTogether", 0.75f, "samadenganjson");
    if (character) {
        // Starts 100 below its final height; playOpening() raises it to 280 while it fades in.
        character->setPosition(rx + 512, 180);
        character->setOpacity(0);
        character->setTag(stars > 0 ? Random::intInRange(1, 2) : 0);
        character->setAnimation(0, "ResultDepan", true);
        addChild(character);
    }

    buildButtons(rx);

    playOpening();
    return true;
}

// Runs once for each star, at the end of its flight. The panel's tag follows the number shown, and
// the panel jumps to 1.3 and settles back to 1.
void TKB0700_DialogResultBintang::starLands() {
    counter_ += 1;
    if (starPanel) {
        starPanel->setTag(counter_);
        starPanel->stopAllActions();
        starPanel->setScale(1.3f);
        starPanel->runAction(EaseBackOut::create(ScaleTo::create(0.15f, 1.0f)));
    }
    GlobalVar::setLabelWithValue(starLabel, counter_, 1);
}

void TKB0700_DialogResultBintang::playOpening() {
    frozen = true;
    const Size s = screenSize();
    // Sixteen emitters spread evenly from the left edge, each with its own picture and 20
    // particles. On a screen 1024 wide they stand 64 apart, from 0 to 960.
    for (int i = 0; i < 16; ++i) {
        ParticleRain* rain = ParticleRain::createWithTotalParticles(20);
        ZeltoRes::setParticleTexture(rain, "particles/Partikel" + std::to_string(i + 1) + ".png", true);
        rain->setSpeed(50);
        rain->setSpeedVar(70);
        whiteColours(rain, true);
        rain->setPosition(i * s.width / 16, 770);
        addChild(rain, 1);
    }
    // The music stays off through the opening; afterOpening() starts a theme again.
    ZeltoAudio::stopBackgroundMusic();

    const int n = stars;
    const Vec2 panelPos =
        starPanel ? starPanel->getPosition() : Vec2(2 * GlobalVar::relativeSize.x + 948, 715);
    for (int i = 0; i < n; ++i)
        flyStar(i, panelPos);

    if (n == 0)
        ZeltoAudio::playEffect("sfx/lose");
    else
        ZeltoAudio::playEffect("sfx/uix/ux_result" + std::to_string(n));

    auto verdict = CallFunc::create([this, n] { showVerdict(n); });
    if (character) {
        character->runAction(
            Sequence::create({DelayTime::create(0.25f),
                              Spawn::create(FadeTo::create(0.25f, 255),
                                            EaseBackOut::create(MoveBy::create(0.25f, Vec2(0, 100)))),
                              verdict}));
    } else {
        // Without a character the two waits add up to the same 0.5 s, so the verdict comes at the
        // same moment in both cases.
        runAction(Sequence::create({DelayTime::create(0.25f), DelayTime::create(0.25f), verdict}));
    }

    // The opening ends with the buttons: the child chooses where to go.
    runAction(
        Sequence::create(DelayTime::create(1.5f * n + 1.5f), CallFunc::create([this] { afterOpening(); })));
}

// The star panel at the top right with the counter of stars, starting at the player's points.
void TKB0700_DialogResultBintang::buildCounter(const Vec2& panelPos) {
    starPanel = ZeltoRes::createSprite("PanelBintang.png");
    starLabel = ZeltoRes::createLabelTTF("000", "fonts/milkrun.ttf", 30, Size(100, 40), 1, 1);
    starLabel->setTextColor(Color4B(255, 255, 255, 255));
    GlobalVar::setLabelWithValue(starLabel, counter_, 1);
    if (starPanel) {
        starPanel->setPosition(panelPos);
        starPanel->setTag(counter_);
        starPanel->setScale(0);
        addChild(starPanel, 1);
        const Size ps = starPanel->getContentSize();
        // As a child of the panel the label scales with it and so appears and pops together with
        // it.
        starLabel->setPosition(ps.width / 2 + 20, ps.height / 2);
        starPanel->addChild(starLabel);
        // With no stars the panel keeps scale 0, which hides the counter too, since nothing will
        // be added to it.
        if (stars > 0)
            starPanel->runAction(Sequence::create(DelayTime::create(0.25f),
                                                  EaseBackOut::create(ScaleTo::create(0.25f, 1.0f))));
    } else {
        // Without the panel picture the label stands alone in the dialog and is visible from the
        // start.
        starLabel->setPosition(panelPos.x + 20, panelPos.y);
        addChild(starLabel, 1);
    }
}

// Home and replay, hidden until the opening ends.
void TKB0700_DialogResultBintang::buildButtons(float rx) {
    // The menu lies at z 2, above the stars and the rain at z 1. A button that could not be
    // created stays null, and afterOpening() and onKeyReleased() allow for that. Scale 0 keeps the
    // buttons hidden until afterOpening() grows them.
    buttonMenu = Menu::create();
    buttonMenu->setPosition(0, 0);
    addChild(buttonMenu, 2);
    buttonHome = ZeltoRes::createButton("ButtonMenu.png", [this](Node* s) { ButtonHomeCallback(s); });
    if (buttonHome) {
        buttonHome->setPosition(rx + 453, 70);
        buttonHome->setScale(0);
        buttonMenu->addChild(buttonHome);
    }
    buttonReplay = ZeltoRes::createButton("ButtonReplay.png", [this](Node* s) { ButtonReplayCallback(s); });
    if (buttonReplay) {
        buttonReplay->setPosition(rx + 570, 70);
        buttonReplay->setScale(0);
        buttonMenu->addChild(buttonReplay);
    }
}

// Star i of n: it drops in, lights up with a burst, leaves a grey copy behind, then flies to
// the panel and counts.
void TKB0700_DialogResultBintang::flyStar(int i, const Vec2& panelPos) {
    // One sound for each place; the clamp to 3 in init() keeps i within this array.
    static const char* const kStarSound[3] = {"sfx/starhit1", "sfx/starhit3", "sfx/starhit5"};
    const int n = stars;
    Sprite* star = starSprites[i].get();
    // The drop runs beside the longer sequence below and is over before that one touches the
    // scale: star 2 drops from 0.30 s to 0.45 s, and its long sequence first acts at 2.5 s.
    star->runAction(Sequence::create(
        DelayTime::create(0.15f * i),
        Spawn::create({ScaleTo::create(0.15f, 1.0f), MoveBy::create(0.15f, Vec2(0, -100)),
                       FadeTo::create(0.15f, 255)})));

    // Created hidden and placed only in showCopy, because the star has yet to drop to its resting
    // place.
    Sprite* copy = star->getTexture() ? Sprite::createWithTexture(star->getTexture()) : Sprite::create();
    copy->setColor(Color3B::gray());
    copy->setRotation(star->getRotation());
    copy->setVisible(false);
    addChild(copy, 1);

    const char* sound = kStarSound[i];
    auto lightUp = CallFunc::create([this, star, sound] {
        ZeltoAudio::playEffect(sound);
        ParticleFireworks* burst = ParticleFireworks::createWithTotalParticles(250);
        ZeltoRes::setParticleTexture(burst, "particles/PartikelBintang.png", true);
        burst->setScale(2.5f);
        burst->setGravity(Vec2(10, -190));
        burst->setSpeed(100);
        whiteColours(burst, false);
        burst->setPosition(star->getPosition());
        burst->setAutoRemoveOnFinish(true);
        addChild(burst, 1);
    });
    auto showCopy = CallFunc::create([star, copy] {
        copy->setPosition(star->getPosition());
        copy->setScale(star->getScale());
        copy->setVisible(true);
    });
    auto takeOff = CallFunc::create([this, star] {
        ZeltoAudio::playEffect("sfx/cring");
        // Lifts the star above the panel and everything else at z 1 for its flight.
        reorderChild(star, 2);
    });
    // Star i lights up at 0.75 * i + 1.15 s and lands at 0.75 * i + 0.5 * n + 2.8 s. For three
    // stars that means landings at 4.3, 5.05 and 5.8 s, with afterOpening() due at 6.0 s; a single
    // star lands at 3.3 s, shortly after afterOpening() at 3.0 s. The wait grows with n so that
    // all stars are lit before the first one leaves. Changing a duration here means checking the
    // opening's total in playOpening() as well.
    star->runAction(Sequence::create(
        {DelayTime::create(0.75f * i + 1.0f),
         Spawn::create(ScaleTo::create(0.15f, 1.2f), TintTo::create(0.15f, 255, 255, 255)), lightUp,
         EaseBackOut::create(ScaleTo::create(0.15f, 1.0f)), showCopy, DelayTime::create(0.5f * n + 1.25f),
         takeOff,
         Spawn::create({JumpTo::create(0.25f, panelPos, -100, 1),
                        EaseSineIn::create(RotateBy::create(0.25f, -540)),
                        ScaleTo::create(0.25f, 0.25f)}),
         CallFunc::create([this] { starLands(); }), FadeTo::create(0.15f, 0)}));
}

// The narration and the caption picture for the number of stars won.
void TKB0700_DialogResultBintang::showVerdict(int n) {
    // One draw picks both voice and caption. For no stars the voice is fixed and the caption is 1
    // to 3; for one star draws 1 and 2 give caption 4 and draw 3 gives caption 2; for two or three
    // stars both use the number drawn.
    const int a = Random::intInRange(1, 3);
    std::string narration;
    int caption = a;
    if (n == 0) {
        narration = "sfx/ux_result0_1";
    } else if (n == 1) {
        narration = "sfx/ux_result_bintang1_" + std::to_string(a);
        caption = a == 3 ? 2 : 4;
    } else {
        narration = "sfx/ux_result_bintang2_" + std::to_string(a);
    }
    ZeltoAudio::playNaration(narration);
    const std::string prefix = GlobalVar::getLanguage() == LANG_IN
                                   ? "TKB0700_DialogResultBintang/TextResult"
                                   : "TKB0700_DialogResultBintang/EN_TextResult";
    if (Sprite* text = ZeltoRes::createSprite(prefix + std::to_string(caption) + ".png")) {
        const Size s = screenSize();
        text->setPosition(s.width / 2, s.height / 2 + 300);
        text->setScale(0);
        text->setName("TEXT_RESULT");
        addChild(text, 1);
        text->runAction(EaseBackOut::create(ScaleTo::create(0.24f, 1.0f)));
    }
}

void TKB0700_DialogResultBintang::afterOpening() {
    // Swaps between themes 1 and 2 from one result to the next; a value other than 1 becomes 1.
    CustomVar::idBackgroundMusic = CustomVar::idBackgroundMusic == 1 ? 2 : 1;
    ZeltoAudio::playGameTheme(CustomVar::idBackgroundMusic);
    if (buttonHome)
        buttonHome->runAction(
            Sequence::create(DelayTime::create(0.01f), EaseBackOut::create(ScaleTo::create(0.25f, 1.0f))));
    if (buttonReplay)
        buttonReplay->runAction(
            Sequence::create(DelayTime::create(0.16f), EaseBackOut::create(ScaleTo::create(0.25f, 1.0f))));
    // Input is accepted after 0.01 s, while the buttons are still growing.
    runAction(Sequence::create(DelayTime::create(0.01f), CallFunc::create([this] { frozen = false; })));
}

void TKB0700_DialogResultBintang::ButtonHomeCallback(Node*) {
    if (frozen)
        return;
    // The choice must be set before playClosing(), because leave() copies it from there.
    replay = false;
    playClosing();
    ZeltoAudio::playEffect("sfx/touch");
}

void TKB0700_DialogResultBintang::ButtonReplayCallback(Node*) {
    if (frozen)
        return;
    replay = true;
    playClosing();
    // Comes after playClosing(), which stops all effects and would silence it.
    ZeltoAudio::playEffect("sfx/touch");
}

void TKB0700_DialogResultBintang::onKeyReleased(KeyCode code, Event*) {
    if (code != KeyCode::KEY_BACK)
        return;
    // The back key is ignored while another dialog is current or an interstitial is showing.
    // Otherwise it acts through the replay button, so the frozen check in its callback still
    // applies.
    if (ZeltoGUI::CURR_DIALOG == DLG_RESULT_BINTANG && !ZeltoCrossAdsInterstitial::isShowingInterstitial() &&
        buttonReplay)
        buttonReplay->activate();
}

void TKB0700_DialogResultBintang::playClosing() {
    frozen = true;
    auto& dispatcher = EventDispatcher::instance();
    // Listeners are removed by type, not by owner, so the scene below stops reacting to touches
    // and keys as well. That suits only a dialog that is followed by a scene change, as this one
    // is.
    dispatcher.removeEventListenersForType(EventListener::Type::TOUCH_ONE_BY_ONE);
    dispatcher.removeEventListenersForType(EventListener::Type::KEYBOARD);
    // Only replay stops the music here; on the way home it is left playing.
    if (replay)
        ZeltoAudio::stopBackgroundMusic();
    stopAllActions();
    ZeltoAudio::stopAllEffects();
    ZeltoGUI::resetState();
    ZeltoAds::showInterstitial();
    leave();
}

void TKB0700_DialogResultBintang::afterClosing() {
    leave();
}

void TKB0700_DialogResultBintang::leave() {
    // Both playClosing() and afterClosing() lead here, and the flag lets only the first call start
    // the transition.
    if (leaving_)
        return;
    leaving_ = true;
    const bool again = replay;
    // The choice is copied into the lambda, so it does not need the dialog when it runs.
    // sceneAfter is read at that later moment, so a change made in between still takes effect.
    ZeltoGUI::_callback = [again] {
        Scene* next = sceneAfter ? sceneAfter(again) : nullptr;
        if (!next)
            next = SceneFlow::create(SceneId::Menu);
        if (next)
            Director::getInstance()->replaceScene(next);
        else
            log("TKB0700_DialogResultBintang: no scene to go to");
    };
    ZeltoGUI::showTransitionIn(this, false);
}

void TKB0700_DialogResultBintang::describeMembers(SceneMembers& out) const {
    ZeltoDialog::describeMembers(out);
    out.add("replay", replay);
    out.add("stars", stars);
    out.add("counter", counter_);
    // A value of -1 means there is no character, while 0 is the tag of a character shown for no
    // stars.
    out.add("character", character ? character->getTag() : -1);
}
