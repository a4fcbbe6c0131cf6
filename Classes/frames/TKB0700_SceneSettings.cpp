/*
 * Builds a page of labels and buttons in one language and carries out what the buttons ask. init()
 * makes the labels before the buttons, because the captions become children of the buttons, and
 * evens out the caption sizes last. Buttons that leave the page store their destination in
 * nextTarget and call playClosing(), which freezes the scene, draws the curtain and goes on to
 * afterClosing() from the curtain's callback. Feedback and music act without leaving. frozen keeps
 * a second tap from starting another way out while the first is under way.
 */
#include "Classes/frames/TKB0700_SceneSettings.h"

#include <initializer_list>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/MenuToggle.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

// Filled by position in the order of the fields of Texts, so a field added or moved there has to
// be added or moved in both tables. The message is written as adjacent literals that are joined
// without a gap, hence the space at the end of a piece.
const TKB0700_SceneSettings::Texts kIndonesian = {
    "Terima kasih telah menggunakan Lorvik Botanza",
    "Jika Anda memiliki keluhan, pertanyaan ataupun saran yang bisa membantu kami mengembangkan aplikasi "
    "ini agar lebih baik lagi, jangan ragu untuk menghubungi kami",
    "Kirim Feedback",
    "Kontrol musik untuk kenyamanan anak",
    "Sesuaikan bahasa Anda",
    "Temukan merchandise terbaik di sini",
};
const TKB0700_SceneSettings::Texts kEnglish = {
    "Thank you for playing Lorvik Botanza",
    "If you have critics, question or suggestion to help us developing this app, don't hesitate to "
    "contact us",
    "Give a Feedback",
    "Control the music to make kid comfortable",
    "Set your language",
    "Find out the best merchandise here",
};

const char* const kFont = "fonts/milkrun.ttf";

// The scene's layout: design coordinates from the design area's corner (rx and ry are added).
namespace layout {
constexpr float kMiddleX = 512, kMiddleY = 384; // the background
constexpr float kTitleX = 512, kTitleY = 683;
constexpr float kMessageX = 520, kMessageY = 572;
constexpr float kButtonRowY = 236; // music, language, merchandise, left to right
constexpr float kMusicX = 216, kLanguageX = 505, kMerchX = 807;
constexpr float kFeedbackY = 422, kFeedbackScale = 0.85f; // x: the screen's middle
constexpr float kCloseX = 61, kCloseY = 713;              // the screen's corner, not the design area's
} // namespace layout

// A label centred in its box that shrinks long texts to fit.
Label* boxLabel(const std::string& text, float size, const Size& box, const Color3B& colour, const char* name) {
    Label* l = ZeltoRes::createLabelTTF(text, kFont, size, box, 1, 1);
    if (!l) return nullptr;
    l->setOverflow(Label::Overflow::SHRINK);
    l->setTextColor(Color4B(colour.r, colour.g, colour.b, 255));
    l->setName(name);
    return l;
}

// A caption hangs below its button: the button's centre + (0, -150), in the button's space.
void hangCaption(Label* caption, MenuButton* button) {
    if (!caption || !button) return;
    const Size s = button->getContentSize();
    // Measured from the button's lower left corner, so half its size leads to its centre: a button
    // of 200 x 200 puts the caption at (100, -50). As a child it follows the button's position and
    // scale.
    caption->setPosition(s.width / 2, s.height / 2 - 150);
    button->addChild(caption);
}

// The three captions under the buttons each shrink to their box; they are then all drawn at
// the smallest of those sizes, so a short caption does not stand out larger than its neighbours.
void sameCaptionSize(std::initializer_list<Label*> captions) {
    // 0 stands for no size found yet. With captions drawn at 50, 38 and 42 all three end at 38;
    // with no labels it stays 0 and nothing is changed.
    float smallest = 0;
    for (Label* l : captions)
        if (l && (smallest == 0 || l->getRenderedFontSize() < smallest)) smallest = l->getRenderedFontSize();
    if (smallest <= 0) return;
    for (Label* l : captions) {
        if (!l) continue;
        TTFConfig c = l->getTTFConfig();
        c.fontSize = smallest;
        l->setTTFConfig(c);
    }
}

} // namespace

