/*
 * Checks text labels from measuring to the drawn quad: box and text sizes, alignment, wrapping,
 * overflow modes, font fallback, colours and the moment the picture is rendered. Sizes, lines and
 * font size are read straight after a setter, with no frame in between, while pictures are
 * examined through the label's texture or the renderer's vertices. A label used after step() is
 * added to the scene first, which keeps it alive. Expected values come mostly from comparing
 * labels with each other, so few depend on the font's exact metrics.
 */
#include <gtest/gtest.h>

#include "engine/scene/Label.h"
#include "UiFixture.h"

using namespace eng;
using uitest::kFont;

namespace {

class LabelTest : public uitest::UiTest {
protected:
    // Adds the label with its lower-left corner at the origin and returns where its picture was
    // drawn in this frame.
    Rect drawnAtOrigin(Label* l) {
        l->setAnchorPoint(Vec2(0, 0));
        l->setPosition(0, 0);
        // A label already in the scene is not added a second time.
        if (!l->getParent()) scene->addChild(l);
        // The frame has to run first: it fills the renderer's commands, in which the label's quad
        // is then found by its texture.
        step();
        return uitest::drawnBounds(Director::getInstance()->getRenderer(), l->getTexture());
    }
    // Total alpha of a picture.
    static long ink(Texture2D* t) {
        // Pixels are four bytes with alpha last, so the walk starts at byte 3 and steps by 4.
        long sum = 0;
        for (size_t i = 3; i < t->getPixels().size(); i += 4) sum += t->getPixels()[i];
        return sum;
    }
    // Alpha of the drawn texture where the most ink is.
    static int maxAlpha(Texture2D* t) {
        int m = 0;
        for (size_t i = 3; i < t->getPixels().size(); i += 4) m = std::max<int>(m, t->getPixels()[i]);
        return m;
    }
};

TEST_F(LabelTest, ContentSizeIsTheBoxWhenSetElseTheText) {
    Label* free = Label::createWithTTF("Hello", kFont, 30);
    ASSERT_TRUE(free->isFontAvailable());
    Size t = free->getContentSize();
    EXPECT_GT(t.width, 40);
    EXPECT_GT(t.height, 25);
    EXPECT_EQ(t, free->getTextSize());

    Label* longer = Label::createWithTTF("Hello Hello", kFont, 30);
    // The longer text holds the word twice plus a space; 1.8 leaves room for rounding.
    EXPECT_GT(longer->getContentSize().width, t.width * 1.8f);

    Label* boxed = Label::createWithTTF("Hello", kFont, 30, Size(300, 60));
    EXPECT_EQ(boxed->getContentSize(), Size(300, 60));

    // A box width alone: the height follows the wrapped text.
    Label* widthOnly = Label::createWithTTF("one two three four five six", kFont, 30, Size(120, 0));
    // A height of 0 leaves that side open, while the width stays exactly as given even if no line
    // fills it.
    EXPECT_EQ(widthOnly->getContentSize().width, 120);
    EXPECT_GT(widthOnly->getStringNumLines(), 1);
    EXPECT_FLOAT_EQ(widthOnly->getContentSize().height, widthOnly->getTextSize().height);

    // Empty text: nothing drawn, size of the box (or nothing).
    Label* empty = Label::createWithTTF("", kFont, 30);
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
    EXPECT_EQ(empty->getTexture(), nullptr);
    // Text set later gives the label a size at once, without a frame.
    empty->setString("x");
    EXPECT_GT(empty->getContentSize().width, 0);
}

// One pair of alignments, with the name that marks its failures in the trace.
struct AlignCase {
    TextHAlignment h;
    TextVAlignment v;
    const char* name;
};

TEST_F(LabelTest, AlignmentPlacesTheTextInsideTheBox) {
    const AlignCase cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, "left-top"},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, "centre"},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, "right-bottom"},
        {TextHAlignment::LEFT, TextVAlignment::BOTTOM, "left-bottom"},
        {TextHAlignment::RIGHT, TextVAlignment::TOP, "right-top"},
    };
    // The box is far larger than the text, so each alignment puts the picture somewhere clearly
    // different.
    const float W = 400, H = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Label* l = Label::createWithTTF("Hi", kFont, 30, Size(W, H), c.h, c.v);
        Rect r = drawnAtOrigin(l);
        Size t = l->getTextSize();
        ASSERT_GT(r.size.width, 0);
        // Left edge of the text: for a text 30 wide, 0, (400 - 30) / 2 = 185 or 400 - 30 = 370.
        float expectX = c.h == TextHAlignment::LEFT ? 0 : c.h == TextHAlignment::CENTER ? (W - t.width) / 2 : W - t.width;
        // Top edge with y up: for a text 36 high, 100 at the top, (100 + 36) / 2 = 68 in the
        // centre, and 36 at the bottom, where the text stands on the box's lower edge.
        float expectTop = c.v == TextVAlignment::TOP ? H : c.v == TextVAlignment::CENTER ? (H + t.height) / 2 : t.height;
        EXPECT_NEAR(r.minX(), expectX, 1.5f);
        EXPECT_NEAR(r.maxY(), expectTop, 1.5f);
        l->removeFromParent();
    }
}

