// The dialog manager over a running scene: input pause on open, music rules, replacing and
// stacked dialogs, the close with its input switch-off and its one-shot continuation.
#include "Classes/app/GameApp.h"
#include "Classes/dialogs/DialogFactory.h"
#include "Classes/dialogs/ZeltoDialog.h"
#include "engine/scene/Scene.h"
#include "scenes/gui/GuiFixture.h"

namespace guitest {
namespace {

// A plain dialog; `takesTouches` false lets touches through to what lies below.
class ProbeDialog : public ZeltoDialog {
public:
    // The dialog holds one reference from new, which autorelease hands to the pool, so a dialog
    // that no parent takes up goes when the pool drains. The flag is stored before initDialog,
    // though it is read only when a touch arrives.
    static ProbeDialog* create(bool takesTouches = true) {
        auto* d = new ProbeDialog();
        d->takesTouches_ = takesTouches;
        d->initDialog("");
        d->autorelease();
        return d;
    }
    // Returning false leaves the touch unclaimed, so it travels on to the main layer's listener;
    // true ends it here.
    bool onTouchBegan(eng::Touch*, eng::Event*) override { return takesTouches_; }

private:
    bool takesTouches_ = true;
};

class DialogManager : public GuiTest {
protected:
    // The factory lambda reads touchThrough when a dialog is built, not when it is installed. A
    // test can therefore set the flag in its body, as long as that comes before showDialog.
    void SetUp() override {
        GuiTest::SetUp();
        ZeltoGUI::setDialogFactory([this](DIALOG_ID id) -> eng::Node* {
            ++built[id];
            return ProbeDialog::create(touchThrough ? false : true);
        });
    }
    // Null when no dialog is open or the open one is of another class, so check it before use. It
    // looks at _currDialog alone; a stacked dialog is held in _currDialogAdder and has to be cast
    // from there.
    ProbeDialog* current() const { return dynamic_cast<ProbeDialog*>(ZeltoGUI::_currDialog.get()); }
    std::map<int, int> built;
    bool touchThrough = false;
};

// The dialog must let touches through here. With one that claims them, zero touches would prove
// nothing about the pause, and the count of one at the end could not be reached.
TEST_F(DialogManager, OpeningPausesTheMainLayerForAQuarterSecond) {
    touchThrough = true;
    ZeltoGUI::showDialog(main, DLG_FEEDBACK, true, false);
    seconds(1.0f / 60);
    backKey();
    tap(eng::Vec2(5, 5));
    EXPECT_EQ(main->keys, 0);
    EXPECT_EQ(main->touches, 0);
    // 0.25 s is 15 frames of 1/60 s. One has passed and this adds 13, so the key below falls on
    // frame 14, the last one inside the pause; the single step after it reaches frame 15.
    seconds(0.25f - 2.0f / 60);
    backKey();
    EXPECT_EQ(main->keys, 0) << "still paused just before 0.25 s";
    seconds(1.0f / 60);
    backKey();
    tap(eng::Vec2(5, 5));
    EXPECT_EQ(main->keys, 1);
    EXPECT_EQ(main->touches, 1);
}

// Half a second is well past the 0.25 s opening pause, so it is the dialog claiming the touches,
// and not the paused layer, that keeps the count at zero.
TEST_F(DialogManager, ADialogTakesEveryTouchFromTheSceneBelow) {
    ZeltoGUI::showDialog(main, DLG_EXIT, true, false);
    seconds(0.5f);
    tap(eng::Vec2(10, 10));
    tap(eng::Vec2(800, 400));
    EXPECT_EQ(main->touches, 0);
}

// One row of the opening rules. The last three fields are a condition and two expected results:
// musicOn is the switch at the moment of opening, keepsMusic and panelMusic are what must follow
// from it and from the kind.
struct MusicCase {
    DIALOG_ID id;
    bool musicOn;
    bool keepsMusic; // music not paused, other effects not stopped
    bool panelMusic;
};

// Inherits the whole fixture, so each row gets a new scene, a new audio back end and the probe
// factory.
class DialogMusic : public DialogManager, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(DialogMusic, OpeningFollowsTheMusicRules) {
    const MusicCase c = GetParam();
    ZeltoAudio::setMusicEnabled(true);
    ZeltoAudio::playGameTheme();
    // The theme is started with the switch on and the row's value is set afterwards. In this order
    // there is a theme with a valid id to check even in the row where music is off.
    ZeltoAudio::setMusicEnabled(c.musicOn);
    const int music = ZeltoAudio::_musicId;
    const int effect = ZeltoAudio::playEffect("sfx/lose");
    ASSERT_NE(music, -1);
    ASSERT_NE(effect, -1);
    // Drops the records of the theme and the effect starting, so what is read below comes from the
    // opening alone.
    takeAudio();

