/*
 * Lets the player type a name, an e-mail address and a suggestion, checks them and hands them to
 * FeedbackSystem with the star rating. init creates the boxes before the fields, because the
 * fields take their size from them. Edits pass through onFieldEdited, which updates the one
 * counter and shows the send button once the suggestion is long enough. ButtonKirimCallback then
 * checks name and address, sends, leaves a thank-you callback with ZeltoGUI and closes. STAR_COUNT
 * is class-wide and has to be set before sending, as the form itself offers no way to choose it.
 */
#include "Classes/dialogs/TKB0700_DialogFeedback.h"

#include <regex>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/base/Create.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"

using namespace eng;

int TKB0700_DialogFeedback::STAR_COUNT = 0;
int TKB0700_DialogFeedback::maxLength = 999;

// Both values outlive a dialog, so a rating left from an earlier form stays in force until it is
// set again or this runs.
void TKB0700_DialogFeedback::reset() {
    STAR_COUNT = 0;
    maxLength = 999;
}

namespace {

const char* kFont = "fonts/milkrun.ttf";

struct FormTexts {
    const char* namePlaceholder;
    const char* emailPlaceholder;
    const char* suggestionPlaceholder;
    const char* nameEmpty;
    const char* emailEmpty;
    const char* emailWrong;
    const char* thanks;
};

const FormTexts kIndonesian = {
    "Silahkan isikan nama anda",
    "Silahkan isikan email anda",
    "Silahkan isikan saran anda",
    "Nama harus diisi.\nMohon lengkapi terlebih dulu.",
    "Email harus diisi.\nMohon lengkapi terlebih dulu.",
    "Email anda salah.\nMohon periksa kembali.",
    "Terima kasih",
};

const FormTexts kEnglish = {
    "Please fill in your name",
    "Please fill in your email",
    "Please fill in your suggestions",
    "Name field cannot be empty.\nPlease fill in correctly",
    "Email field cannot be empty.\nPlease fill in correctly",
    "Your email is incorrect.\nPlease check again.",
    "Thank You",
};

// Language 0 gives the Indonesian texts and any other value the English ones; init applies the
// same test.
const FormTexts& texts() { return GlobalVar::language != 0 ? kEnglish : kIndonesian; }

} // namespace

TKB0700_DialogFeedback* TKB0700_DialogFeedback::create() {
    return eng::createAndInit<TKB0700_DialogFeedback>();
}

bool TKB0700_DialogFeedback::is_email_valid(const std::string& text) {
    // Compiled once, on the first call, and matched against the whole text. Before the @ come word
    // characters with at most one dot among them; after it come at least two word parts joined by
    // dots, so a host part without a dot fails.
    static const std::regex pattern(R"((\w+)(\.|_)?(\w*)@(\w+)(\.(\w+))+)", std::regex::ECMAScript);
    return std::regex_match(text, pattern);
}

TextField* TKB0700_DialogFeedback::makeField(const Vec2& position, const Size& size, const std::string& placeholder) {
    TextField* f = TextField::create("", kFont, 30);
    f->setTextColor(Color4B(0, 0, 0, 255));
    f->setPlaceHolderColor(Color3B::gray());
    f->ignoreContentAdaptWithSize(false);
    f->setTextAreaSize(size);
    f->setLineBreakWithoutSpace(true);
    f->setTextHorizontalAlignment(TextHAlignment::LEFT);
    f->setTextVerticalAlignment(TextVAlignment::TOP);
    f->setMaxLengthEnabled(true);
    // The limit is handed to the field here, so a later change of maxLength alters the counter
    // text but not the fields already built.
    f->setMaxLength(maxLength);
    f->setPosition(position);
    f->setPlaceHolder(placeholder);
    f->addEventListener([this](TextField* field, TextField::EventType type) { onFieldEdited(field, type); });
    addChild(f);
    return f;
}

bool TKB0700_DialogFeedback::init() {
    if (!initDialog("dialog_feedback_inside_app", false)) return false;
    frozen = false;
    GlobalVar::getLanguage();
    const bool english = GlobalVar::language != 0;
    const float rx = GlobalVar::relativeSize.x;

    panel = ZeltoRes::createSprite("PanelDialog.png");
    if (panel) {
        panel->setPosition(512 + rx, 383);
        panel->setScale(1.0f, 1.3f);
        addChild(panel);
    }

    const std::string boxImage = ZeltoRes::resolvePath("TKB0700_DialogFeedback/PanelFeedback.png", false);
    auto makeBox = [&](float x) {
        NineSliceSprite* box = NineSliceSprite::create(boxImage);
        // A null name box later leads to an empty size for both small fields.
        if (!box) return box;
        box->setPosition(x + rx, 488);
        box->setScale(0.5f, 1.0f);
        // The x scale of 0.5 applies on top of this content size: for a picture 410 wide the
        // content becomes 400, and the box shows 200 wide and 50 high.
        box->setContentSize(Size(box->getContentSize().width - 10, 50));
        addChild(box);
        return box;
    };
    nameBox = makeBox(324);
    emailBox = makeBox(700);
    suggestionBox = addPicture("TKB0700_DialogFeedback/PanelFeedback.png", Vec2(512 + rx, 296));
    title = addPicture(english ? "TKB0700_DialogFeedback/EN_TextTitleFeedback.png"
                               : "TKB0700_DialogFeedback/TextTitleFeedback.png",
                       Vec2(512 + rx, 596));
    mascotIcon = addPicture("TKB0700_DialogFeedback/IconDizaFeedback.png", Vec2(285 + rx, 597));

    counterLabel = ZeltoRes::createLabelTTF("0/" + std::to_string(maxLength), kFont, 20, Size(100, 30),
                                            static_cast<int>(TextHAlignment::RIGHT),
                                            static_cast<int>(TextVAlignment::CENTER));
    counterLabel->setPosition(823 + rx, 238);
    addChild(counterLabel);

    // The name field takes the name box's size for both small fields, as the two boxes match.
    Size smallField = nameBox ? Size(nameBox->getBoundingBox().size.width - 10,
                                     nameBox->getBoundingBox().size.height - 10)
                              : Size();
    // As with the small fields, the bounding box is used because it has the scale applied, so the
    // 10 comes off the visible size: a box of 200 by 50 gives a field of 190 by 40.
    Size bigField = suggestionBox ? Size(suggestionBox->getBoundingBox().size.width - 10,
                                         suggestionBox->getBoundingBox().size.height - 10)
                                  : Size();
    const FormTexts& t = english ? kEnglish : kIndonesian;
    nameField = makeField(Vec2(324 + rx, 488), smallField, t.namePlaceholder);
    emailField = makeField(Vec2(700 + rx, 488), smallField, t.emailPlaceholder);
    suggestionField = makeField(Vec2(512 + rx, 296), bigField, t.suggestionPlaceholder);

    buttonMenu = addButtonMenu();
    btnSend = addButton(buttonMenu,
                        english ? "TKB0700_DialogFeedback/EN_ButtonKirim.png" : "TKB0700_DialogFeedback/ButtonKirim.png",
                        Vec2(511 + rx, 123), [this](Node* s) { ButtonKirimCallback(s); });
    // Hidden and disabled until onFieldEdited sees a long enough suggestion. ButtonKirimCallback
    // relies on this and does not check the suggestion itself.
    if (btnSend) {
        btnSend->setVisible(false);
        btnSend->setEnabled(false);
    }
    btnClose = addButton(buttonMenu, "ButtonClose.png", Vec2(897 + rx, 659), [this](Node* s) { ButtonCloseCallback(s); });

    playOpening();
    return true;
}