// Plain integers stand for the alignments in order 0, 1, 2. Values outside go to the nearest end:
// 7 becomes RIGHT and -3 becomes TOP.
TEST_F(LabelTest, IntegerAlignmentsMapAndClamp) {
    struct {
        int h, v;
        TextHAlignment eh;
        TextVAlignment ev;
    } cases[] = {{0, 0, TextHAlignment::LEFT, TextVAlignment::TOP},
                 {1, 1, TextHAlignment::CENTER, TextVAlignment::CENTER},
                 {2, 2, TextHAlignment::RIGHT, TextVAlignment::BOTTOM},
                 {7, -3, TextHAlignment::RIGHT, TextVAlignment::TOP}};
    for (auto& c : cases) {
        Label* l = Label::createWithTTF("a", kFont, 20, Size(100, 30), c.h, c.v);
        EXPECT_EQ(l->getHorizontalAlignment(), c.eh);
        EXPECT_EQ(l->getVerticalAlignment(), c.ev);
    }
}

TEST_F(LabelTest, ShrinkReducesTheFontUntilTheTextFits) {
    const std::string text = "Thank you for playing with the robots in the workshop today";
    const Size box(300, 50);
    Label* shrunk = Label::createWithTTF(text, kFont, 50, box, TextHAlignment::CENTER, TextVAlignment::CENTER);
    // The overflow mode is set after creation, so the layout already made at size 50 has to be
    // redone before the getters below answer.
    shrunk->setOverflow(Label::Overflow::SHRINK);
    EXPECT_LT(shrunk->getRenderedFontSize(), 50);
    EXPECT_LE(shrunk->getTextSize().width, box.width + 0.5f);
    EXPECT_LE(shrunk->getTextSize().height, box.height + 0.5f);
    // Only the font shrinks; the box keeps its size.
    EXPECT_EQ(shrunk->getContentSize(), box);
    // The largest size that fits: one point more no longer fits.
    Label* bigger = Label::createWithTTF(text, kFont, shrunk->getRenderedFontSize() + 1, box);
    EXPECT_GT(bigger->getTextSize().height, box.height + 0.5f);

    // The drawn picture stays within the box.
    Rect r = drawnAtOrigin(shrunk);
    EXPECT_GE(r.minX(), -0.01f);
    EXPECT_LE(r.maxX(), box.width + 0.01f);
    EXPECT_GE(r.minY(), -0.01f);
    EXPECT_LE(r.maxY(), box.height + 0.01f);

    // Without shrinking the same text keeps its size and runs past the box.
    Label* none = Label::createWithTTF(text, kFont, 50, box);
    EXPECT_EQ(none->getRenderedFontSize(), 50);
    // The text still wraps at the box's width, so it is the height that runs over.
    EXPECT_GT(none->getTextSize().height, box.height);

    // Text that fits is left at its size; a later longer text shrinks.
    Label* fits = Label::createWithTTF("OK", kFont, 30, box);
    fits->setOverflow(Label::Overflow::SHRINK);
    EXPECT_EQ(fits->getRenderedFontSize(), 30);
    // The fit is worked out again for the new text from the size asked for, so a label that once
    // fitted is not fixed at 30.
    fits->setString(text);
    EXPECT_LT(fits->getRenderedFontSize(), 30);
}

TEST_F(LabelTest, WrapsAtSpacesWithinTheWidth) {
    Label* l = Label::createWithTTF("alpha beta gamma delta epsilon", kFont, 20, Size(110, 0));
    ASSERT_GT(l->getStringNumLines(), 2);
    // Measures one line at a time without a box, so nothing wraps again. It starts without a font
    // and takes over the wrapped label's configuration.
    Label* probe = Label::create();
    for (const auto& line : l->getLines()) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(line.empty());
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
        probe->setTTFConfig(l->getTTFConfig());
        probe->setString(line);
        EXPECT_LE(probe->getTextSize().width, 110.5f);
    }
    // Every word survives in order.
    std::string joined;
    // Each break swallows the space it falls on, so joining the lines with single spaces must give
    // the text back.
    for (const auto& line : l->getLines()) joined += (joined.empty() ? "" : " ") + line;
    EXPECT_EQ(joined, "alpha beta gamma delta epsilon");

    // Explicit line breaks are kept, also without a box.
    Label* two = Label::createWithTTF("top\nbottom", kFont, 20);
    EXPECT_EQ(two->getStringNumLines(), 2);
}