    ZeltoGUI::showDialog(main, c.id, true, false);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, c.id);
    EXPECT_TRUE(wasPlayed("sfx/uix/ui_dialog_open.ogg"));
    EXPECT_EQ(wasPlayed("sfx/uix/ux_music_panel.ogg"), c.panelMusic);
    bool musicPaused = false, effectStopped = false;
    // The ids are compared because opening may pause or stop other sounds too; one record with the
    // theme's id among them is enough.
    for (auto& r : ops("pause"))
        musicPaused |= r.id == music;
    for (auto& r : ops("stop"))
        effectStopped |= r.id == effect;
    EXPECT_EQ(musicPaused, !c.keepsMusic);
    EXPECT_EQ(effectStopped, !c.keepsMusic);
    if (c.keepsMusic) {
        EXPECT_NE(ZeltoGUI::sDialog, -1) << "the opening sound is left playing";
    }
}

// The two result kinds leave the theme and the running effect alone. The others pause the theme
// and stop the effect. The DLG_EXIT row has music switched off: no panel music may start, yet the
// theme must still be paused.
INSTANTIATE_TEST_SUITE_P(Kinds, DialogMusic,
                         ::testing::Values(MusicCase{DLG_MINI_RESULT, true, true, false},
                                           MusicCase{DLG_RESULT_BINTANG, true, true, false},
                                           MusicCase{DLG_PARENTAL_GATE, true, false, true},
                                           MusicCase{DLG_FEEDBACK, true, false, true},
                                           MusicCase{DLG_EXIT, false, false, false}));

TEST_F(DialogManager, ClosingSwitchesInputOffForHalfASecondAndResumesTheMusic) {
    ZeltoAudio::playGameTheme();
    const int music = ZeltoAudio::_musicId;
    ZeltoGUI::showDialog(main, DLG_RATING, true, false);
    seconds(0.5f);
    // Forgets the opening's records, so a resume found later can only belong to the close.
    takeAudio();
    ProbeDialog* d = current();
    ASSERT_TRUE(d);
    ZeltoGUI::closeDialog(d);
    EXPECT_FALSE(eng::EventDispatcher::instance().isEnabled());
    EXPECT_TRUE(wasPlayed("sfx/uix/ui_dialog_close.ogg"));
    bool resumed = false;
    for (auto& r : ops("resume"))
        resumed |= r.id == music;
    EXPECT_TRUE(resumed);
    // The manager lets go of the dialog at once, although the node stays in the scene until its
    // 0.15 s closing animation is over.
    EXPECT_EQ(ZeltoGUI::_currDialog, nullptr);
    // Half a second is 30 frames: after 29 the dispatcher must still be off, and the next one
    // switches it on. The back key then shows that events really reach the main layer again.
    seconds(0.5f - 1.0f / 60);
    EXPECT_FALSE(eng::EventDispatcher::instance().isEnabled());
    seconds(1.0f / 60);
    EXPECT_TRUE(eng::EventDispatcher::instance().isEnabled());
    backKey();
    EXPECT_EQ(main->keys, 1);
}

TEST_F(DialogManager, TheContinuationRunsOnceAfterTheCloseWithTheDialogKindUpdated) {
    ZeltoGUI::showDialog(main, DLG_FEEDBACK, true, false);
    seconds(0.3f);
    int runs = 0;
    DIALOG_ID seen = DLG_FEEDBACK;
    ZeltoGUI::_callback = [&] {
        ++runs;
        seen = ZeltoGUI::CURR_DIALOG;
    };
    // This reference keeps the node alive after the manager and the scene have dropped it, so that
    // getParent can still be asked once the close is over.
    eng::RefPtr<eng::Node> dialog(ZeltoGUI::_currDialog);
    ZeltoGUI::closeDialog(dialog.get());
    // The close lasts 0.15 s, which is 9 frames. After 8 nothing has changed: the id is still the
    // old one, the node still has its parent and the continuation has not run.
    seconds(0.15f - 1.0f / 60);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_FEEDBACK);
    EXPECT_TRUE(dialog->getParent());
    seconds(1.0f / 60);
    EXPECT_EQ(runs, 1);
    // The id is updated before the continuation is called, so a continuation that opens another
    // dialog starts from a clean state.
    EXPECT_EQ(seen, DLG_NONE);
    EXPECT_FALSE(dialog->getParent());
    // The stored function is emptied as well; otherwise the next dialog's close would call it a
    // second time.
    EXPECT_FALSE(ZeltoGUI::_callback);