const TKB0700_SceneSettings::Texts& TKB0700_SceneSettings::textsFor(int language) {
    return language == LANG_IN ? kIndonesian : kEnglish;
}

Scene* TKB0700_SceneSettings::scene() { return sceneWith<TKB0700_SceneSettings>(); }

TKB0700_SceneSettings* TKB0700_SceneSettings::create() {
    return createWithPrefix<TKB0700_SceneSettings>("TKB0700_SceneSettings/");
}

bool TKB0700_SceneSettings::init() {
    if (!initScene(SceneId::Settings, true, true)) return false;
    auto& dispatcher = EventDispatcher::instance();
    dispatcher.addEventListenerWithSceneGraphPriority(
        EventListenerAcceleration::create([](Acceleration*, Event*) {}), this);

    frozen = false;
    nextTarget = 0;
    background = ZeltoRes::createSprite("TKB0700_SceneSettings/BGHome.png");
    if (background) {
        background->setPosition(GlobalVar::relativeSize.x + layout::kMiddleX,
                                GlobalVar::relativeSize.y + layout::kMiddleY);
        addChild(background);
    }
    // The texts are fixed here for the life of the scene, which is why a language change rebuilds
    // it instead of updating the labels.
    const Texts& t = textsFor(GlobalVar::getLanguage());
    buildLabels(t);
    buildButtons(t);
    buildVersion();
    sameCaptionSize({labelMusik, labelBahasa, labelMerch});

    frozen = false;
    dispatcher.setEnabled(true);
    return true;
}

void TKB0700_SceneSettings::buildLabels(const Texts& t) {
    const float rx = GlobalVar::relativeSize.x, ry = GlobalVar::relativeSize.y;
    const Color3B white(255, 255, 255), black(0, 0, 0);
    labelTitle = boxLabel(t.title, 50, Size(800, 50), white, "labelTitle");
    labelMessage = boxLabel(t.message, 50, Size(800, 120), black, "labelMessage");
    // The three captions get no position or parent here; buildButtons() hangs each under its
    // button, and a caption whose button is missing is not shown.
    labelMusik = boxLabel(t.music, 50, Size(200, 50), black, "labelMusik");
    labelBahasa = boxLabel(t.language, 50, Size(200, 50), black, "labelBahasa");
    labelMerch = boxLabel(t.merchandise, 50, Size(200, 50), black, "labelMerch");
    if (labelTitle) {
        labelTitle->setPosition(rx + layout::kTitleX, ry + layout::kTitleY);
        addChild(labelTitle);
    }
    if (labelMessage) {
        labelMessage->setPosition(rx + layout::kMessageX, ry + layout::kMessageY);
        addChild(labelMessage);
    }
}

