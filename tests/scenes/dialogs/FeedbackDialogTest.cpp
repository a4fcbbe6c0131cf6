/*
 * Exercises the feedback form from typing to sending: when Send appears, what the counter shows,
 * which field is refused first, and what goes out. Some tests insert text straight into the
 * fields, while one sends SDL events to cover the path from keyboard to focused field. A valid
 * form makes one request, closes, and shows its thanks only once the close has ended. Other tests
 * make sure that closing sends nothing, that the opening freeze blocks input, and that typed text
 * stays out of the log.
 */
#include "DialogFixture.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/scene/Label.h"

using namespace dialogtest;

namespace {

class FeedbackFormTest : public DialogTest {
protected:
    // Returns a form that accepts input and has no old sounds, events or host calls waiting. The
    // 0.3 s cover the 0.25 s opening freeze.
    TKB0700_DialogFeedback* openForm() {
        auto* d = open<TKB0700_DialogFeedback>(DLG_FEEDBACK);
        EXPECT_NE(d, nullptr);
        seconds(0.3f);  // past the opening
        records();
        events();
        zelto::host::HostCallLog::clear();
        return d;
    }
    // Puts text into a field without focusing it, so neither a tap nor a keyboard is involved.
    static void type(eng::TextField* f, const std::string& text) { f->insertText(text); }
};

} // namespace

// The limit counts bytes, not letters: two 2-byte letters make 4 bytes and keep Send hidden, while
// two 3-byte letters make 6 and show it.
TEST_F(FeedbackFormTest, SendButtonAppearsPastFourBytesOfSuggestion) {
    struct Case {
        const char* name;
        std::string text;
        bool shown;
    };
    const Case cases[] = {
        {"four letters", "abcd", false},
        {"five letters", "abcde", true},
        {"two 2-byte letters (4 bytes)", "\xC3\xA4\xC3\xB6", false},
        {"two 2-byte letters and one more", "\xC3\xA4\xC3\xB6x", true},
        {"one 3-byte letter", "\xE6\x97\xA5", false},
        {"two 3-byte letters", "\xE6\x97\xA5\xE6\x9C\xAC", true},
        {"spaces count", "     ", true},
    };
    auto* d = openForm();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->btnSend, nullptr);
    EXPECT_FALSE(d->btnSend->isVisible());
    EXPECT_FALSE(d->btnSend->isEnabled());
    for (const auto& c : cases) {
        // One form serves all cases, so the text of the previous case is removed first.
        SCOPED_TRACE(c.name);
        while (!d->suggestionField->getString().empty()) d->suggestionField->deleteBackward();
        // Typed one character at a time, as a keyboard does.
        for (size_t i = 0; i < c.text.size();) {
            size_t n = 1;
            // Plain char may be signed, and a lead byte such as 0xE6 would then be negative and
            // fail the comparisons below.
            unsigned char lead = static_cast<unsigned char>(c.text[i]);
            if (lead >= 0xF0) n = 4;
            else if (lead >= 0xE0) n = 3;
            else if (lead >= 0xC0) n = 2;
            // Inserts one whole character. For 0xE6 0x97 0xA5 the lead byte gives n = 3, so the
            // field never holds half a character.
            type(d->suggestionField, c.text.substr(i, n));
            i += n;
        }
        EXPECT_EQ(d->btnSend->isVisible(), c.shown);
        EXPECT_EQ(d->btnSend->isEnabled(), c.shown);
    }
    // Deleting back to four bytes hides it again.
    while (!d->suggestionField->getString().empty()) d->suggestionField->deleteBackward();
    // Five bytes show the button and one deletion leaves four, which checks the limit from above
    // as well.
    type(d->suggestionField, "abcde");
    ASSERT_TRUE(d->btnSend->isVisible());
    d->suggestionField->deleteBackward();
    EXPECT_FALSE(d->btnSend->isVisible());
    EXPECT_FALSE(d->btnSend->isEnabled());
    // Only the suggestion controls the button.
    type(d->nameField, "a long enough name");
    EXPECT_FALSE(d->btnSend->isVisible());
}

TEST_F(FeedbackFormTest, CounterShowsTheFieldEditedLast) {
    auto* d = openForm();
    ASSERT_NE(d, nullptr);
    // A fresh form starts at zero before any field has been edited.
    EXPECT_EQ(d->counterLabel->getString(), "0/999");
    for (int i = 0; i < 12; ++i) type(d->nameField, "x");
    EXPECT_EQ(d->counterLabel->getString(), "12/999");
    type(d->emailField, "\xE6\x97\xA5\xE6\x9C\xAC");  // characters, not bytes
    EXPECT_EQ(d->counterLabel->getString(), "2/999");
    // Deleting counts as editing too: the counter goes back to the name field, where 12 - 1 = 11
    // characters remain.
    d->nameField->deleteBackward();
    EXPECT_EQ(d->counterLabel->getString(), "11/999");
}

