/*
 * Supplies the building blocks that workshop steps assemble in their own init and drive during
 * play. initStep comes first, as it sets up the scene, the random generator and the rx offset that
 * addStepButtons places the next button by. The loaders replace a missing image with an empty
 * node, so callers can use the result without a null check. The hint and the next button are built
 * hidden or at scale 0 and brought in later by showHint and revealNextButton.
 */
#include "Classes/workshop/WorkshopStep.h"

#include <fstream>

#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"

using namespace eng;

std::optional<uint32_t> WorkshopStep::seedForTests;

bool WorkshopStep::initStep(SceneId id) {
    if (!initScene(id, true, true))
        return false;
    rng_.seed(urandomSeed());
    nextTarget = 0;
    frozen = false;
    rx = GlobalVar::relativeSize.x;
    return true;
}

// A test seed wins, then four bytes from /dev/urandom. If the file cannot be opened or gives too
// few bytes, the read fails and std::random_device supplies the seed.
uint32_t WorkshopStep::urandomSeed() {
    if (seedForTests)
        return *seedForTests;
    uint32_t seed = 0;
    std::ifstream in("/dev/urandom", std::ios::binary);
    if (in.read(reinterpret_cast<char*>(&seed), sizeof seed))
        return seed;
    return std::random_device{}();
}

Sprite* WorkshopStep::sprite(const std::string& file) {
    if (Sprite* s = ZeltoRes::createSprite(assetPrefix + file))
        return s;
    return Sprite::create();
}

MenuButton* WorkshopStep::buttonOrEmpty(const std::string& file, MenuButton::Callback cb) {
    // cb is not moved here because the fallback below still needs it; the empty button keeps the
    // same callback.
    if (MenuButton* b = ZeltoRes::createButton(file, cb, 0, false))
        return b;
    return MenuButton::create(Sprite::create(), Sprite::create(), Sprite::create(), std::move(cb));
}

void WorkshopStep::addStepButtons(const std::string& menuFile, const std::string& nextFile, float dy) {
    buttonMenu = Menu::create();
    buttonMenu->setPosition(0, 0);
    addChild(buttonMenu, 100);
    btnMenu = buttonOrEmpty(menuFile, [this](Node* n) { btnMenuCb(n); });
    btnMenu->setName("btnMenu");
    btnMenu->setPosition(61, 713 + dy);
    btnNext = buttonOrEmpty(nextFile, [this](Node* n) { btnNextCb(n); });
    btnNext->setName("btnNext");
    // Stays 54 units from the right edge of an area 1024 + 2 * rx wide: with rx = 100 that is x =
    // 1170 of 1224.
    btnNext->setPosition(2 * rx + 970, 713 + dy);
    btnNext->setRotation(90);
    btnNext->setScale(0);
    buttonMenu->addChild(btnMenu);
    buttonMenu->addChild(btnNext);
}

Sprite* WorkshopStep::addCaption(const std::string& panelFile, const Vec2& position, const std::string& indonesian,
                                 const std::string& english) {
    captionPanel = sprite(panelFile);
    captionPanel->setName("captionPanel");
    captionPanel->setPosition(position);
    addChild(captionPanel);
    const std::string& text = GlobalVar::getLanguage() != LANG_IN ? english : indonesian;
    captionLabel = ZeltoRes::createLabelTTF(text, "fonts/Delius-Regular.ttf", 42, Size(664, 113),
                                            static_cast<int>(TextHAlignment::CENTER),
                                            static_cast<int>(TextVAlignment::CENTER));
    // Without a label the panel still appears and captionLabel stays null.
    if (captionLabel) {
        captionLabel->setOverflow(Label::Overflow::SHRINK);
        captionLabel->setTextColor(Color4B(255, 255, 255, 255));
        captionLabel->setName("captionLabel");
        GlobalVar::addChildFromParent(captionLabel, captionPanel, true);
    }
    return captionPanel;
}

void WorkshopStep::addHintFinger(const std::string& file) {
    hintFinger = sprite(file);
    hintFinger->setName("hintFinger");
    hintFinger->setRotation(-90);
    hintFinger->setVisible(false);
    addChild(hintFinger, 99);
}

void WorkshopStep::showHint(const Vec2& from, const Vec2& to) {
    showHint(from, EaseSineInOut::create(MoveTo::create(1.0f, to)));
}

void WorkshopStep::showHint(const Vec2& from, FiniteTimeAction* travel) {
    if (!hintFinger || !travel)
        return;
    // Made transparent before it is shown, so the finger does not flash at its old place before
    // the loop puts it at the start.
    hintFinger->setOpacity(0);
    hintFinger->setVisible(true);
    hintShown_ = true;
    // Place returns the finger to its start in each round, so travel is replayed from the same
    // point. With the one-second move of the other overload a round lasts 0.4 + 1.0 + 0.4 + 1.0 =
    // 2.8 s.
    hintFinger->runAction(RepeatForever::create(Sequence::create({
        CallFunc::create([this] { hintFinger->setScale(1.2f); }),
        Place::create(from),
        Spawn::create(EaseBackOut::create(ScaleTo::create(0.4f, 1.0f)), FadeIn::create(0.3f)),
        travel,
        FadeOut::create(0.4f),
        DelayTime::create(1.0f),
    })));
}

void WorkshopStep::hideHint() {
    // A call while no hint is running changes nothing. Stopping the actions is needed because the
    // loop never ends by itself.
    if (hintFinger && hintFinger->isVisible() && hintFinger->getNumberOfRunningActions() > 0) {
        hintFinger->stopAllActions();
        hintFinger->setVisible(false);
        hintShown_ = false;
    }
}

void WorkshopStep::revealNextButton() {
    if (!btnNext)
        return;
    // The jump has no offset, so the button hops 10 units in place while it grows and turns.
    btnNext->runAction(Sequence::create(
        Spawn::create(EaseSineInOut::create(JumpBy::create(0.5f, Vec2(0, 0), 10, 1)),
                      EaseBackOut::create(ScaleTo::create(0.4f, 1.0f)),
                      EaseSineInOut::create(RotateTo::create(0.4f, 180))),
        CallFunc::create([this] {
            // Started as a separate action from the callback, since an endless loop cannot be a
            // step of a finite sequence. One round takes 3.8 s and squashes the button twice,
            // first flat and then tall.
            btnNext->runAction(RepeatForever::create(Sequence::create(
                DelayTime::create(1.0f), ScaleTo::create(0.15f, 1.2f, 0.8f),
                EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.3f), DelayTime::create(1.0f),
                ScaleTo::create(0.15f, 0.8f, 1.2f), EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.3f))));
        })));
}

void WorkshopStep::describeMembers(SceneMembers& out) const {
    ZeltoScene::describeMembers(out);
    out.add("hintShown", hintShown_);
}
