#pragma once
// The parents' page, reached from the robot menu through the parental gate: thanks, an invitation
// to give feedback (the rating dialog), the language switch (the scene is rebuilt in the new
// language behind the curtain), the music switch (acts at once, stored) and the way to the
// merchandise store (the store web scene when the host reports a connection, else this scene
// again). Close and the back key lead back to the menu.
//
// Node names a driver can look for: "btnBahasa", "btnFeedback", "btnMerch", "btnClose",
// "btnMusik" (the five buttons), "labelTitle", "labelMessage", "labelFeedback", "labelMusik",
// "labelBahasa", "labelMerch", "labelVersion".
#include "Classes/scene/ZeltoScene.h"

namespace eng {
class Label;
class Menu;
class MenuButton;
class MenuToggle;
class Sprite;
} // namespace eng

class TKB0700_SceneSettings : public ZeltoScene {
public:
    static eng::Scene* scene();
    static TKB0700_SceneSettings* create();
    bool init() override;

    // nextTarget (ZeltoScene): 0 robot menu, 1 this scene again, 3 the store web scene.
    eng::Menu* buttonMenu = nullptr;
    eng::Sprite* background = nullptr;
    eng::MenuButton* btnFeedback = nullptr;
    eng::MenuButton* btnBahasa = nullptr;
    eng::MenuButton* btnMerch = nullptr;
    eng::MenuButton* btnClose = nullptr;
    eng::MenuToggle* btnMusik = nullptr;
    eng::Label* labelTitle = nullptr;
    eng::Label* labelMessage = nullptr;
    eng::Label* labelMusik = nullptr;
    eng::Label* labelBahasa = nullptr;
    eng::Label* labelMerch = nullptr;
    eng::Label* labelFeedback = nullptr;
    eng::Label* labelVersion = nullptr;

    void onEnter() override;
    void playOpening() override;
    void afterOpening() override;
    void playClosing() override;

    void ButtonFeedbackCallback(eng::Node* sender);
    void ButtonBahasaCallback(eng::Node* sender);
    void ButtonMusikCallback(eng::Node* sender);
    void ButtonLorvikJuniorCallback(eng::Node* sender);
    void ButtonCloseCallback(eng::Node* sender);

    bool onTouchBegan(eng::Touch*, eng::Event*) override { return true; }
    void onTouchCancelled(eng::Touch*, eng::Event*) override {}
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    // frozen, nextTarget, assetPrefix; "musicIndex" (0 on, 1 off), "language".
    void describeMembers(SceneMembers& out) const override;

    // The texts of the page in one language (Indonesian for LANG_IN, English otherwise).
    struct Texts {
        const char* title;
        const char* message;
        const char* feedback;
        const char* music;
        const char* language;
        const char* merchandise;
    };
    static const Texts& textsFor(int language);

private:
    void buildLabels(const Texts& t);
    void buildButtons(const Texts& t);
    void buildVersion();
    void openInput();
};