// The name is checked before the e-mail, and an e-mail of three bytes counts as empty before its
// form is looked at. So "a@b" gets the "empty" message, while the longer "anna@mail" gets the
// "incorrect" one.
TEST_F(FeedbackFormTest, ChecksRunInOrderAndKeepTheFormOpen) {
    struct Case {
        const char* name;
        int language;
        std::string nameText, emailText;
        const char* message;  // null: passes and sends
    };
    // In the first case both fields are empty, and the name message proves which check comes
    // first.
    const Case cases[] = {
        {"empty name first", LANG_EN, "", "", "Name field cannot be empty.\nPlease fill in correctly"},
        {"empty name, good e-mail", LANG_EN, "", "a@b.c", "Name field cannot be empty.\nPlease fill in correctly"},
        {"empty name, Indonesian", LANG_IN, "", "a@b.c", "Nama harus diisi.\nMohon lengkapi terlebih dulu."},
        {"empty e-mail", LANG_EN, "Ann", "", "Email field cannot be empty.\nPlease fill in correctly"},
        {"three bytes with an at sign", LANG_EN, "Ann", "a@b",
         "Email field cannot be empty.\nPlease fill in correctly"},
        {"short e-mail, Indonesian", LANG_IN, "Ann", "a@b", "Email harus diisi.\nMohon lengkapi terlebih dulu."},
        {"no dot after the at sign", LANG_EN, "Ann", "anna@mail", "Your email is incorrect.\nPlease check again."},
        {"two dots before the at sign", LANG_EN, "Ann", "a..b@c.d", "Your email is incorrect.\nPlease check again."},
        {"wrong e-mail, Indonesian", LANG_IN, "Ann", "anna@mail", "Email anda salah.\nMohon periksa kembali."},
        {"a name of one space passes", LANG_EN, " ", "a@b.c", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the form opens, so form and messages use the same language.
        GlobalVar::setLanguage(c.language);
        auto* d = openForm();
        ASSERT_NE(d, nullptr);
        type(d->nameField, c.nameText);
        type(d->emailField, c.emailText);
        type(d->suggestionField, "great game");
        // Forgets earlier requests, so the count after the tap covers this attempt alone.
        httpUrls.clear();
        tapButton(d->btnSend);
        if (c.message) {
            EXPECT_TRUE(ZeltoGUI::isMessageOverlayShown());
            EXPECT_EQ(MessageOverlay::message, c.message);
            EXPECT_EQ(MessageOverlay::messageTitle, "");
            EXPECT_TRUE(httpUrls.empty());
            EXPECT_FALSE(d->isClosing());
            EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_FEEDBACK);
            EXPECT_EQ(d->nameField->getString(), c.nameText);  // fields keep their text
            EXPECT_EQ(d->emailField->getString(), c.emailText);
            // The message is removed before the form is closed, so it cannot be taken for one from
            // the next case.
            ZeltoGUI::hideMessageOverlay();
            d->ButtonCloseCallback(d->btnClose);
        } else {
            // The address is noted when the request is sent, so no answer from a server is needed.
            EXPECT_EQ(httpUrls.size(), 1u);
            EXPECT_TRUE(d->isClosing());
        }
        // Gives the close time to finish. In the passing case the thanks have appeared by then,
        // and they are hidden before the next form opens.
        seconds(0.6f);
        ZeltoGUI::hideMessageOverlay();
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    }
}

