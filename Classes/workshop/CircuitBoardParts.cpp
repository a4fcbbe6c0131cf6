#include "Classes/workshop/CircuitBoardParts.h"

#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace circuitboard {

void addHandles(Sprite* board, Sprite* left, Sprite* right) {
    const float W = board->getBoundingBox().size.width;
    const float w = left->getBoundingBox().size.width;
    GlobalVar::addChildFromParent(left, board, -W / 2 - w / 2 + 40, 80.0f);
    right->setFlippedX(true);
    GlobalVar::addChildFromParent(right, board, W / 2 + w / 2 - 40, 170.0f);
}

Sprite* makeSolderSpark(Sprite* spark, const std::string& particleTexture) {
    spark->setName("solderSpark");
    spark->setVisible(false);
    spark->setCascadeOpacityEnabled(true);
    ParticleSun* sun = ParticleSun::createWithTotalParticles(12);
    sun->setName("sparks");
    ZeltoRes::setParticleTexture(sun, particleTexture);
    sun->setLife(0.25f);
    sun->setLifeVar(0.35f);
    sun->setSpeed(150);
    sun->setSpeedVar(125);
    sun->setPosVar(Vec2(50, 50));
    sun->setStartSpinVar(360);
    sun->setStartColor(Color4F(1, 1, 1, 1));
    sun->setStartColorVar(Color4F(0, 0, 0, 1));
    sun->setEndColor(Color4F(1, 1, 1, 1));
    sun->setEndColorVar(Color4F(0, 0, 0, 1));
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

void showSpark(Sprite* spark, const Vec2& at) {
    spark->setPosition(at);
    if (spark->isVisible())
        return;
    spark->setVisible(true);
    if (auto* sun = dynamic_cast<ParticleSystem*>(spark->getChildByName("sparks")))
        sun->resetSystem();
}

} // namespace circuitboard
