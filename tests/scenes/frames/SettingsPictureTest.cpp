// What a parent sees on the settings page, drawn headless through the SDL back end at the three
// screen shapes and in both languages: a title that can be read, captions inside the panel and
// all of one size, a close button clear of the panel.
#include <cmath>
#include <memory>
#include <vector>

#include "Classes/frames/TKB0700_SceneSettings.h"
#include "engine/platform/View.h"
#include "engine/render/sdl/SdlRenderBackend.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/MenuToggle.h"
#include "scenes/workshop/SceneFixture.h"

using namespace scenetest;

namespace {

struct Rgb {
    int r, g, b;
};

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(Rgb c) {
    auto lin = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrastWithWhite(Rgb c) { return 1.05 / (luminance(c) + 0.05); }

// The cream of the panel (and its shading towards the bottom), not the blue page behind it
// nor the orange border.
bool onPanel(Rgb c) { return c.r > 170 && c.g > 165 && c.b > 140 && c.b <= c.r; }
bool onPage(Rgb c) { return c.b > c.r + 40; }

class SettingsPictureTest : public SceneTest {
protected:
    // The running scene drawn into pixels of the view's frame.
    void draw() {
        eng::Director* d = eng::Director::getInstance();
        const eng::View& view = *d->getView();
        if (!backend) backend = eng::SdlRenderBackend::createHeadless(view.getFrameSize());
        backend->present(d->buildDrawList(), view);
        ASSERT_TRUE(backend->readPixels(pixels, w, h));
    }
    Rgb at(const eng::Vec2& design) const {
        eng::Vec2 p = eng::Director::getInstance()->getView()->designToPixel(design);
        int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
        if (x < 0 || y < 0 || x >= w || y >= h) return {0, 0, 0};
        const uint8_t* q = pixels.data() + (static_cast<size_t>(y) * w + x) * 4;
        return {q[0], q[1], q[2]};
    }

    std::unique_ptr<eng::SdlRenderBackend> backend;
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
};

TEST_F(SettingsPictureTest, TitleReadsCaptionsSitInThePanelAndCloseStandsClear) {
    for (eng::Size screen : {eng::Size(1024, 768), eng::Size(1280, 720), eng::Size(2340, 1080)}) {
        for (int language : {LANG_EN, LANG_IN}) {
            const std::string where =
                std::to_string(static_cast<int>(screen.width)) + (language == LANG_IN ? " id" : " en");
            backend.reset();
            setScreen(screen);
            GlobalVar::setLanguage(language);
            GlobalVar::getLanguage();
            run(TKB0700_SceneSettings::scene());
            seconds(1.5f); // past the curtain
            auto* s = layer<TKB0700_SceneSettings>();
            ASSERT_NE(s, nullptr);
            draw();

            // White title text on a background dark enough for large text (3 : 1), just above
            // and below the title's box, at its ends and its middle.
            const eng::Rect title = s->labelTitle->getWorldBoundingBox();
            std::vector<eng::Vec2> around;
            for (float x : {title.minX() + 40, title.midX(), title.maxX() - 40})
                for (float y : {title.maxY() + 4, title.minY() - 4}) around.emplace_back(x, y);
            for (eng::Vec2 p : around) {
                Rgb c = at(p);
                EXPECT_GE(contrastWithWhite(c), 3.0)
                    << where << " behind the title at " << p.x << "," << p.y << ": " << c.r << "," << c.g << "," << c.b;
            }

            // Each caption's box lies on the panel, and all three are drawn at one size.
            float size = s->labelMusik->getRenderedFontSize();
            for (eng::Label* l : {s->labelMusik, s->labelBahasa, s->labelMerch}) {
                EXPECT_FLOAT_EQ(l->getRenderedFontSize(), size) << where << " " << l->getString();
                const eng::Rect b = l->getWorldBoundingBox();
                for (eng::Vec2 p : {eng::Vec2(b.minX(), b.minY()), eng::Vec2(b.maxX(), b.minY()),
                                    eng::Vec2(b.minX(), b.maxY()), eng::Vec2(b.maxX(), b.maxY())}) {
                    Rgb c = at(p);
                    EXPECT_TRUE(onPanel(c)) << where << " " << l->getString() << " corner " << p.x << "," << p.y
                                            << ": " << c.r << "," << c.g << "," << c.b;
                }
            }

            // The close button's corners (outside its round picture) show the page, not the panel.
            const eng::Rect close = s->btnClose->getWorldBoundingBox();
            for (eng::Vec2 p : {eng::Vec2(close.minX() + 2, close.minY() + 2), eng::Vec2(close.maxX() - 2, close.minY() + 2),
                                eng::Vec2(close.maxX() - 2, close.maxY() - 2)}) {
                Rgb c = at(p);
                EXPECT_TRUE(onPage(c)) << where << " close corner " << p.x << "," << p.y << ": " << c.r << "," << c.g
                                       << "," << c.b;
            }
            eng::Director::reset();
        }
    }
}

} // namespace
