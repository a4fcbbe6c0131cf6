#pragma once
// The feedback form: name, e-mail and suggestion fields, a character counter, a send button that
// shows once the suggestion is longer than 4 bytes, and a close button. Sending checks the name
// and the e-mail address, sends the feedback request (FeedbackSystem), closes the dialog and
// thanks the user once the close has finished.
#include <string>

#include "Classes/dialogs/ZeltoDialog.h"
#include "engine/scene/TextField.h"

namespace eng {
class Label;
class Menu;
class MenuButton;
class NineSliceSprite;
class Sprite;
} // namespace eng

class TKB0700_DialogFeedback : public ZeltoDialog {
public:
    // The stars (1 ... 5) given in the rating dialog; sent as the rating.
    static int STAR_COUNT;
    // Characters each text field takes; the dialog manager sets it before the dialog is built.
    static int maxLength;
    // Both back to their launch values.
    static void reset();

    static TKB0700_DialogFeedback* create();
    bool init() override;

    void playOpening() override;
    void playClosing() override;

    void ButtonKirimCallback(eng::Node* sender);
    void ButtonCloseCallback(eng::Node* sender);

    // The whole text matches (\w+)(\.|_)?(\w*)@(\w+)(\.(\w+))+ (ECMAScript grammar).
    static bool is_email_valid(const std::string& text);

    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;
    void describeMembers(SceneMembers& out) const override;

    eng::Sprite* panel = nullptr;
    eng::NineSliceSprite* nameBox = nullptr;
    eng::NineSliceSprite* emailBox = nullptr;
    eng::Sprite* suggestionBox = nullptr;
    eng::Sprite* title = nullptr;
    eng::Sprite* mascotIcon = nullptr;
    eng::Label* counterLabel = nullptr;
    eng::TextField* nameField = nullptr;
    eng::TextField* emailField = nullptr;
    eng::TextField* suggestionField = nullptr;
    eng::Menu* buttonMenu = nullptr;
    eng::MenuButton* btnSend = nullptr;
    eng::MenuButton* btnClose = nullptr;

private:
    eng::TextField* makeField(const eng::Vec2& position, const eng::Size& size, const std::string& placeholder);
    void onFieldEdited(eng::TextField* field, eng::TextField::EventType type);
};
