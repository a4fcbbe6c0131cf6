/*
 * Opens dialogs in both languages and compares the picture files their nodes ended up with. The
 * language is set before each dialog is shown, and the dialog is then recognised by its type to
 * reach the node under test. Paths are compared by their tail, so the folder in front of "gfx/"
 * does not matter. The share button has a test of its own, because it appears only after the
 * review was accepted and enough launches were counted.
 */
#include "Classes/dialogs/TKB0700_DialogExit.h"
#include "Classes/dialogs/TKB0700_DialogInfoAwal.h"
#include "Classes/dialogs/TKB0700_DialogRating.h"
#include "DialogFixture.h"

using namespace dialogtest;

namespace {

std::string fileOf(eng::Node* n) {
    if (auto* b = dynamic_cast<eng::MenuButton*>(n)) n = b->getNormalImage();
    auto* s = dynamic_cast<eng::Sprite*>(n);
    return s ? s->getFileName() : "<none>";
}

// The length check must come first: the sizes are unsigned, and a tail longer than the text would
// make the start position wrap round to a huge number.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// Pictures with text come in an Indonesian and an English ("EN_") variant.
TEST_F(DialogTest, PicturesFollowTheLanguage) {
    struct Case {
        int language;
        DIALOG_ID id;
        const char* what;
        std::string expected;
    };
    // No launch is counted in this test, and the invitation dialog is still expected to show its
    // review pictures. Its review button has the same file name without "EN_" in English.
    const Case cases[] = {
        {LANG_IN, DLG_FEEDBACK, "send", "gfx/TKB0700_DialogFeedback/ButtonKirim.png"},
        {LANG_EN, DLG_FEEDBACK, "send", "gfx/TKB0700_DialogFeedback/EN_ButtonKirim.png"},
        {LANG_IN, DLG_FEEDBACK, "title", "gfx/TKB0700_DialogFeedback/TextTitleFeedback.png"},
        {LANG_EN, DLG_FEEDBACK, "title", "gfx/TKB0700_DialogFeedback/EN_TextTitleFeedback.png"},
        {LANG_IN, DLG_RATING, "title", "gfx/TKB0700_DialogRating/TextRating.png"},
        {LANG_EN, DLG_RATING, "title", "gfx/TKB0700_DialogRating/EN_TextRating.png"},
        {LANG_IN, DLG_INFO_AWAL, "no", "gfx/ButtonTidak.png"},
        {LANG_EN, DLG_INFO_AWAL, "no", "gfx/EN_ButtonTidak.png"},
        {LANG_IN, DLG_INFO_AWAL, "text", "gfx/TKB0700_DialogReview/TextReview.png"},
        {LANG_EN, DLG_INFO_AWAL, "title", "gfx/TKB0700_DialogReview/EN_TitleReview.png"},
        {LANG_EN, DLG_INFO_AWAL, "action", "gfx/ButtonReview.png"},
        {LANG_IN, DLG_EXIT, "leave", "gfx/ButtonKeluar.png"},
        {LANG_EN, DLG_EXIT, "leave", "gfx/EN_ButtonKeluar.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.language) + " " + std::to_string(c.id));
        GlobalVar::setLanguage(c.language);
        ZeltoGUI::showDialog(mainLayer, c.id, true, false);
        eng::Node* d = ZeltoGUI::_currDialog;
        ASSERT_NE(d, nullptr);
        std::string what = c.what;
        eng::Node* n = nullptr;
        // The casts serve as a switch on the dialog's type: the ones that do not match give null
        // and leave n alone.
        if (auto* f = dynamic_cast<TKB0700_DialogFeedback*>(d))
            n = what == "send" ? static_cast<eng::Node*>(f->btnSend) : f->title;
        if (auto* r = dynamic_cast<TKB0700_DialogRating*>(d)) n = r->title;
        if (auto* i = dynamic_cast<TKB0700_DialogInfoAwal*>(d))
            n = what == "no"      ? static_cast<eng::Node*>(i->btnNo)
                : what == "text"  ? static_cast<eng::Node*>(i->text)
                : what == "title" ? static_cast<eng::Node*>(i->title)
                                  : static_cast<eng::Node*>(i->btnAction);
        if (auto* e = dynamic_cast<TKB0700_DialogExit*>(d)) n = e->btnExit;
        EXPECT_TRUE(endsWith(fileOf(n), c.expected)) << fileOf(n);
        // Replaced by the next case's dialog; the last one goes with the scene.
        frames();
    }
}

TEST_F(DialogTest, ShareInvitationUsesTheShareButtonOfTheLanguage) {
    ZeltoUserData::SaveBoolData("review", true);
    // Five launches with the review accepted make the share due. They are counted once, so the
    // count stays at 5 for both languages.
    for (int i = 0; i < 5; ++i) FeedbackSystem::init();
    for (int language : {LANG_IN, LANG_EN}) {
        SCOPED_TRACE(language);
        // Opening the dialog in the first language marks the invitation as shown; without this
        // reset the share would no longer be due for the second.
        FeedbackSystem::INFO_SHOWED = false;
        GlobalVar::setLanguage(language);
        ZeltoGUI::showDialog(mainLayer, DLG_INFO_AWAL, true, false);
        auto* d = dynamic_cast<TKB0700_DialogInfoAwal*>(ZeltoGUI::_currDialog.get());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->invitationType, FeedbackSystem::kShare);
        EXPECT_TRUE(endsWith(fileOf(d->btnAction), language == LANG_IN
                                                       ? "gfx/TKB0700_DialogReview/ButtonBagikan.png"
                                                       : "gfx/TKB0700_DialogReview/EN_ButtonBagikan.png"))
            << fileOf(d->btnAction);
        frames();
    }
}
