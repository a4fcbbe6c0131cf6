/*
 * Builds the nodes and animations shared by the workshop steps and picks the scene that follows a
 * step. Where an image is missing, an empty node takes its place, so a step can still be laid out.
 * Some parts work in pairs: addButtons leaves the next button at scale 0 and revealNextButton
 * later grows it, while runHint starts the finger loop that stopHint ends. Nothing is stored here;
 * what must last lives in the nodes, their running actions and the scene's button fields.
 */
#include "Classes/workshop/WorkshopStepParts.h"

#include <fstream>

#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/ZeltoScene.h"
#include "Classes/workshop/TKB0700_SceneMenu.h"
#include "Classes/workshop/TKB0700_SceneStep5Chip.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace workshop {

Sprite* spriteOrEmpty(const std::string& name) {
    if (Sprite* s = ZeltoRes::createSprite(name))
        return s;
    return Sprite::create();
}

// cb goes to the loader unmoved because the fallback may still need it; std::move is kept for its
// last use.
static MenuButton* buttonOrEmpty(const std::string& name, MenuButton::Callback cb) {
    if (MenuButton* b = ZeltoRes::createButton(name, cb, 0, false))
        return b;
    return MenuButton::create(Sprite::create(), Sprite::create(), Sprite::create(), std::move(cb));
}

Menu* addButtons(ZeltoScene* scene, const std::string& assetPrefix, float rx) {
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    scene->addChild(menu, 100);
    scene->btnMenu = buttonOrEmpty(assetPrefix + "ButtonMenu.png", [scene](Node* n) { scene->btnMenuCb(n); });
    scene->btnMenu->setName("btnMenu");
    scene->btnMenu->setPosition(61, 713 + CustomVar::offsetY);
    scene->btnNext = buttonOrEmpty(assetPrefix + "ButtonBack.png", [scene](Node* n) { scene->btnNextCb(n); });
    scene->btnNext->setName("btnNext");
    scene->btnNext->setPosition(2 * rx + 970, 713 + CustomVar::offsetY);
    scene->btnNext->setRotation(90);
    scene->btnNext->setScale(0);
    menu->addChild(scene->btnMenu);
    menu->addChild(scene->btnNext);
    return menu;
}

Label* captionLabel(Node* plate, const std::string& text) {
    Label* label = ZeltoRes::createLabelTTF(text, "fonts/Delius-Regular.ttf", 42, Size(664, 113),
                                            static_cast<int>(TextHAlignment::CENTER),
                                            static_cast<int>(TextVAlignment::CENTER));
    // The fallback label gets neither the text nor the 664 x 113 box; it only keeps the calls
    // below from meeting a null pointer.
    if (!label)
        label = Label::create();
    label->setOverflow(Label::Overflow::SHRINK);
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->setName("captionLabel");
    GlobalVar::addChildFromParent(label, plate, true);
    return label;
}

// Each handle overlaps the board's edge by 40 units, given centred anchors. With W 600 and w 100,
// left sits at -300 - 50 + 40 = -310, so its inner edge is at -260, inside the board's edge at
// -300. w is measured on left alone, so right must be equally wide.
void addBoardHandles(Sprite* board, Sprite* left, Sprite* right) {
    const float W = board->getBoundingBox().size.width;
    const float w = left->getBoundingBox().size.width;
    GlobalVar::addChildFromParent(left, board, -W / 2 - w / 2 + 40, 80.0f);
    right->setFlippedX(true);
    GlobalVar::addChildFromParent(right, board, W / 2 + w / 2 - 40, 170.0f);
}

Sprite* solderSpark(Sprite* spark, const std::string& particleTexture) {
    spark->setName("solderSpark");
    spark->setVisible(false);
    spark->setCascadeOpacityEnabled(true);
    ParticleSun* sun = ParticleSun::createWithTotalParticles(12);
    ZeltoRes::setParticleTexture(sun, particleTexture);
    sun->setLife(0.25f);
    sun->setLifeVar(0.35f);
    sun->setSpeed(150);
    sun->setSpeedVar(125);
    sun->setPosVar(Vec2(50, 50));
    sun->setStartSpinVar(360);
    sun->setStartColor(Color4F(1, 1, 1, 1));
    sun->setStartColorVar(Color4F(0, 0, 0, 0));
    sun->setEndColor(Color4F(1, 1, 1, 1));
    sun->setEndColorVar(Color4F(0, 0, 0, 0));
    sun->setBlendAdditive(false);
    sun->setAutoRemoveOnFinish(true);
    sun->setScale(0.5f);
    const Size s = spark->getContentSize();
    sun->setPosition(s.width / 2, s.height / 2);
    spark->addChild(sun);
    spark->runAction(RepeatForever::create(Sequence::create(EaseSineInOut::create(ScaleTo::create(0.25f, 0.85f)),
                                                            EaseSineInOut::create(ScaleTo::create(0.25f, 1.0f)))));
    spark->runAction(RepeatForever::create(RotateBy::create(1.0f, 15)));
    return spark;
}