    // Neither time nor the next dialog's close runs it again.
    seconds(1.0f);
    ZeltoGUI::showDialog(main, DLG_RATING, true, false);
    seconds(0.3f);
    ZeltoGUI::closeDialog(ZeltoGUI::_currDialog);
    seconds(0.5f);
    EXPECT_EQ(runs, 1);
}

TEST_F(DialogManager, ClosingFadesTheContentThreeLevelsDeep) {
    ZeltoGUI::showDialog(main, DLG_RATING, true, false);
    eng::Node* d = ZeltoGUI::_currDialog;
    eng::Node* child = eng::Node::create();
    eng::Node* grand = eng::Node::create();
    eng::Node* great = eng::Node::create();
    eng::Node* fourth = eng::Node::create();
    d->addChild(child);
    child->addChild(grand);
    grand->addChild(great);
    great->addChild(fourth);
    seconds(0.3f);
    ZeltoGUI::closeDialog(d);
    // Eight frames into a 0.14 s fade (the dialog goes at 0.15 s): 95 % of the way.
    seconds(8.0f / 60);
    // 8 frames are 0.133 s, and 0.133 / 0.14 is about 0.95. An opacity falling from 255 to 0 is
    // then near 12, inside the range of 5 to 20, and a scale growing from 1.0 to 1.2 is near 1.19.
    for (eng::Node* n : {child, grand, great}) {
        EXPECT_GT(n->getOpacity(), 5);
        EXPECT_LT(n->getOpacity(), 20);
    }
    EXPECT_NEAR(child->getScale(), 1.19f, 0.005f);
    EXPECT_FLOAT_EQ(grand->getScale(), 1.0f) << "only the first level grows";
    EXPECT_EQ(fourth->getOpacity(), 255) << "the fourth level fades with its parent only";
    // The fourth level keeps its own opacity of 255, so it can only disappear together with its
    // parent if the parent passes its opacity down.
    EXPECT_TRUE(great->isCascadeOpacityEnabled());
}

TEST_F(DialogManager, TheFirstDialogFadesInAndAReplacementShowsAtOnce) {
    ZeltoGUI::showDialog(main, DLG_INFO_AWAL, true, false);
    eng::RefPtr<eng::Node> first(ZeltoGUI::_currDialog);
    // The manager does not add the dialog to the main layer directly but wraps it in a holder
    // node. The holder carries the opening fade and scale, while the dialog keeps its own values.
    eng::Node* holder = first->getParent();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->getParent(), main);
    EXPECT_EQ(holder->getLocalZOrder(), 200);
    EXPECT_EQ(first->getLocalZOrder(), 200);
    EXPECT_EQ(holder->getOpacity(), 0);
    EXPECT_FLOAT_EQ(holder->getScale(), 1.2f);
    // The backdrop is the dialog's first child at order -1, below the rest of its content. It
    // fades on its own, from 0 to 155, so the scene behind stays partly visible.
    eng::Node* backdrop = first->getChildren().front();
    EXPECT_EQ(backdrop->getLocalZOrder(), -1);
    EXPECT_EQ(backdrop->getOpacity(), 0);
    seconds(0.16f);
    EXPECT_EQ(holder->getOpacity(), 255);
    EXPECT_FLOAT_EQ(holder->getScale(), 1.0f);
    EXPECT_EQ(backdrop->getOpacity(), 155);

    // With the last argument false the open dialog is replaced. The new holder is opaque and its
    // backdrop is at 155 from the start, so the scene does not flash through between the two; only
    // the scale still runs from 1.2 to 1.0.
    ZeltoGUI::showDialog(main, DLG_RATING, true, false);
    EXPECT_FALSE(first->getParent()) << "the old dialog goes at once";
    EXPECT_FALSE(first->isRunning());
    eng::Node* second = ZeltoGUI::_currDialog;
    ASSERT_TRUE(second && second != first.get());
    eng::Node* holder2 = second->getParent();
    EXPECT_EQ(holder2->getParent(), main);
    EXPECT_EQ(holder2->getOpacity(), 255) << "no fade for a replacement";
    EXPECT_FLOAT_EQ(holder2->getScale(), 1.2f);
    EXPECT_EQ(second->getChildren().front()->getOpacity(), 155);
    seconds(0.16f);
    EXPECT_FLOAT_EQ(holder2->getScale(), 1.0f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_RATING);
    // A replaced dialog is not something to go back to, so it leaves no trace in PREV_DIALOG. Only
    // stacking sets that.
    EXPECT_EQ(ZeltoGUI::PREV_DIALOG, DLG_NONE);
}

