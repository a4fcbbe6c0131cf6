#include "RenderTestSupport.h"
#include "engine/scene/DrawNode.h"

using namespace eng;
using namespace rendertest;

namespace {

const Color4F kRedF(1, 0, 0, 1);

class Draw : public RenderTest {
protected:
    HeadlessFrame f{{100, 100}, {100, 100}};
    Node* root = Node::create();
    DrawNode* d = nullptr;
    void SetUp() override {
        d = DrawNode::create();
        root->addChild(d);
    }
    // Design (x, y) with y up to the pixel there.
    Color4B at(int x, int y) const { return f.px(x, 99 - y); }
};

TEST_F(Draw, SolidRectAndOutline) {
    d->drawSolidRect(Vec2(10, 10), Vec2(30, 40), kRedF);
    d->setLineWidth(2);
    d->drawRect(Vec2(50, 50), Vec2(90, 90), Color4F(0, 1, 0, 1));
    f.draw(root);
    EXPECT_EQ(f.countAll(kRed), 20 * 30);
    EXPECT_TRUE(near(at(50, 70), kGreen)); // on the outline
    EXPECT_TRUE(near(at(70, 70), kBlack)); // inside stays empty
    EXPECT_TRUE(near(at(89, 89), kGreen)); // corners are closed
}

TEST_F(Draw, DotsAndCirclesAreRound) {
    d->drawDot(Vec2(30, 30), 10, kRedF);
    d->drawSolidCircle(Vec2(70, 70), 10, 0, 40, 2.0f, 1.0f, Color4F(0, 0, 1, 1));
    f.draw(root);
    EXPECT_TRUE(near(at(30, 30), kRed));
    EXPECT_TRUE(near(at(37, 30), kRed));
    EXPECT_TRUE(near(at(38, 38), kBlack)); // inside the square, outside the circle
    int area = f.countAll(kRed);
    EXPECT_NEAR(area, 314, 20);
    EXPECT_TRUE(near(at(88, 70), kBlue)); // stretched to 20 wide
    EXPECT_TRUE(near(at(70, 78), kBlue));
    EXPECT_TRUE(near(at(70, 82), kBlack));
}

TEST_F(Draw, SegmentsHaveRoundEndsAndLinesHaveWidth) {
    d->drawSegment(Vec2(20, 50), Vec2(80, 50), 5, kRedF);
    d->setLineWidth(3);
    d->drawLine(Vec2(10, 10), Vec2(90, 10), Color4F(0, 1, 0, 1));
    f.draw(root);
    EXPECT_TRUE(near(at(16, 50), kRed));  // beyond the end point, in the round cap
    EXPECT_TRUE(near(at(15, 54), kBlack)); // the cap's corner is cut away
    EXPECT_TRUE(near(at(50, 53), kRed));
    EXPECT_TRUE(near(at(50, 56), kBlack));
    EXPECT_NEAR(f.countAll(kGreen), 80 * 3, 80);
    EXPECT_TRUE(near(at(50, 10), kGreen));
}

TEST_F(Draw, ConcavePolygonsAreFilledOnlyInside) {
    // An L shape: the notch at the upper right stays empty.
    Vec2 l[6] = {{10, 10}, {90, 10}, {90, 40}, {40, 40}, {40, 90}, {10, 90}};
    d->drawPolygon(l, 6, kRedF, 0, Color4F());
    f.draw(root);
    EXPECT_TRUE(near(at(20, 80), kRed));
    EXPECT_TRUE(near(at(80, 20), kRed));
    EXPECT_TRUE(near(at(70, 70), kBlack));
    EXPECT_EQ(f.countAll(kRed), 80 * 30 + 30 * 50);
    // Clockwise order gives the same shape.
    d->clear();
    Vec2 cw[6] = {l[5], l[4], l[3], l[2], l[1], l[0]};
    d->drawPolygon(cw, 6, kRedF, 2, Color4F(0, 1, 0, 1));
    f.draw(root);
    EXPECT_TRUE(near(at(70, 70), kBlack));
    EXPECT_TRUE(near(at(40, 60), kGreen)); // border
}

TEST_F(Draw, ClearRemovesEverythingAndOpacityFades) {
    d->drawSolidRect(Vec2(0, 0), Vec2(100, 100), Color4F(1, 1, 1, 1));
    d->setOpacity(128);
    f.draw(root);
    EXPECT_TRUE(near(at(50, 50), Color4B(128, 128, 128, 255)));
    d->clear();
    EXPECT_EQ(d->getVertexCount(), 0u);
    f.draw(root);
    EXPECT_EQ(f.countAll(kBlack), 10000);
}

TEST_F(Draw, ManyDotsBeyondSixteenBitIndicesAllShow) {
    // A long finger trail: far more vertices than one 16-bit index range holds.
    for (int i = 0; i < 6000; ++i) d->drawDot(Vec2(5 + (i % 90), 5 + (i / 90)), 1.5f, kRedF);
    d->drawDot(Vec2(95, 95), 3, Color4F(0, 1, 0, 1));
    EXPECT_GT(d->getVertexCount(), 65535u);
    f.draw(root);
    EXPECT_TRUE(near(at(5, 5), kRed));
    EXPECT_TRUE(near(at(95, 95), kGreen));
}

TEST_F(Draw, LaterFramesTransformOnlyWhatWasAdded) {
    // A finger trail grows by a dot a frame: earlier dots are not transformed again, yet all show.
    for (int i = 0; i < 200; ++i) d->drawDot(Vec2(10 + (i % 40) * 2, 20), 3, kRedF);
    const size_t all = d->getVertexCount();
    f.draw(root);
    EXPECT_EQ(d->getVerticesTransformedLastDraw(), all);
    f.draw(root);
    EXPECT_EQ(d->getVerticesTransformedLastDraw(), 0u);
    d->drawDot(Vec2(50, 70), 4, Color4F(0, 1, 0, 1));
    f.draw(root);
    EXPECT_EQ(d->getVerticesTransformedLastDraw(), d->getVertexCount() - all);
    EXPECT_TRUE(near(at(12, 20), kRed));
    EXPECT_TRUE(near(at(50, 70), kGreen));
    EXPECT_EQ(d->getDotCount(), 201u);

    // Moving the node or changing its tint redoes everything, so nothing is drawn stale.
    d->setPosition(0, 10);
    f.draw(root);
    EXPECT_EQ(d->getVerticesTransformedLastDraw(), d->getVertexCount());
    EXPECT_TRUE(near(at(12, 30), kRed));
    EXPECT_TRUE(near(at(12, 20), kBlack));
    EXPECT_TRUE(near(at(50, 80), kGreen));
    d->setColor(Color3B(0, 0, 0));
    f.draw(root);
    EXPECT_TRUE(near(at(12, 30), kBlack));
    d->setColor(Color3B::white());
    d->setOpacity(128);
    f.draw(root);
    EXPECT_TRUE(near(at(50, 80), Color4B(0, 128, 0, 255))); // a dot on its own
}

TEST_F(Draw, ClearEmptiesAStrokeAtOnceAndTheNextStrokeStartsClean) {
    for (int i = 0; i < 7000; ++i) d->drawDot(Vec2(5 + (i % 90), 5 + (i / 90) % 90), 2, kRedF);
    ASSERT_GT(d->getVertexCount(), 65535u); // more than one batch
    f.draw(root);
    EXPECT_TRUE(near(at(5, 5), kRed));
    d->clear();
    EXPECT_EQ(d->getVertexCount(), 0u);
    EXPECT_EQ(d->getDotCount(), 0u);
    f.draw(root);
    EXPECT_EQ(f.countAll(kBlack), 10000);
    EXPECT_TRUE(f.renderer.commands().empty());
    // A new stroke after the clear shows only its own dots, in one draw command.
    d->drawDot(Vec2(80, 80), 5, kRedF);
    d->drawDot(Vec2(20, 80), 5, kRedF);
    f.draw(root);
    EXPECT_TRUE(near(at(80, 80), kRed));
    EXPECT_TRUE(near(at(20, 80), kRed));
    EXPECT_TRUE(near(at(5, 5), kBlack));
    EXPECT_EQ(f.renderer.commands().size(), 1u);
}

} // namespace
