#include "Classes/workshop/WorkshopStepParts.h"

#include <algorithm>
#include <fstream>

#include "Classes/resources/ZeltoRes.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace workshop {

uint32_t stepSeed(const std::optional<uint32_t>& seedForTests) {
    if (seedForTests)
        return *seedForTests;
    uint32_t seed = 0;
    std::ifstream in("/dev/urandom", std::ios::binary);
    if (in.read(reinterpret_cast<char*>(&seed), sizeof seed))
        return seed;
    return std::random_device{}();
}

Sprite* stepSprite(const std::string& prefix, const std::string& file) {
    if (Sprite* s = ZeltoRes::createSprite(prefix + file))
        return s;
    return Sprite::create();
}

MenuButton* stepButton(const std::string& image, std::function<void(Node*)> callback) {
    if (MenuButton* b = ZeltoRes::createButton(image, callback, 0, false))
        return b;
    return MenuButton::create(Sprite::create(), Sprite::create(), Sprite::create(), std::move(callback));
}

void runHintLoop(Sprite* finger, const Vec2& start, FiniteTimeAction* travel) {
    finger->setOpacity(0);
    finger->setVisible(true);
    finger->runAction(RepeatForever::create(Sequence::create({
        CallFunc::create([finger] { finger->setScale(1.2f); }),
        Place::create(start),
        Spawn::create(EaseBackOut::create(ScaleTo::create(0.4f, 1.0f)), FadeIn::create(0.3f)),
        travel,
        FadeOut::create(0.4f),
        DelayTime::create(1.0f),
    })));
}

void popUpNextButton(MenuButton* next) {
    next->runAction(Sequence::create(
        Spawn::create(EaseSineInOut::create(JumpBy::create(0.5f, Vec2(0, 0), 10, 1)),
                      EaseBackOut::create(ScaleTo::create(0.4f, 1.0f)),
                      EaseSineInOut::create(RotateTo::create(0.4f, 180))),
        CallFunc::create([next] {
            next->runAction(RepeatForever::create(Sequence::create(
                DelayTime::create(1.0f), ScaleTo::create(0.15f, 1.2f, 0.8f),
                EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.3f), DelayTime::create(1.0f),
                ScaleTo::create(0.15f, 0.8f, 1.2f), EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.3f))));
        })));
}

bool circleTouchesRect(const Vec2& c, float radius, const Rect& r) {
    const float nx = std::clamp(c.x, r.minX(), r.maxX());
    const float ny = std::clamp(c.y, r.minY(), r.maxY());
    const float dx = c.x - nx, dy = c.y - ny;
    return dx * dx + dy * dy <= radius * radius;
}

} // namespace workshop