TEST_F(DialogManager, AStackedDialogReturnsToTheOneBelow) {
    ZeltoGUI::showDialog(main, DLG_RATING, true, false);
    eng::Node* below = ZeltoGUI::_currDialog;
    seconds(0.3f);
    // The last argument true stacks: _currDialog goes on pointing at the lower dialog, the new one
    // goes to _currDialogAdder, and the two ids move up by one.
    ZeltoGUI::showDialog(main, DLG_FEEDBACK, true, true);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_FEEDBACK);
    EXPECT_EQ(ZeltoGUI::PREV_DIALOG, DLG_RATING);
    EXPECT_EQ(ZeltoGUI::_currDialog, below);
    eng::Node* above = ZeltoGUI::_currDialogAdder;
    ASSERT_TRUE(above);
    EXPECT_EQ(above->getParent()->getOpacity(), 0) << "a stacked dialog fades in";
    seconds(0.3f);

    ZeltoGUI::closeDialog(above);
    EXPECT_EQ(ZeltoGUI::_currDialogAdder, nullptr);
    EXPECT_EQ(ZeltoGUI::_currDialog, below);
    // 0.2 s covers the 0.15 s close. Only at its end does the lower dialog's id return to
    // CURR_DIALOG and PREV_DIALOG become empty.
    seconds(0.2f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_RATING);
    EXPECT_EQ(ZeltoGUI::PREV_DIALOG, DLG_NONE);
    EXPECT_TRUE(below->isRunning());
}

// Opening over a stack differs from a plain replacement: the stacked dialog is taken out first,
// and the new one then fades in from 0 where a replacement would start at 255.
TEST_F(DialogManager, OpeningOverAStackedDialogRemovesItFirst) {
    ZeltoGUI::showDialog(main, DLG_RATING, true, false);
    seconds(0.3f);
    ZeltoGUI::showDialog(main, DLG_FEEDBACK, true, true);
    eng::RefPtr<eng::Node> stacked(ZeltoGUI::_currDialogAdder);
    seconds(0.3f);
    ZeltoGUI::showDialog(main, DLG_EXIT, true, false);
    EXPECT_FALSE(stacked->getParent());
    EXPECT_EQ(ZeltoGUI::_currDialogAdder, nullptr);
    ASSERT_TRUE(ZeltoGUI::_currDialog);
    EXPECT_EQ(ZeltoGUI::_currDialog->getParent()->getOpacity(), 0) << "shown with the fade";
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_EXIT);
}

// Each dialog brings a holder of its own, so a close that removed the dialog but not its holder
// would show as one extra child of the main layer per round.
TEST_F(DialogManager, ClosedDialogsLeaveNoHoldersBehind) {
    const size_t before = main->getChildrenCount();
    for (DIALOG_ID id : {DLG_RATING, DLG_FEEDBACK}) {
        ZeltoGUI::showDialog(main, id, true, false);
        seconds(0.3f);
        ZeltoGUI::closeDialog(ZeltoGUI::_currDialog);
        // Long enough for both the close and the half second without input, so the second round
        // starts from rest.
        seconds(0.6f);
    }
    EXPECT_EQ(main->getChildrenCount(), before);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
}