TEST_F(LabelTest, OverlongWordsBreakInsideAndBreakWithoutSpaceFillsLines) {
    Label* word = Label::createWithTTF("Supercalifragilistic", kFont, 20, Size(60, 0));
    EXPECT_GT(word->getStringNumLines(), 1);
    std::string joined;
    // Joined without a separator: a break inside a word adds no hyphen and loses no character.
    for (const auto& line : word->getLines()) joined += line;
    EXPECT_EQ(joined, "Supercalifragilistic");

    const std::string text = "ab abcdefghijklmnop";
    Label* atSpaces = Label::createWithTTF(text, kFont, 20, Size(120, 0));
    Label* anywhere = Label::createWithTTF(text, kFont, 20, Size(120, 0));
    anywhere->setLineBreakWithoutSpace(true);
    // By default the long word moves to the next line and leaves "ab" alone. With breaks allowed
    // anywhere, the first line goes on into that word and so exceeds the three characters of "ab
    // ".
    EXPECT_EQ(atSpaces->getLines().front(), "ab");
    EXPECT_GT(anywhere->getLines().front().size(), 3u);
}

TEST_F(LabelTest, MissingFontLogsAndFallsBackOrStaysEmpty) {
    Label* fallback = Label::createWithTTF("still readable", "fonts/no-such-font.ttf", 30);
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(logged("fonts/no-such-font.ttf"));
    EXPECT_FALSE(fallback->isFontAvailable());
    // The text is still measurable because another font steps in, although isFontAvailable()
    // reports that the requested one is missing.
    EXPECT_GT(fallback->getContentSize().width, 0);
    EXPECT_EQ(fallback->getString(), "still readable");

    FontCache::setDefaultFontFile("");
    Label* none = Label::createWithTTF("nothing", "fonts/also-missing.ttf", 30, Size(200, 40));
    ASSERT_NE(none, nullptr);
    // With no usable font the label keeps its box but has neither lines nor a picture; without a
    // box its size is zero.
    EXPECT_EQ(none->getContentSize(), Size(200, 40));
    EXPECT_EQ(none->getStringNumLines(), 0);
    scene->addChild(none);
    step(); // drawing an empty label is harmless
    EXPECT_EQ(none->getTexture(), nullptr);
    Label* noBox = Label::createWithTTF("nothing", "fonts/also-missing.ttf", 30);
    EXPECT_EQ(noBox->getContentSize(), Size(0, 0));
}

// The two colours travel separately: the text colour is written into the texture's pixels, the
// node's colour and opacity into the vertices. Green on the node must therefore leave the red
// pixels untouched.
TEST_F(LabelTest, TextColourIsInThePictureNodeColourTintsTheQuad) {
    Label* l = Label::createWithTTF("HHHH", kFont, 40);
    l->setTextColor(Color4B(255, 0, 0, 255));
    l->setColor(Color3B(0, 255, 0));
    l->setOpacity(128);
    scene->addChild(l);
    step();
    Texture2D* t = l->getTexture();
    ASSERT_NE(t, nullptr);
    // Fully inked pixels carry the text colour.
    const auto& px = t->getPixels();
    bool sawInk = false;
    for (size_t i = 0; i < px.size(); i += 4) {
        // Partly covered pixels at the glyph edges are skipped; only full alpha is checked.
        if (px[i + 3] != 255) continue;
        sawInk = true;
        EXPECT_EQ(px[i], 255);
        EXPECT_EQ(px[i + 1], 0);
        EXPECT_EQ(px[i + 2], 0);
    }
    // Without this the loop would also pass on a picture with no fully inked pixel.
    EXPECT_TRUE(sawInk);
    const auto& r = Director::getInstance()->getRenderer();
    ASSERT_FALSE(r.commands().empty());
    const auto& v = r.vertices()[r.commands().back().firstVertex];
    EXPECT_EQ(v.color, Color4B(0, 255, 0, 128));

    // A translucent text colour shows in the picture's alpha.
    l->setTextColor(Color4B(255, 255, 255, 100));
    // Full coverage times alpha 100 gives 100; one more is allowed for rounding.
    EXPECT_LE(maxAlpha(l->getTexture()), 101);
}