TEST_F(FeedbackFormTest, SendingClosesThenThanksWithoutLoggingWhatWasTyped) {
    // The rating is a static value set outside the form, and it must turn up as rating=2 in the
    // request.
    TKB0700_DialogFeedback::STAR_COUNT = 2;
    auto* d = openForm();
    ASSERT_NE(d, nullptr);
    type(d->nameField, "Secret Name");
    type(d->emailField, "secret.mail@example.com");
    type(d->suggestionField, "private words");
    httpUrls.clear();
    // From here on the list holds only lines logged while sending, which the loop at the end
    // searches.
    logLines.clear();
    tapButton(d->btnSend);

    auto evs = events();
    ASSERT_EQ(eventNames(evs), std::vector<std::string>{"v4_v4_send_feedback_inside_app"});
    ASSERT_EQ(evs[0].params.size(), 2u);
    EXPECT_EQ(evs[0].params[0].first, "action_trigger");
    EXPECT_EQ(std::get<std::string>(evs[0].params[0].second), "dialog_feedback_inside_app");
    EXPECT_EQ(evs[0].params[1].first, "item_category");
    EXPECT_EQ(std::get<std::string>(evs[0].params[1].second), "action");

    ASSERT_EQ(httpUrls.size(), 1u);
    EXPECT_NE(httpUrls[0].find("/v1/feedback?app_package=com.example.robots&"), std::string::npos);
    // Values are percent-encoded: a space becomes %20 and the at sign %40, while the dot stays as
    // it is.
    EXPECT_NE(httpUrls[0].find("&rating=2&name=Secret%20Name&email=secret.mail%40example.com&review=private%20words"),
              std::string::npos);

    auto sounds = played();
    // Must stop the test when there are fewer than two sounds, because size() - 2 would wrap
    // around and index outside the list.
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(sounds[sounds.size() - 2], "sfx/uix/ui_dialog_close");
    EXPECT_EQ(sounds.back(), "sfx/touch");

    // The thanks wait for the end of the close.
    EXPECT_FALSE(ZeltoGUI::isMessageOverlayShown());
    // Eight frames are about 0.13 s, and the close is still running. Two more make about 0.17 s,
    // by which time it has ended and the thanks are up.
    frames(8);
    EXPECT_FALSE(ZeltoGUI::isMessageOverlayShown());
    frames(2);
    EXPECT_TRUE(ZeltoGUI::isMessageOverlayShown());
    EXPECT_EQ(MessageOverlay::message, "Thank You");
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);

    for (const std::string& l : logLines) {
        EXPECT_EQ(l.find("Secret"), std::string::npos) << l;
        EXPECT_EQ(l.find("secret.mail"), std::string::npos) << l;
        EXPECT_EQ(l.find("private"), std::string::npos) << l;
    }
    // Shows that sending does write to the log, so the search above did not pass merely because
    // the list was empty.
    EXPECT_TRUE(loggedSubstring("FEEDBACK : sent"));
}

TEST_F(FeedbackFormTest, TypedTextCanBeDeletedFromTheKeyboardAndTheEditIsSent) {
    // As a parent types on the desktop and on the phone's soft keyboard: a tap focuses a field,
    // SDL reports typed text and Backspace key presses (a held key repeats), and Send sends what
    // is left.
    eng::SdlPlatform platform(eng::SdlPlatform::Mode::Headless);
    // Taps the middle of the field and requires it to take the focus, since the key events below
    // go to whichever field has it.
    auto focus = [&](eng::TextField* f) {
        eng::Rect b = f->getWorldBoundingBox();
        tap(eng::Vec2(b.midX(), b.midY()));
        ASSERT_EQ(eng::TextField::getFocused(), f);
    };
    // Hides the fixture's own type() within this test. Text goes through the platform to the
    // focused field instead of straight into a given one.
    auto type = [&](const std::string& text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event's text buffer is small and SDL_strlcpy cuts longer input, so keep the strings
        // typed here short.
        SDL_strlcpy(e.text.text, text.c_str(), sizeof(e.text.text));
        platform.handleEvent(e);
    };
    auto backspace = [&](int times) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_BACKSPACE;
        for (int i = 0; i < times; ++i) {
            // Only the first press is a new one. The others are marked as repeats, the way a held
            // key reports them.
            e.key.repeat = i > 0;
            platform.handleEvent(e);
        }
        // One release ends the whole series, however many presses came before it.
        e.type = SDL_KEYUP;
        e.key.repeat = 0;
        platform.handleEvent(e);
    };
    TKB0700_DialogFeedback::STAR_COUNT = 2;
    auto* d = openForm();
    ASSERT_NE(d, nullptr);

    focus(d->nameField);
    type("Annx");
    // "Annx" loses its last letter, and the added "a" makes "Anna".
    backspace(1);
    type("a");
    EXPECT_EQ(d->nameField->getString(), "Anna");

    focus(d->emailField);
    type("anna@mail.cm");
    backspace(2);
    type("com");
    EXPECT_EQ(d->emailField->getString(), "anna@mail.com");
    EXPECT_EQ(d->counterLabel->getString(), "13/999");

    focus(d->suggestionField);
    type("abcde");
    EXPECT_TRUE(d->btnSend->isVisible());
    backspace(1);  // back to four bytes: Send hides again
    EXPECT_EQ(d->counterLabel->getString(), "4/999");
    EXPECT_FALSE(d->btnSend->isVisible());
    EXPECT_FALSE(d->btnSend->isEnabled());
    // Three of the four remaining letters go, which leaves "a".
    backspace(3);
    EXPECT_EQ(d->suggestionField->getString(), "a");
    EXPECT_EQ(d->counterLabel->getString(), "1/999");
    backspace(3);  // more presses than letters: an empty field stays empty
    EXPECT_EQ(d->counterLabel->getString(), "0/999");
    type("arm sticks");
    EXPECT_TRUE(d->btnSend->isVisible());

    httpUrls.clear();
    tapButton(d->btnSend);
    ASSERT_EQ(httpUrls.size(), 1u);
    EXPECT_NE(httpUrls[0].find("&rating=2&name=Anna&email=anna%40mail.com&review=arm%20sticks"), std::string::npos)
        << httpUrls[0];
    seconds(0.3f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    // Closing the form must also release the focus, or later keys would still go to one of its
    // fields.
    EXPECT_EQ(eng::TextField::getFocused(), nullptr);
}