TEST_F(DialogManager, ADialogThatAsksToCloseTwiceClosesOnce) {
    ZeltoGUI::showDialog(main, DLG_RATING, true, false);
    ProbeDialog* below = current();
    seconds(0.3f);
    ZeltoGUI::showDialog(main, DLG_FEEDBACK, true, true);
    auto* above = dynamic_cast<ProbeDialog*>(ZeltoGUI::_currDialogAdder.get());
    ASSERT_TRUE(above);
    seconds(0.3f);
    takeAudio();
    above->playClosing();
    // The second request has to be dropped by the dialog itself. If it reached the manager, the
    // close sound would play twice and the lower dialog could be forgotten along with the upper
    // one.
    above->playClosing(); // a late tap or key during the fade
    EXPECT_TRUE(above->isClosing());
    int closes = 0;
    for (auto& p : played())
        closes += p == "sfx/uix/ui_dialog_close.ogg";
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ZeltoGUI::_currDialog, below) << "the dialog below is still known";
    seconds(0.2f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_RATING);
}

TEST_F(DialogManager, ResetStateForgetsWithoutRunningTheContinuation) {
    ZeltoGUI::showDialog(main, DLG_RATING, true, false);
    ZeltoGUI::showDialog(main, DLG_FEEDBACK, true, true);
    int runs = 0;
    ZeltoGUI::_callback = [&] { ++runs; };
    // The pointers and the continuation are cleared in one call, but the ids step back one level
    // per call: FEEDBACK over RATING becomes RATING over none, and only the second call gives
    // DLG_NONE.
    ZeltoGUI::resetState();
    EXPECT_EQ(ZeltoGUI::_currDialog, nullptr);
    EXPECT_EQ(ZeltoGUI::_currDialogAdder, nullptr);
    EXPECT_FALSE(ZeltoGUI::_callback);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_RATING);
    EXPECT_EQ(ZeltoGUI::PREV_DIALOG, DLG_NONE);
    ZeltoGUI::resetState();
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    // Time passes so that a continuation still waiting on a timer would show up in the count.
    seconds(1.0f);
    EXPECT_EQ(runs, 0);
}

TEST_F(DialogManager, AKindWithoutADialogChangesNothing) {
    // Takes the place of the probe factory, which would build a dialog for this id too and so hide
    // the case.
    GameApp::installRoutes(); // the game's own factory
    ZeltoGUI::showDialog(main, static_cast<DIALOG_ID>(5), true, false);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    EXPECT_EQ(ZeltoGUI::_currDialog, nullptr);
    EXPECT_TRUE(logged("no dialog of kind 5"));
    seconds(0.3f);
    EXPECT_EQ(main->getChildrenCount(), 0u);
}

// Needs no scene, hence TEST without the fixture. The second list holds the gaps between the known
// ids, with 5 from the test above, and a negative one.
TEST(DialogFactoryTable, BuildsTheGameDialogKindsOnly) {
    for (DIALOG_ID id : {DLG_FEEDBACK, DLG_RATING, DLG_EXIT, DLG_EXIT_ADS, DLG_INFO_AWAL, DLG_PARENTAL_GATE,
                         DLG_RESULT_BINTANG, DLG_MINI_RESULT})
        EXPECT_TRUE(hasDialogClass(id)) << id;
    for (int id : {0, 3, 4, 5, 6, 10, 11, 13, 16, -1})
        EXPECT_FALSE(hasDialogClass(static_cast<DIALOG_ID>(id))) << id;
}

} // namespace
} // namespace guitest

