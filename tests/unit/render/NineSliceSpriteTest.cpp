/*
 * Checks nine-slice scaling by giving the corners, edges and centre of a picture different
 * colours, drawing it headless and counting each colour in the finished frame. The fixture
 * supplies the picture, a 200 x 100 frame and a helper that builds a sized sprite; a test adds it
 * to a root node before drawing. Inset limits are checked through the getters alone.
 */
#include "RenderTestSupport.h"
#include "engine/scene/NineSliceSprite.h"

using namespace eng;
using namespace rendertest;

namespace {

// 30 x 30 picture: 10 x 10 corners red (top left), green (top right), blue (bottom left),
// white (bottom right); edges grey; centre yellow.
constexpr Color4B kGrey{128, 128, 128, 255};

RefPtr<Texture2D> ninePicture() {
    return makeTexture(30, 30, [](int x, int y) {
        int col = x / 10, row = y / 10;
        if (row == 0 && col == 0) return kRed;
        if (row == 0 && col == 2) return kGreen;
        if (row == 2 && col == 0) return kBlue;
        if (row == 2 && col == 2) return kWhite;
        if (row == 1 && col == 1) return kYellow;
        return kGrey;
    });
}

class NineSlice : public RenderTest {
protected:
    HeadlessFrame f{{200, 100}, {200, 100}};
    RefPtr<Texture2D> tex = ninePicture();

    NineSliceSprite* placed(const Size& size) {
        // The rectangle is the centre slice as x, y, width, height, so each inset is 10, matching
        // the colour boundaries.
        NineSliceSprite* s = NineSliceSprite::createWithTexture(tex.get(), Rect(10, 10, 10, 10));
        s->setAnchorPoint(Vec2(0, 0));
        s->setContentSize(size);
        return s;
    }
};

TEST_F(NineSlice, CornersKeepTheirSizeAndTheCentreStretches) {
    Node* root = Node::create();
    root->addChild(placed({200, 100}));
    f.draw(root);
    EXPECT_EQ(f.count(0, 0, 10, 10, kRed), 100);
    EXPECT_EQ(f.count(190, 0, 200, 10, kGreen), 100);
    EXPECT_EQ(f.count(0, 90, 10, 100, kBlue), 100);
    EXPECT_EQ(f.count(190, 90, 200, 100, kWhite), 100);
    EXPECT_EQ(f.countAll(kRed), 100); // corners are not stretched
    // The centre gets what the corners leave: 200 - 10 - 10 by 100 - 10 - 10.
    EXPECT_EQ(f.countAll(kYellow), 180 * 80);
    EXPECT_EQ(f.countAll(kGrey), 2 * 180 * 10 + 2 * 80 * 10);
}

TEST_F(NineSlice, TooSmallANodeShrinksTheCornersTogether) {
    Node* root = Node::create();
    // Both corners shrink by 10 / 20, to 5 pixels each; their height stays 10 because 100 is tall
    // enough.
    root->addChild(placed({10, 100})); // corners 10 + 10 wide must fit in 10
    f.draw(root);
    EXPECT_EQ(f.count(0, 0, 5, 10, kRed), 50);
    EXPECT_EQ(f.count(5, 0, 10, 10, kGreen), 50);
    EXPECT_EQ(f.countAll(kYellow), 0);
    EXPECT_EQ(f.count(10, 0, 200, 100, kBlack), 190 * 100);
}

TEST_F(NineSlice, InsetsAreReadAndChangedPerSide) {
    NineSliceSprite* s = NineSliceSprite::createWithTexture(tex.get(), Rect(5, 6, 7, 8));
    EXPECT_FLOAT_EQ(s->getInsetLeft(), 5);
    EXPECT_FLOAT_EQ(s->getInsetTop(), 6);
    // Right and bottom insets are the remainder: 30 - (5 + 7) = 18 and 30 - (6 + 8) = 16.
    EXPECT_FLOAT_EQ(s->getInsetRight(), 30 - 12);
    EXPECT_FLOAT_EQ(s->getInsetBottom(), 30 - 14);
    EXPECT_EQ(s->getContentSize(), Size(30, 30));
    s->setInsetLeft(10);
    s->setInsetRight(10);
    s->setInsetTop(10);
    s->setInsetBottom(10);
    EXPECT_EQ(s->getCapInsets(), Rect(10, 10, 10, 10));
    // 40 is cut to the picture's width of 30, and the right inset gives way from 10 to 0.
    s->setInsetLeft(40); // cannot pass the picture's edge or the other inset
    EXPECT_FLOAT_EQ(s->getInsetLeft(), 30);
    EXPECT_FLOAT_EQ(s->getInsetRight(), 0);

    // No insets given: the middle third.
    NineSliceSprite* d = NineSliceSprite::createWithTexture(tex.get());
    EXPECT_EQ(d->getCapInsets(), Rect(10, 10, 10, 10));
    EXPECT_EQ(NineSliceSprite::createWithTexture(nullptr), nullptr);
}

TEST_F(NineSlice, ChangedInsetsMoveTheCornerBoundaries) {
    Node* root = Node::create();
    NineSliceSprite* s = placed({200, 100});
    s->setInsetLeft(5); // left column now 5 wide: half the red corner, then the stretched rest
    root->addChild(s);
    f.draw(root);
    EXPECT_EQ(f.count(0, 0, 5, 10, kRed), 50);
    EXPECT_TRUE(near(f.px(7, 50), kGrey)) << str(f.px(7, 50));
    // Source columns 5 to 20 now span pixels 5 to 190, about 12 pixels each, so x = 20 still
    // samples the grey left edge.
    EXPECT_TRUE(near(f.px(20, 50), kGrey) || near(f.px(20, 50), kYellow));
    EXPECT_EQ(f.count(190, 0, 200, 10, kGreen), 100);
}

} // namespace