TEST_F(FeedbackFormTest, BackspaceWithoutAFocusedFieldIsAnOrdinaryKey) {
    // A key listener under the form still hears Backspace when no field is being edited, and
    // never while one is.
    auto* d = openForm();
    ASSERT_NE(d, nullptr);
    int heard = 0;
    auto* keys = eng::EventListenerKeyboard::create();
    // Adds 1 for Backspace and 0 for other keys.
    keys->onKeyPressed = [&](eng::KeyCode k, eng::Event*) { heard += k == eng::KeyCode::KEY_BACKSPACE; };
    eng::EventDispatcher::instance().addEventListenerWithFixedPriority(keys, 1);
    // Sets the text without giving the field the focus, so the key press that follows belongs to
    // the listener.
    d->nameField->setString("Ann");
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACKSPACE, true);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(d->nameField->getString(), "Ann");
    // From here the field takes Backspace for itself: the text shrinks and the listener's count
    // stays at 1.
    d->nameField->attachWithIME();
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACKSPACE, true);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(d->nameField->getString(), "An");
    d->nameField->detachWithIME();
    // The listener refers to the local counter, so it must be gone before the test returns.
    eng::EventDispatcher::instance().removeEventListener(keys);
}

TEST_F(FeedbackFormTest, IndonesianThanks) {
    // Comes before openForm() so that the form is created in Indonesian.
    GlobalVar::setLanguage(LANG_IN);
    auto* d = openForm();
    ASSERT_NE(d, nullptr);
    type(d->nameField, "Budi");
    type(d->emailField, "budi@mail.id");
    type(d->suggestionField, "bagus sekali");
    tapButton(d->btnSend);
    // Long enough for the close to end, after which the thanks appear.
    seconds(0.2f);
    EXPECT_EQ(MessageOverlay::message, "Terima kasih");
}

// The form is filled in validly both times, so a request would go out if either way of closing
// took the path of Send.
TEST_F(FeedbackFormTest, CloseAndBackKeySendNothing) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "close button");
        auto* d = openForm();
        ASSERT_NE(d, nullptr);
        type(d->nameField, "Ann");
        type(d->emailField, "ann@mail.com");
        type(d->suggestionField, "some text");
        httpUrls.clear();
        if (byKey) backKey();
        else tapButton(d->btnClose);
        EXPECT_TRUE(d->isClosing());
        EXPECT_TRUE(contains(played(), "sfx/touch"));
        seconds(0.3f);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
        EXPECT_TRUE(httpUrls.empty());
        EXPECT_FALSE(ZeltoGUI::isMessageOverlayShown()) << MessageOverlay::message;
        EXPECT_TRUE(eventNames(events()).empty());
        seconds(0.5f);  // input comes back after the close
    }
}

TEST_F(FeedbackFormTest, InputIgnoredWhileOpening) {
    auto* d = open<TKB0700_DialogFeedback>(DLG_FEEDBACK);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->frozen);
    // The fields are filled so that an empty one cannot be the reason why Send does nothing. Only
    // the freeze is left to stop it.
    d->nameField->setString("Ann");
    d->emailField->setString("ann@mail.com");
    d->suggestionField->setString("some text");
    frames(12);  // 0.2 s
    backKey();
    // Calling the handlers directly goes past the buttons' own state, so the freeze check inside
    // the handlers is what gets tested.
    d->ButtonKirimCallback(d->btnSend);
    d->ButtonCloseCallback(d->btnClose);
    EXPECT_FALSE(d->isClosing());
    EXPECT_TRUE(httpUrls.empty());
    // 12 + 4 = 16 frames are about 0.27 s, just over the length of the freeze.
    frames(4);  // past 0.25 s
    EXPECT_FALSE(d->frozen);
    // The same key now works, which shows that the freeze alone held it back before.
    backKey();
    EXPECT_TRUE(d->isClosing());
}
