// Frame costs of the interface nodes: label layout with shrink-to-fit, label rendering, a
// keystroke into a long wrapped text field, and a screen of confetti emitters.
#include <benchmark/benchmark.h>

#include "engine/base/Random.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TextField.h"

using namespace eng;

namespace {
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kTexts[2] = {"Oh No...! The Circuit is Missing!! Can you help to make a Circuit",
                         "Oh Tidak...! Sirkuit Robot menghilang!! Dapatkah kamu membantu membuat sebuah Sirkuit"};

// A caption: 664 x 113 box, size 42, centred, shrinking to fit.
void BM_LabelShrinkLayout(benchmark::State& state) {
    Label* l = Label::createWithTTF(kTexts[0], kFont, 42, Size(664, 113), TextHAlignment::CENTER,
                                    TextVAlignment::CENTER);
    l->retain();
    l->setOverflow(Label::Overflow::SHRINK);
    int i = 0;
    for (auto _ : state) {
        l->setString(kTexts[++i & 1]);
        benchmark::DoNotOptimize(l->getRenderedFontSize());
    }
    l->release();
}
BENCHMARK(BM_LabelShrinkLayout);

void BM_LabelLayoutAndRender(benchmark::State& state) {
    Label* l = Label::createWithTTF(kTexts[0], kFont, 42, Size(664, 113), TextHAlignment::CENTER,
                                    TextVAlignment::CENTER);
    l->retain();
    l->setOverflow(Label::Overflow::SHRINK);
    int i = 0;
    for (auto _ : state) {
        l->setString(kTexts[++i & 1]);
        benchmark::DoNotOptimize(l->getTexture());
    }
    l->release();
}
BENCHMARK(BM_LabelLayoutAndRender);

// One typed letter at the end of a 400-letter suggestion in a fixed, wrapping area.
void BM_TextFieldKeystroke(benchmark::State& state) {
    TextField* f = TextField::create("", kFont, 30);
    f->retain();
    f->setTextAreaSize(Size(600, 200));
    f->ignoreContentAdaptWithSize(false);
    f->setLineBreakWithoutSpace(true);
    f->setMaxLengthEnabled(true);
    f->setMaxLength(999);
    std::string base(400, 'a');
    for (size_t k = 5; k < base.size(); k += 7) base[k] = ' ';
    f->setString(base);
    for (auto _ : state) {
        f->insertText("x");
        f->deleteBackward();
        benchmark::DoNotOptimize(f->getRenderer()->getTexture());
    }
    f->release();
}
BENCHMARK(BM_TextFieldKeystroke);

// 16 confetti emitters of 200 particles, the busiest particle screen: one whole frame.
void BM_ConfettiFrame(benchmark::State& state) {
    Director::reset();
    Random::seed(7);
    Scene* s = Scene::create();
    Director* d = Director::getInstance();
    d->runWithScene(s);
    float w = d->getWinSize().width;
    for (int i = 0; i < 16; ++i) {
        ParticleRain* p = ParticleRain::create();
        p->setTotalParticles(200);
        p->setEmissionRate(200);
        p->setSpeed(120);
        p->setPosition(i * w / 16, 770);
        s->addChild(p, 1);
    }
    for (int k = 0; k < 120; ++k) d->stepFrame(1.0f / 60); // fill up
    for (auto _ : state) d->stepFrame(1.0f / 60);
    state.counters["particles"] = 16 * 200;
    Director::reset();
}
BENCHMARK(BM_ConfettiFrame);
} // namespace

BENCHMARK_MAIN();
