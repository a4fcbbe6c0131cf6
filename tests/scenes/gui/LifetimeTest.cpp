// Continuations and dialog handles that outlive their node: a dialog closed twice, a scene
// replaced while its continuation waits in the dialog manager's slot, and the dialog handles
// of a replaced scene. Run under the sanitizers, a use of a freed node fails these.
#include "Classes/dialogs/ZeltoDialog.h"
#include "engine/scene/Scene.h"
#include "scenes/gui/GuiFixture.h"

namespace guitest {
namespace {

class PlainDialog : public ZeltoDialog {
public:
    static PlainDialog* create() {
        auto* d = new PlainDialog();
        d->initDialog("");
        d->autorelease();
        return d;
    }
};

// A layer that counts how often a continuation it stored has run.
class Owner : public eng::Layer {
public:
    static Owner* create() {
        auto* l = new Owner();
        l->init();
        l->autorelease();
        return l;
    }
    static int runs;
    void storeContinuation() {
        ZeltoGUI::_callback = eng::whileAlive(this, [this] {
            ++runs;
            setName("ran"); // touches the owner: freed memory if the owner were gone
        });
    }
};
int Owner::runs = 0;

class Lifetime : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        Owner::runs = 0;
        ZeltoGUI::setDialogFactory([](DIALOG_ID) -> eng::Node* { return PlainDialog::create(); });
    }
    // Replaces the running scene by a fresh one with a probe layer (tag 1).
    void replaceScene() {
        auto* next = eng::Scene::create();
        auto* layer = ProbeLayer::create();
        layer->setTag(1);
        next->addChild(layer);
        eng::Director::getInstance()->replaceScene(next);
        seconds(2.0f / 60);
        eng::AutoreleasePool::instance().drain();
    }
};

TEST_F(Lifetime, ADialogClosedTwiceClosesOnceAndRunsTheContinuationOnce) {
    ZeltoGUI::showDialog(main, DLG_RATING, true, false);
    seconds(0.3f);
    eng::Node* dialog = ZeltoGUI::_currDialog;
    ASSERT_NE(dialog, nullptr);
    int runs = 0;
    ZeltoGUI::_callback = [&runs] { ++runs; };
    ZeltoGUI::closeDialog(dialog);
    ZeltoGUI::closeDialog(dialog); // a double tap, or a button and the back key
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_RATING) << "still closing";
    seconds(1.0f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    EXPECT_EQ(ZeltoGUI::_currDialog, nullptr);
    // The second close must not have taken the next dialog's slot either.
    ZeltoGUI::showDialog(main, DLG_RATING, true, false);
    seconds(0.3f);
    EXPECT_NE(ZeltoGUI::_currDialog, nullptr);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_RATING);
}

TEST_F(Lifetime, ASecondCloseOfTheLowerOfTwoStackedDialogsLeavesTheUpperOneOpen) {
    ZeltoGUI::showDialog(main, DLG_FEEDBACK, true, false);
    seconds(0.3f);
    eng::Node* below = ZeltoGUI::_currDialog;
    ZeltoGUI::closeDialog(below);
    ZeltoGUI::showDialog(main, DLG_RATING, true, true);
    eng::Node* above = ZeltoGUI::_currDialogAdder;
    ASSERT_NE(above, nullptr);
    ZeltoGUI::closeDialog(below); // already closing: nothing happens
    EXPECT_EQ(ZeltoGUI::_currDialogAdder, above);
    seconds(1.0f);
    EXPECT_EQ(ZeltoGUI::_currDialogAdder, above);
}

TEST_F(Lifetime, ReplacingASceneWithAPendingContinuationIsSafeAndTheContinuationDoesNothing) {
    // The scene's own layer stores its continuation (as a scene does before a dialog or the
    // curtain) and the scene is replaced before anything takes it.
    Owner* owner = Owner::create();
    main->addChild(owner);
    owner->storeContinuation();
    replaceScene();
    ASSERT_TRUE(ZeltoGUI::_callback) << "the continuation is still in its slot";
    // The next curtain transition takes it and runs it: it must find its owner gone.
    ZeltoGUI::showTransitionIn(eng::Director::getInstance()->getMainLayer(), false);
    seconds(1.0f);
    EXPECT_EQ(Owner::runs, 0);

    // With the owner alive the same continuation runs once.
    Owner* alive = Owner::create();
    eng::Director::getInstance()->getMainLayer()->addChild(alive);
    alive->storeContinuation();
    ZeltoGUI::showTransitionIn(eng::Director::getInstance()->getMainLayer(), false);
    seconds(1.0f);
    EXPECT_EQ(Owner::runs, 1);
}

TEST_F(Lifetime, TheDialogHandlesEmptyWhenTheirSceneIsReplaced) {
    ZeltoGUI::showDialog(main, DLG_FEEDBACK, true, false);
    ZeltoGUI::showDialog(main, DLG_RATING, true, true);
    seconds(0.3f);
    ASSERT_NE(ZeltoGUI::_currDialog, nullptr);
    ASSERT_NE(ZeltoGUI::_currDialogAdder, nullptr);
    replaceScene();
    EXPECT_EQ(ZeltoGUI::_currDialog, nullptr);
    EXPECT_EQ(ZeltoGUI::_currDialogAdder, nullptr);
    // The next dialog opens over the new scene without touching the old ones.
    ZeltoGUI::showDialog(eng::Director::getInstance()->getMainLayer(), DLG_RATING, true, false);
    seconds(0.3f);
    EXPECT_NE(ZeltoGUI::_currDialog, nullptr);
}

} // namespace
} // namespace guitest