TEST_F(LabelTest, PictureFollowsChangesBeforeTheNextDraw) {
    Label* l = Label::createWithTTF("a", kFont, 30);
    scene->addChild(l);
    step();
    int narrow = l->getTexture()->getPixelsWide();
    l->setString("a much longer text");
    step();
    // One character against eighteen; a factor of four is a cautious lower bound.
    EXPECT_GT(l->getTexture()->getPixelsWide(), narrow * 4);
    EXPECT_NEAR(l->getTexture()->getPixelsWide(), l->getContentSize().width, 1.0f);

    // Rendered once per change, when next drawn, never while nothing changes.
    Texture2D* t = l->getTexture();
    // The version counts renderings of the texture. It is read through the held pointer because
    // getTexture() may itself render a pending change.
    uint32_t v = t->getVersion();
    step(3);
    EXPECT_EQ(t->getVersion(), v);
    // Three changes before one draw must cost a single rendering, and the second of the two frames
    // adds none: v + 1 in all.
    l->setString("changed");
    l->setTextColor(Color4B(10, 20, 30, 255));
    l->setAlignment(l->getHorizontalAlignment(), l->getVerticalAlignment());
    EXPECT_EQ(t->getVersion(), v) << "nothing is rendered before the next draw";
    step(2);
    EXPECT_EQ(t->getVersion(), v + 1);
}

TEST_F(LabelTest, KerningBoldAndLineSpacingChangeTheLayout) {
    Label* plain = Label::createWithTTF("abcdef", kFont, 30);
    scene->addChild(plain); // kept alive across frames
    Label* kerned = Label::createWithTTF("abcdef", kFont, 30);
    kerned->setAdditionalKerning(4);
    // Six letters have five gaps, each 4 wider: 20 in total, with nothing added after the last
    // letter.
    EXPECT_NEAR(kerned->getTextSize().width - plain->getTextSize().width, 4 * 5, 0.5f);
    // The spread-out picture is as wide as the measured text.
    scene->addChild(kerned);
    step();
    EXPECT_NEAR(kerned->getTexture()->getPixelsWide(), kerned->getTextSize().width, 1.0f);

    Label* bold = Label::createWithTTF("abcdef", kFont, 30);
    bold->enableBold();
    EXPECT_TRUE(bold->isBold());
    EXPECT_TRUE(bold->getTTFConfig().bold);
    // The bold label is never drawn, so getTexture() has to render its picture on demand. Heavier
    // strokes show as at least a tenth more total alpha.
    EXPECT_GT(ink(bold->getTexture()), ink(plain->getTexture()) * 1.1);

    Label* lines = Label::createWithTTF("a\nb", kFont, 30);
    float h = lines->getTextSize().height;
    lines->setLineSpacing(10);
    // Two lines have one gap, so the spacing is added once.
    EXPECT_NEAR(lines->getTextSize().height, h + 10, 0.01f);

    Label* outlined = Label::createWithTTF("abc", kFont, 30);
    float w = outlined->getTextSize().width;
    outlined->enableOutline(Color4B(0, 0, 0, 255), 2);
    // An outline of 2 widens the text on both sides: 2 + 2 = 4.
    EXPECT_NEAR(outlined->getTextSize().width, w + 4, 0.01f);
}

TEST_F(LabelTest, ClampCutsAndResizeHeightGrowsTheBox) {
    const std::string text = "one two three four five six seven eight nine ten";
    Label* clamp = Label::createWithTTF(text, kFont, 30, Size(150, 40));
    clamp->setOverflow(Label::Overflow::CLAMP);
    // At this width the wrapped text is higher than 40, so the drawn picture has to be cut to stay
    // inside the box.
    Rect r = drawnAtOrigin(clamp);
    EXPECT_LE(r.maxY(), 40.01f);
    EXPECT_GE(r.minY(), -0.01f);

    Label* grow = Label::createWithTTF(text, kFont, 30, Size(150, 40));
    grow->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    // The width stays fixed and keeps governing the wrapping; the height of 40 gives way to that
    // of the text.
    EXPECT_EQ(grow->getContentSize().width, 150);
    EXPECT_GT(grow->getContentSize().height, 40);
    EXPECT_FLOAT_EQ(grow->getContentSize().height, grow->getTextSize().height);
}

TEST_F(LabelTest, Utf8TextCountsCharacters) {
    Label* l = Label::createWithTTF("Gr\u00fc\u00df \u65e5\u672c", kFont, 30);
    // Seven characters including the space, though the text takes 13 bytes in UTF-8, so counting
    // bytes would fail here.
    EXPECT_EQ(l->getStringLength(), 7u);
    EXPECT_GT(l->getContentSize().width, 0);
    // A box narrower than one wide character still makes progress, one character a line.
    Label* narrow = Label::createWithTTF("\u00e9\u00e9\u00e9", kFont, 30, Size(5, 0));
    EXPECT_EQ(narrow->getStringNumLines(), 3);
}

} // namespace