Sprite* hintFinger(Sprite* finger) {
    finger->setName("hintFinger");
    finger->setRotation(-90);
    finger->setVisible(false);
    return finger;
}

void runHint(Sprite* finger, const Vec2& from, const Vec2& to) {
    // Opacity goes to 0 before the finger becomes visible, so it does not flash at its old place;
    // the first scale and Place steps also run while it is transparent.
    finger->setOpacity(0);
    finger->setVisible(true);
    finger->runAction(RepeatForever::create(Sequence::create({
        CallFunc::create([finger] { finger->setScale(1.2f); }),
        Place::create(from),
        Spawn::create(EaseBackOut::create(ScaleTo::create(0.4f, 1.0f)), FadeIn::create(0.3f)),
        EaseSineInOut::create(MoveTo::create(1.0f, to)),
        FadeOut::create(0.4f),
        DelayTime::create(1.0f),
    })));
}

// A second call in a row returns false, since the first has hidden the finger. Opacity and scale
// may be left midway, but runHint sets both again.
bool stopHint(Sprite* finger) {
    if (!finger->isVisible() || finger->getNumberOfRunningActions() == 0)
        return false;
    finger->stopAllActions();
    finger->setVisible(false);
    return true;
}

void revealNextButton(MenuButton* btnNext) {
    btnNext->runAction(Sequence::create(
        Spawn::create(EaseSineInOut::create(JumpBy::create(0.5f, Vec2(0, 0), 10, 1)),
                      EaseBackOut::create(ScaleTo::create(0.4f, 1.0f)),
                      EaseSineInOut::create(RotateTo::create(0.4f, 180))),
        CallFunc::create([btnNext] {
            // RepeatForever never finishes, so it cannot be a link in the entrance sequence; the
            // callback starts it as an action of its own. Each 3.8 s round ends at scale 1.0,
            // where the next begins.
            btnNext->runAction(RepeatForever::create(Sequence::create(
                DelayTime::create(1.0f), ScaleTo::create(0.15f, 1.2f, 0.8f),
                EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.3f), DelayTime::create(1.0f),
                ScaleTo::create(0.15f, 0.8f, 1.2f), EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.3f))));
        })));
}

// The caller has to run the action on the tool. One round takes 6.85 s: five 1 s breaths, 0.4 up,
// 0.2 of rest, five 0.2 s turns and 0.25 back. RotateTo is absolute, so turn(0) ends the shake
// upright.
Action* toolIdleWiggle() {
    auto breathe = [](float s) { return EaseSineInOut::create(ScaleTo::create(1.0f, s)); };
    auto turn = [](float deg) { return EaseSineInOut::create(RotateTo::create(0.2f, deg)); };
    return RepeatForever::create(Sequence::create({
        breathe(0.85f), breathe(1.0f), breathe(0.85f), breathe(1.0f), breathe(0.85f),
        EaseBackOut::create(ScaleTo::create(0.4f, 1.2f)), DelayTime::create(0.2f),
        turn(15), turn(-15), turn(15), turn(-15), turn(0),
        EaseBackInOut::create(ScaleTo::create(0.25f, 1.0f)),
    }));
}

uint32_t urandomSeed() {
    uint32_t seed = 0;
    std::ifstream in("/dev/urandom", std::ios::binary);
    // A short read also makes the stream false, so a partly filled seed is never returned.
    if (in.read(reinterpret_cast<char*>(&seed), sizeof seed))
        return seed;
    return std::random_device{}();
}

// The first pass alone decides the result, as later ones start at index 1 and leave the front as
// it is. With count 3, a first pick of 2 turns 1, 2, 3 into 3, 2, 1, and 3 is returned. A count
// below 1 gives 0, which avoids reading the front of an empty list.
int shuffledFirst(int count, uint32_t seed) {
    if (count < 1)
        return 0;
    std::mt19937 rng(seed);
    std::vector<int> list;
    for (int i = 1; i <= count; ++i)
        list.push_back(i);
    for (size_t p = 0; p + 1 < list.size(); ++p) {
        std::uniform_int_distribution<size_t> pick(0, list.size() - p - 1);
        const size_t k = pick(rng);
        if (k != 0)
            std::swap(list[p], list[p + k]);
    }
    return list.front();
}

// Targets other than 0 and 1 leave next null, which keeps the running scene.
void leaveStep(int nextTarget, Step from) {
    Scene* next = nullptr;
    if (nextTarget == 0) {
        next = TKB0700_SceneMenu::scene();
    } else if (nextTarget == 1) {
        // Step 6 is not built yet: step 5's Next leads back to the menu meanwhile.
        next = from == Step::Solder ? TKB0700_SceneStep5Chip::scene() : TKB0700_SceneMenu::scene();
    }
    if (next)
        Director::getInstance()->replaceScene(next);
}

} // namespace workshop