namespace guitest {
namespace {

TEST_F(DialogManager, ADialogLeavingWithItsSceneIsForgotten) {
    // A dialog is open when its scene is replaced (a key that leaves the scene under it): the
    // next scene starts with no dialog and can open one of its own.
    ZeltoGUI::showDialog(main, DLG_MINI_RESULT, true, false);
    seconds(0.5f);
    ASSERT_EQ(ZeltoGUI::CURR_DIALOG, DLG_MINI_RESULT);
    eng::Scene* next = eng::Scene::create();
    auto* layer = ProbeLayer::create();
    layer->setTag(1);
    next->addChild(layer);
    eng::Director::getInstance()->replaceScene(next);
    // The layer belongs to the scene being replaced and dies with it, so the pointer is cleared
    // before the frames that carry out the change.
    main = nullptr;
    seconds(2.0f / 60);
    // Nobody called closeDialog here; leaving with the scene alone must clear the id and the
    // pointer.
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    EXPECT_EQ(ZeltoGUI::_currDialog, nullptr);
    ZeltoGUI::showDialog(layer, DLG_EXIT, true, false);
    seconds(0.5f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_EXIT);
    EXPECT_NE(ZeltoGUI::_currDialog, nullptr);
}

TEST_F(DialogManager, TheIdGoesBackWhenTheSceneIsReplacedDuringTheClose) {
    // The scene goes (a jump, a key that leaves) while a dialog is in its 0.15 s close: the id
    // returns all the same, to the dialog below a stacked one or to none.
    struct Case {
        const char* name;
        bool stacked;  // the closing dialog sits over another one
        // Counted from closeDialog. The close takes 9 frames, so 8 is the last moment at which the
        // scene can go before the close would have ended by itself.
        int framesBeforeReplace;
        // DLG_NONE for the stacked row too, because the dialog below belongs to the same scene and
        // leaves with it.
        DIALOG_ID expected;
    };
    const Case cases[] = {
        {"replaced in the frame of the close", false, 0, DLG_NONE},
        {"replaced two frames into the close", false, 2, DLG_NONE},
        {"replaced just before its end", false, 8, DLG_NONE},
        {"stacked dialog closing, replaced", true, 2, DLG_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZeltoGUI::showDialog(main, DLG_FEEDBACK, true, false);
        if (c.stacked) ZeltoGUI::showDialog(main, DLG_PARENTAL_GATE, true, true);
        seconds(0.5f);
        eng::Node* closing = c.stacked ? ZeltoGUI::_currDialogAdder.get() : ZeltoGUI::_currDialog.get();
        ASSERT_NE(closing, nullptr);
        ZeltoGUI::closeDialog(closing);
        // The id must still be set at this point; if the close cleared it at once, the rest of the
        // row would test nothing.
        ASSERT_NE(ZeltoGUI::CURR_DIALOG, DLG_NONE);
        seconds(c.framesBeforeReplace / 60.0f);
        eng::Scene* next = eng::Scene::create();
        auto* layer = ProbeLayer::create();
        layer->setTag(1);
        next->addChild(layer);
        eng::Director::getInstance()->replaceScene(next);
        // The next row opens its dialog on main, so it has to be the layer of the scene that is
        // now running.
        main = layer;
        seconds(0.5f);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, c.expected);
        EXPECT_EQ(ZeltoGUI::PREV_DIALOG, DLG_NONE);
        // The new scene's dialogs open and close as usual.
        ZeltoGUI::showDialog(layer, DLG_EXIT, true, false);
        seconds(0.5f);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_EXIT);
        ZeltoGUI::closeDialog(ZeltoGUI::_currDialog.get());
        seconds(0.6f);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
        ZeltoGUI::_callback = nullptr;
    }
}

TEST_F(DialogManager, ADialogOpenedByTheNewSceneKeepsItsId) {
    // The old scene's dialog, closing, dies after the new scene opened its own: the new id stays.
    ZeltoGUI::showDialog(main, DLG_FEEDBACK, true, false);
    seconds(0.5f);
    eng::Node* closing = ZeltoGUI::_currDialog.get();
    closing->retain();  // outlives its scene for a moment, as an autoreleased node does
    ZeltoGUI::closeDialog(closing);
    eng::Scene* next = eng::Scene::create();
    auto* layer = ProbeLayer::create();
    layer->setTag(1);
    next->addChild(layer);
    eng::Director::getInstance()->replaceScene(next);
    main = layer;
    // Opened without a frame in between and before the extra reference is released. When the old
    // dialog is destroyed, CURR_DIALOG is already DLG_EXIT, and its cleanup must leave an id alone
    // that is no longer its own.
    ZeltoGUI::showDialog(layer, DLG_EXIT, true, false);
    closing->release();
    seconds(0.5f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_EXIT);
}

} // namespace
} // namespace guitest