void TKB0700_DialogFeedback::playOpening() {
    // Nothing moves here; frozen makes the send and close buttons and the back key ignore input
    // during the 0.25 s before afterOpening is called.
    frozen = true;
    runAction(Sequence::create(DelayTime::create(0.25f), CallFunc::create([this] { afterOpening(); })));
}

void TKB0700_DialogFeedback::onFieldEdited(TextField* field, TextField::EventType type) {
    if (type != TextField::EventType::INSERT_TEXT && type != TextField::EventType::DELETE_BACKWARD) return;
    // The counter shows whichever of the three fields was edited last.
    counterLabel->setString(std::to_string(field->getStringLength()) + "/" + std::to_string(maxLength));
    if (field == suggestionField && btnSend) {
        // Bytes, not characters: two 3-byte letters are already enough.
        bool longEnough = suggestionField->getString().size() > 4;
        // Set on each edit of the suggestion, so deleting can take the button away again: 5 bytes
        // show it, 4 hide it.
        btnSend->setEnabled(longEnough);
        btnSend->setVisible(longEnough);
    }
}

void TKB0700_DialogFeedback::ButtonKirimCallback(Node* sender) {
    if (frozen) return;
    const FormTexts& t = texts();
    const std::string& name = nameField->getString();
    const std::string& email = emailField->getString();
    if (name.empty()) return ZeltoGUI::showMessageOverlay("", t.nameEmpty, 2.0f);
    // Up to 3 bytes count as not filled in: "abc" gets the empty-field message, while "abcd" goes
    // on to the pattern and gets the wrong-address one.
    if (email.size() <= 3) return ZeltoGUI::showMessageOverlay("", t.emailEmpty, 2.0f);
    if (!is_email_valid(email)) return ZeltoGUI::showMessageOverlay("", t.emailWrong, 2.0f);

    logPlayerAction("v4_send_feedback_inside_app");

    FeedbackSystem::sendFeedback(
        FeedbackSystem::collectRequest(STAR_COUNT, name, email, suggestionField->getString()));

    std::string thanks = t.thanks;
    // Stored before closing and holding its own copy of the text, so the callback needs nothing
    // from this dialog when it runs.
    ZeltoGUI::_callback = [thanks] { ZeltoGUI::showMessageOverlay("", thanks, 2.0f); };
    closeAndClean();
    playEffect("sfx/touch");
}

void TKB0700_DialogFeedback::ButtonCloseCallback(Node* sender) {
    if (frozen) return;
    if (suggestionField->getDetachWithIME()) suggestionField->setDetachWithIME(false);
    closeAndClean();
    playEffect("sfx/touch");
}

void TKB0700_DialogFeedback::playClosing() { closeAndClean(); }

void TKB0700_DialogFeedback::onKeyReleased(KeyCode code, Event* event) {
    // Activating the button gives the back key the same path as a tap, including the handling of
    // the suggestion field and the sound. Without a close button the key does nothing.
    if (code == KeyCode::KEY_BACK && !frozen && btnClose) btnClose->activate();
}

void TKB0700_DialogFeedback::describeMembers(SceneMembers& out) const {
    ZeltoDialog::describeMembers(out);
    out.add("STAR_COUNT", STAR_COUNT);
    out.add("maxLength", maxLength);
    out.add("counter", counterLabel ? counterLabel->getString() : std::string());
    out.add("sendShown", btnSend && btnSend->isVisible());
    out.add("sendEnabled", btnSend && btnSend->isEnabled());
    // Only lengths: the texts the user typed are not shown in diagnostics.
    out.add("nameLength", nameField ? static_cast<int>(nameField->getStringLength()) : 0);
    out.add("emailLength", emailField ? static_cast<int>(emailField->getStringLength()) : 0);
    out.add("suggestionLength", suggestionField ? static_cast<int>(suggestionField->getStringLength()) : 0);
}