// The row of three buttons with their captions hanging below, the feedback button in the middle
// and the close button in the corner.
void TKB0700_SceneSettings::buildButtons(const Texts& t) {
    const float rx = GlobalVar::relativeSize.x, ry = GlobalVar::relativeSize.y;
    // The menu sits at the origin, so the positions given to its buttons are those of the scene; z
    // 100 puts it above the background and the two labels added before.
    buttonMenu = Menu::create();
    buttonMenu->setPosition(0, 0);
    addChild(buttonMenu, 100);
    auto button = [this](const char* name, const std::string& file, const Vec2& at, MenuButton::Callback cb) {
        MenuButton* b = ZeltoRes::createButton(file, std::move(cb));
        if (!b)
            return b;
        b->setName(name);
        b->setPosition(at);
        buttonMenu->addChild(b);
        return b;
    };

    // The picture follows GlobalVar::language while the texts come from getLanguage().
    // ButtonBahasaCallback() changes the variable and passes it to setLanguage(), so those two
    // steps belong together.
    const bool indonesian = GlobalVar::language == LANG_IN;
    btnBahasa = button(
        "btnBahasa", indonesian ? "TKB0700_SceneSettings/ButtonID.png" : "TKB0700_SceneSettings/ButtonEN.png",
        Vec2(rx + layout::kLanguageX, ry + layout::kButtonRowY),
        [this](Node* s) { ButtonBahasaCallback(s); });
    if (btnBahasa)
        hangCaption(labelBahasa, btnBahasa);

    btnFeedback = button("btnFeedback", "TKB0700_SceneSettings/ButtonFeedback.png",
                         Vec2(GlobalVar::winSize.width / 2, ry + layout::kFeedbackY),
                         [this](Node* s) { ButtonFeedbackCallback(s); });
    if (btnFeedback) {
        btnFeedback->setScale(layout::kFeedbackScale);
        // On all three images, so the label dims with the button.
        labelFeedback = boxLabel(t.feedback, 40, Size(242, 58), Color3B(255, 255, 255), "labelFeedback");
        GlobalVar::addChildNodeToButton(labelFeedback, btnFeedback, false, 44, 0);
    }

    btnMerch = button("btnMerch", "TKB0700_SceneSettings/ButtonLorvikJunior.png",
                      Vec2(rx + layout::kMerchX, ry + layout::kButtonRowY),
                      [this](Node* s) { ButtonLorvikJuniorCallback(s); });
    if (btnMerch)
        hangCaption(labelMerch, btnMerch);

    btnClose = button("btnClose", "ButtonClose.png", Vec2(layout::kCloseX, layout::kCloseY),
                      [this](Node* s) { ButtonCloseCallback(s); });

    MenuButton* musicOn = ZeltoRes::createButton("TKB0700_SceneSettings/ButtonMusik1.png");
    MenuButton* musicOff = ZeltoRes::createButton("TKB0700_SceneSettings/ButtonMusik2.png");
    // Both pictures are needed, as the first is the switch's state 0 (music on) and the second its
    // state 1 (music off). Without either one there is no switch and btnMusik stays null, which
    // the code using it checks for.
    if (musicOn && musicOff) {
        btnMusik = MenuToggle::createWithCallback([this](Node* s) { ButtonMusikCallback(s); }, musicOn, musicOff);
        btnMusik->setName("btnMusik");
        btnMusik->setPosition(rx + layout::kMusicX, ry + layout::kButtonRowY);
        btnMusik->setSelectedIndex(ZeltoAudio::isMusicEnabled() ? 0 : 1);
        buttonMenu->addChild(btnMusik);
        hangCaption(labelMusik, btnMusik);
    }
}

// The version in the bottom right corner, half its height in from both edges.
void TKB0700_SceneSettings::buildVersion() {
    labelVersion = ZeltoRes::createLabelTTF(std::string("v").append(Application::getVersion()), kFont, 25, Size(0, 0), 1, 1);
    if (!labelVersion)
        return;
    labelVersion->setName("labelVersion");
    labelVersion->enableBold();
    labelVersion->enableOutline(Color4B(0, 0, 0, 255), 2);
    // Measured after bold and outline are set. For a label 60 wide and 30 high on a screen 1024
    // wide, x is 1024 - 30 - 15 = 979, so with its anchor in the middle it ends 15 before the
    // right edge.
    const Size s = labelVersion->getContentSize();
    labelVersion->setPosition(GlobalVar::winSize.width - s.width / 2 - s.height / 2, s.height / 2);
    addChild(labelVersion);
}

void TKB0700_SceneSettings::openInput() {
    // Lifts both blocks, the scene's own flag and the global dispatcher. Repeating it changes
    // nothing more, so the opening hooks and the curtain's callback can all come here.
    frozen = false;
    EventDispatcher::instance().setEnabled(true);
}

void TKB0700_SceneSettings::onEnter() {
    eng::Layer::onEnter();
    if (ZeltoGUI::shouldShowTransition) {
        ZeltoGUI::_callback = eng::whileAlive(this, [this] { openInput(); });
        ZeltoGUI::showTransitionOut(this);
    } else {
        ZeltoScene::onEnter();
    }
}

void TKB0700_SceneSettings::playOpening() { openInput(); }

void TKB0700_SceneSettings::afterOpening() { openInput(); }

// ---- buttons ----

