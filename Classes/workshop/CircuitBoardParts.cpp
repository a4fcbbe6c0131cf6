/*
 * Supplies the fixed line coordinates of three boards and prepares the sprites that go with them.
 * The caller creates the sprites; the code here positions, names and parents them, and keeps
 * nothing between calls but the constant table. A spark has to go through makeSolderSpark before
 * showSpark, because showSpark finds the emitter again by the name it was given there.
 */
#include "Classes/workshop/CircuitBoardParts.h"

#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace circuitboard {

// The table is built on the first call and lives until the program ends, so the reference may be
// kept. In each line the first dot is also the first checkpoint, and a second dot, where there is
// one, is also the last checkpoint: line A of board 0 has dots at (227, 595) and (227, 472), and
// its checkpoints begin and end there. Line D of board 0 has one dot, so its far end (417, 499) is
// a checkpoint only. Moving an end therefore means editing both lists.
const std::vector<std::vector<BoardLine>>& boardTable() {
    static const std::vector<std::vector<BoardLine>> boards = {
        // board 0
        {
            {{227, 535}, {{227, 595}, {227, 472}}, {{227, 595}, {227, 554}, {227, 514}, {227, 472}}}, // A
            {{443, 597}, {{336, 597}, {545, 597}}, {{336, 597}, {381, 597}, {424, 597}, {468, 597}, {506, 597}, {545, 597}}}, // B
            {{743, 552}, {{783, 506}, {701, 596}}, {{783, 506}, {783, 550}, {783, 596}, {744, 596}, {701, 596}}}, // C
            {{373, 499}, {{336, 499}}, {{336, 499}, {377, 499}, {417, 499}}}, // D
            {{700, 471}, {{783, 471}}, {{783, 471}, {743, 471}, {701, 471}, {659, 471}, {613, 471}}}, // E
            {{373, 344}, {{336, 344}}, {{336, 344}, {377, 344}, {417, 344}}}, // F
            {{654, 343}, {{700, 343}}, {{700, 343}, {659, 343}, {613, 343}}}, // G
            {{276, 280}, {{227, 320}, {329, 240}}, {{227, 320}, {227, 279}, {227, 240}, {278, 240}, {329, 240}}}, // H
            {{481, 280}, {{481, 239}}, {{481, 239}, {481, 279}, {481, 319}}}, // I
            {{747, 337}, {{783, 433}, {700, 240}}, {{783, 433}, {783, 387}, {783, 337}, {783, 288}, {783, 240}, {745, 240}, {700, 240}}}, // J
        },
        // board 1
        {
            {{224, 384}, {{222, 462}, {222, 305}}, {{222, 462}, {222, 414}, {222, 361}, {222, 305}}}, // A
            {{425, 570}, {{409, 614}}, {{409, 614}, {437, 578}, {437, 533}}}, // B
            {{482, 566}, {{483, 613}}, {{483, 613}, {483, 569}, {483, 529}}}, // C
            {{713, 614}, {{621, 614}, {802, 614}}, {{621, 614}, {683, 614}, {741, 614}, {802, 614}}}, // D
            {{260, 537}, {{260, 613}, {260, 461}}, {{260, 613}, {260, 562}, {260, 513}, {260, 461}}}, // E
            {{361, 462}, {{296, 462}}, {{296, 462}, {350, 462}, {400, 462}}}, // F
            {{642, 462}, {{680, 462}}, {{680, 462}, {624, 462}}}, // G
            {{358, 285}, {{326, 306}, {403, 272}}, {{326, 306}, {327, 272}, {366, 272}, {403, 272}}}, // H
            {{634, 269}, {{558, 269}, {706, 269}}, {{558, 269}, {706, 269}, {706, 269}}}, // I
            {{744, 368}, {{744, 462}, {744, 268}}, {{744, 462}, {744, 394}, {744, 334}, {744, 268}}}, // J
            {{818, 363}, {{802, 462}, {780, 268}}, {{802, 462}, {850, 461}, {850, 401}, {850, 318}, {780, 268}}}, // K
        },
        // board 2
        {
            {{272, 378}, {{270, 417}, {270, 340}}, {{270, 417}, {270, 380}, {270, 340}}}, // A
            {{306, 492}, {{306, 562}, {306, 417}}, {{306, 562}, {306, 515}, {306, 468}, {306, 417}}}, // B
            {{420, 562}, {{374, 562}, {465, 562}}, {{374, 562}, {420, 562}, {465, 562}}}, // C
            {{474, 301}, {{474, 274}}, {{474, 274}, {474, 318}}}, // D
            {{770, 519}, {{770, 417}, {770, 618}}, {{770, 417}, {770, 488}, {770, 545}, {770, 618}}}, // E
            {{382, 417}, {{342, 417}}, {{342, 417}, {403, 417}}}, // F
            {{322, 248}, {{270, 232}, {363, 273}}, {{270, 232}, {317, 232}, {363, 232}, {363, 273}}}, // G
            {{618, 588}, {{618, 618}, {618, 562}}, {{618, 618}, {618, 562}}}, // H
            {{590, 288}, {{590, 249}}, {{590, 249}, {590, 314}}}, // I
            {{653, 417}, {{697, 417}}, {{697, 417}, {621, 417}}}, // J
            {{734, 332}, {{734, 417}, {734, 249}}, {{734, 417}, {734, 366}, {734, 308}, {734, 249}}}, // K
        },
    };
    return boards;
}


// The board must already have its final scale when it comes in, because addHandles measures its
// scaled width to place the handles. The background is added before the board so that it lies
// behind it.
Sprite* addBoard(Node* layer, float rx, Sprite* background, Sprite* board, Sprite* leftHandle, Sprite* rightHandle) {
    background->setPosition(512 + rx, 384);
    layer->addChild(background);
    board->setName("pcbBoard");
    board->setPosition(512 + rx, 425);
    layer->addChild(board);
    addHandles(board, leftHandle, rightHandle);
    return board;
}

void addHandles(Sprite* board, Sprite* left, Sprite* right) {
    // Both widths are scaled ones, and w is taken from the left handle for both sides, so the two
    // handles are expected to be equally wide. With W = 600 and w = 100 the handles sit at x -310
    // and 310; their inner edges then reach 40 into the board.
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
    // The content size is unscaled, like the coordinates of a child, so the emitter stays centred
    // while the spark pulses.
    const Size s = spark->getContentSize();
    sun->setPosition(s.width / 2, s.height / 2);
    spark->addChild(sun);
    // These are absolute scales: a scale the caller gave the spark is lost once the pulse runs.
    spark->runAction(RepeatForever::create(Sequence::create(EaseSineInOut::create(ScaleTo::create(0.25f, 0.85f)),
                                                            EaseSineInOut::create(ScaleTo::create(0.25f, 1.0f)))));
    // Runs beside the pulse as a separate action; one full turn takes 24 seconds.
    spark->runAction(RepeatForever::create(RotateBy::create(1.0f, 15)));
    return spark;
}

void showSpark(Sprite* spark, const Vec2& at) {
    spark->setPosition(at);
    // A visible spark has been moved by now and needs no more. Restarting the emitter on each call
    // would wipe the particles whenever the spark follows a finger.
    if (spark->isVisible())
        return;
    spark->setVisible(true);
    if (auto* sun = dynamic_cast<ParticleSystem*>(spark->getChildByName("sparks")))
        sun->resetSystem();
}

} // namespace circuitboard
