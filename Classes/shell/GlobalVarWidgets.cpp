// GlobalVar helpers that decorate buttons and fill labels.
#include <cstdio>

#include "Classes/shell/GlobalVar.h"
#include "engine/scene/Label.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"

using namespace eng;

// Hangs each node under the image of its button state, so it shows and hides with that image.
void GlobalVar::addChildNodeToButton(Node* normal, Node* selected, Node* disabled, MenuButton* button,
                                     bool keepPositions, float dx, float dy) {
    if (!button) return;
    Node* images[3] = {button->getNormalImage(), button->getSelectedImage(), button->getDisabledImage()};
    Node* nodes[3] = {normal, selected, disabled};
    Size bs = button->getContentSize();
    Vec2 bp = button->getPosition();
    for (int i = 0; i < 3; ++i) {
        // A state lacking either its image or its node is skipped; the others are still decorated.
        if (!images[i] || !nodes[i]) continue;
        // With cascading on, tinting or fading the image also affects the decoration.
        images[i]->setCascadeColorEnabled(true);
        images[i]->setCascadeOpacityEnabled(true);
        // With keepPositions the node's position is taken in the button's parent coordinates and
        // converted to the image's. A 100 by 40 button at (300, 200) and a node at (310, 205) give
        // (60, 25). The position is read before the node gets its new parent.
        Vec2 p = keepPositions ? Vec2(bs.width / 2, bs.height / 2) - bp + nodes[i]->getPosition()
                               : Vec2(bs.width / 2 + dx, bs.height / 2 + dy);
        images[i]->addChild(nodes[i]);
        nodes[i]->setPosition(p);
    }
}

namespace {
// A node can have only one parent, so each further button state needs its own copy. A property
// that must look the same in all states has to be copied here.
Label* copyLabel(Label* l) {
    Label* c = Label::createWithTTF(l->getTTFConfig(), l->getString(), l->getHorizontalAlignment(),
                                    l->getDimensions().width);
    if (!c) return nullptr;
    c->setName(l->getName());
    c->setSystemFontSize(l->getSystemFontSize());
    // Creation received only the width; this restores the height too.
    c->setDimensions(l->getDimensions());
    c->setAlignment(l->getHorizontalAlignment(), l->getVerticalAlignment());
    c->setColor(l->getColor());
    c->setTextColor(l->getTextColor());
    c->setPosition(l->getPosition());
    c->setOverflow(l->getOverflow());
    c->setTag(l->getTag());
    c->setVisible(l->isVisible());
    c->setScale(l->getScaleX(), l->getScaleY());
    c->setAnchorPoint(l->getAnchorPoint());
    c->setAdditionalKerning(l->getAdditionalKerning());
    return c;
}

// The copy shows the same texture and rectangle, so no image is loaded again. A null result makes
// the caller skip that button state.
Sprite* copySprite(Sprite* s) {
    Sprite* c = Sprite::createWithTexture(s->getTexture(), s->getTextureRect());
    if (!c) return nullptr;
    c->setScale(s->getScaleX(), s->getScaleY());
    c->setPosition(s->getPosition());
    c->setColor(s->getColor());
    c->setRotation(s->getRotation());
    c->setLocalZOrder(s->getLocalZOrder());
    c->setName(s->getName());
    c->setOpacity(s->getOpacity());
    c->setVisible(s->isVisible());
    return c;
}
} // namespace

void GlobalVar::addChildNodeToButton(Label* label, MenuButton* button, bool keepPositions, float dx, float dy) {
    // The check must come first because copyLabel reads the label without testing it. The copies
    // are made before the original is moved, so all three start from the same position.
    if (!label || !button) return;
    addChildNodeToButton(label, copyLabel(label), copyLabel(label), button, keepPositions, dx, dy);
}

void GlobalVar::addChildNodeToButton(Sprite* sprite, MenuButton* button, bool keepPositions, float dx, float dy) {
    // Works as for labels: the original serves the normal state and the copies serve selected and
    // disabled.
    if (!sprite || !button) return;
    addChildNodeToButton(sprite, copySprite(sprite), copySprite(sprite), button, keepPositions, dx, dy);
}

void GlobalVar::setLabelWithValue(Label* label, int value, int digits) {
    if (!label) return;
    char buf[32];
    // Pads with zeros to at least `digits` characters, sign included: 7 with 3 digits gives "007",
    // -5 gives "-05", and 1234 is not shortened. A width below 1 is raised to 1, since a negative
    // one would mean left alignment to printf.
    std::snprintf(buf, sizeof buf, "%0*d", digits < 1 ? 1 : digits, value);
    label->setString(buf);
}

void GlobalVar::setLabelTimer(Label* label, int seconds, int fields) {
    if (!label) return;
    char buf[32];
    // 3725 seconds split into h = 1, m = 2 and s = 5, shown as "01:02:05" with three fields.
    int s = seconds % 60, m = (seconds / 60) % 60, h = seconds / 3600;
    // A single field shows the total, so 75 seconds reads "75". With two fields the minutes wrap
    // at the hour: 3725 seconds reads "02:05".
    if (fields <= 1) std::snprintf(buf, sizeof buf, "%02d", seconds);
    else if (fields == 2) std::snprintf(buf, sizeof buf, "%02d:%02d", m, s);
    else std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
    label->setString(buf);
}