void TKB0700_SceneSettings::ButtonBahasaCallback(Node*) {
    if (frozen) return;
    // LANG_IN turns into LANG_EN and any other value into LANG_IN. The analytics parameter below
    // reads the value after the switch, so going from Indonesian to English reports "en".
    GlobalVar::language = GlobalVar::language == LANG_IN ? LANG_EN : LANG_IN;
    GlobalVar::setLanguage(GlobalVar::language);
    ZeltoAnalytics::addParameter("new_language", GlobalVar::language == LANG_EN ? "en" : "id");
    ZeltoAnalytics::addParameter(AnalyticsParam::ACTION_TRIGGER, "button_language");
    ZeltoAnalytics::addParameter(AnalyticsParam::ACTION_TRIGGER, AnalyticsScreen::CURRENT_SCREEN);
    ZeltoAnalytics::addParameter(AnalyticsParam::ITEM_CATEGORY, AnalyticsCategory::CATEGORY_ACTION);
    ZeltoAnalytics::logEvent(AnalyticsEvent::SET_LANGUAGE);
    nextTarget = 1;
    playClosing();
    // Comes after playClosing(), which stops all effects and would silence it; the other buttons
    // that leave keep the same order.
    ZeltoAudio::playEffect("sfx/touch");
}

void TKB0700_SceneSettings::ButtonFeedbackCallback(Node*) {
    if (frozen) return;
    // The page stays open below the dialog, so nothing is frozen or closed here; onKeyReleased()
    // ignores the back key as long as CURR_DIALOG names a dialog.
    ZeltoGUI::showDialog(this, DLG_RATING, true, false);
    ZeltoAudio::playEffect("sfx/touch");
}

void TKB0700_SceneSettings::ButtonMusikCallback(Node*) {
    // Acts even while the scene is frozen: a parent may silence the game at any moment.
    if (ZeltoAudio::isMusicEnabled()) {
        ZeltoAnalytics::addParameter(AnalyticsParam::ACTION_TRIGGER, "button_music_off");
        ZeltoAudio::setMusicEnabled(false);
        ZeltoAudio::stopBackgroundMusic();
        // Set outright, not flipped, so the switch shows the stored setting whatever the tap
        // itself did to its index.
        if (btnMusik) btnMusik->setSelectedIndex(1);
    } else {
        ZeltoAnalytics::addParameter(AnalyticsParam::ACTION_TRIGGER, "button_music_on");
        ZeltoAudio::setMusicEnabled(true);
        ZeltoAudio::playMainTheme();
        if (btnMusik) btnMusik->setSelectedIndex(0);
    }
    ZeltoAnalytics::addParameter(AnalyticsParam::ITEM_CATEGORY, AnalyticsCategory::CATEGORY_ACTION);
    ZeltoAnalytics::logEvent("set_music_app");
    ZeltoAudio::playEffect("sfx/touch");
}

void TKB0700_SceneSettings::ButtonLorvikJuniorCallback(Node*) {
    if (frozen) return;
    nextTarget = GlobalVar::jniHasInternet() ? 3 : 1;
    playClosing();
    ZeltoAudio::playEffect("sfx/touch");
}

void TKB0700_SceneSettings::ButtonCloseCallback(Node*) {
    if (frozen) return;
    nextTarget = 0;
    playClosing();
    ZeltoAudio::playEffect("sfx/touch");
}

void TKB0700_SceneSettings::onKeyReleased(KeyCode code, Event*) {
    if (code != KeyCode::KEY_BACK) return;
    // Back counts as a tap on close, so it is ignored when the page is frozen or when a dialog or
    // message overlay is in front. Going through activate() keeps a single way out for key and
    // button.
    if (frozen || ZeltoGUI::CURR_DIALOG != DLG_NONE || ZeltoGUI::isMessageOverlayShown()) return;
    if (!buttonMenu || !buttonMenu->isEnabled() || !btnClose) return;
    btnClose->activate();
}

// ---- closing ----

void TKB0700_SceneSettings::playClosing() {
    // The music keeps playing into the next scene.
    frozen = true;
    stopAllActions();
    GlobalVar::layerCleanup(this);
    ZeltoAudio::stopAllEffects();
    SceneFlow::prepare(sceneId(), nextTarget);
    ZeltoGUI::_callback = eng::whileAlive(this, [this] { afterClosing(); });
    ZeltoGUI::showTransitionIn(this, false);
}

void TKB0700_SceneSettings::describeMembers(SceneMembers& out) const {
    ZeltoScene::describeMembers(out);
    // -1 means the music switch was not built.
    out.add("musicIndex", btnMusik ? static_cast<int>(btnMusik->getSelectedIndex()) : -1);
    out.add("language", GlobalVar::language);
}
