/*
 * Edits text fields directly and through the static input handlers, then checks the text, the
 * focus and the notifications sent. Typed text goes to whichever field has focus; a tap or an
 * attach call gives focus, and a tap elsewhere, a line end or leaving the scene takes it away. A
 * recording delegate keeps its calls in order, so a test can compare a whole exchange at once.
 * Lengths and deletions are in characters, while the strings are UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include "engine/events/EventListener.h"
#include "engine/scene/FontUtf8.h"
#include "engine/scene/TextField.h"
#include "UiFixture.h"

using namespace eng;
using uitest::kFont;

namespace {

// Records every notification in order.
struct Recorder : TextFieldDelegate {
    std::vector<std::string> calls;
    // The answer given to each insertion; false makes the field refuse the text.
    bool allow = true;
    bool onInsert(TextField*, const std::string& t) override {
        // Recorded before the answer is given, so a refused insertion is listed too.
        calls.push_back("insert:" + t);
        return allow;
    }
    void onDelete(TextField*, const std::string& t) override { calls.push_back("delete:" + t); }
    void onAttach(TextField*) override { calls.push_back("attach"); }
    void onDetach(TextField*) override { calls.push_back("detach"); }
};

class TextFieldTest : public uitest::UiTest {
protected:
    // A 300 x 60 field centred at `at`.
    TextField* field(Vec2 at) {
        TextField* f = TextField::create("Please fill in your name", kFont, 30);
        f->setTextAreaSize(Size(300, 60));
        // The field would otherwise take the size of its text; switched off, the area stays 300 x
        // 60 and reaches 150 points to each side and 30 up and down.
        f->ignoreContentAdaptWithSize(false);
        f->setPosition(at);
        scene->addChild(f);
        return f;
    }
};

TEST_F(TextFieldTest, LimitCountsCharactersNotBytes) {
    struct Case {
        const char* name;
        int limit;
        std::vector<std::string> inserts;
        std::string expect;
    } cases[] = {
        {"ascii", 5, {"abc", "defg"}, "abcde"},
        {"two-byte letters", 3, {"\u00e9\u00e9\u00e9\u00e9"}, "\u00e9\u00e9\u00e9"},
        {"three-byte letters cut at a boundary", 4, {"ab", "\u65e5\u672c\u8a9e"}, "ab\u65e5\u672c"},
        {"four-byte letters", 2, {"\U0001F600\U0001F601\U0001F602"}, "\U0001F600\U0001F601"},
        {"full field drops the rest", 2, {"ab", "c", "\u00e9"}, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextField* f = TextField::create("", kFont, 20);
        f->setMaxLengthEnabled(true);
        f->setMaxLength(c.limit);
        // Inserted piece by piece, so the room left shrinks: with a limit of 5, "abc" leaves two
        // places and "defg" gives just "de".
        for (const auto& s : c.inserts) f->insertText(s);
        EXPECT_EQ(f->getString(), c.expect);
        // The field's length has to agree with a character count, not with the byte size: two
        // three-byte letters after "ab" make 4, not 8.
        EXPECT_EQ(f->getStringLength(), utf8::length(c.expect));
    }
    // Without the limit nothing is cut.
    TextField* free = TextField::create("", kFont, 20);
    // A maximum alone has no effect until the limit is switched on.
    free->setMaxLength(2);
    free->insertText("abcdef");
    EXPECT_EQ(free->getString(), "abcdef");
}

TEST_F(TextFieldTest, InsertAndDeleteNotifyWithTheTextConcerned) {
    TextField* f = TextField::create("", kFont, 20);
    Recorder r;
    std::vector<TextField::EventType> events;
    f->setDelegate(&r);
    f->addEventListener([&](TextField*, TextField::EventType e) { events.push_back(e); });
    f->setMaxLengthEnabled(true);
    f->setMaxLength(3);

    // Two characters in three bytes. Deleting the second leaves "a", so two of the three places
    // are free for "bcd".
    f->insertText("a\u00e9");
    f->deleteBackward();          // removes the two-byte letter whole
    f->insertText("bcd");         // only "bc" fits
    f->insertText("x");           // full: dropped without a word
    f->deleteBackward();
    f->deleteBackward();
    f->deleteBackward();
    f->deleteBackward();          // empty: nothing to report
    EXPECT_EQ(f->getString(), "");
    // The delegate hears the text as cut, "bc" and not "bcd". The "x" dropped by the full field
    // and the delete on the empty one leave no entry.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"insert:a\xC3\xA9", "delete:\xC3\xA9", "insert:bc", "delete:c",
                                                 "delete:b", "delete:a"}));
    using E = TextField::EventType;
    // One event for each delegate call, in the same order.
    EXPECT_EQ(events, (std::vector<E>{E::INSERT_TEXT, E::DELETE_BACKWARD, E::INSERT_TEXT, E::DELETE_BACKWARD,
                                       E::DELETE_BACKWARD, E::DELETE_BACKWARD}));

    // A refused insertion leaves the text alone and sends no edit event.
    r.allow = false;
    events.clear();
    // The field is empty, so there is room for this text; the delegate's refusal is what stops it.
    f->insertText("zz");
    EXPECT_EQ(f->getString(), "");
    EXPECT_TRUE(events.empty());
}

TEST_F(TextFieldTest, TapFocusesAndTapElsewhereReleases) {
    TextField* name = field({400, 500});
    TextField* mail = field({400, 300});
    Recorder rn, rm;
    name->setDelegate(&rn);
    mail->setDelegate(&rm);
    int below = 0;
    auto* backstop = EventListenerTouchOneByOne::create();
    backstop->onTouchBegan = [&](Touch*, Event*) {
        ++below;
        return true;
    };
    EventDispatcher::instance().addEventListenerWithFixedPriority(backstop, 10);
    step();

    // The upper field spans x 250 to 550 and y 470 to 530, the lower one y 270 to 330, so they do
    // not overlap.
    tap({420, 510});
    EXPECT_EQ(TextField::getFocused(), name);
    EXPECT_TRUE(name->isAttachedWithIME());
    EXPECT_EQ(below, 0) << "a tap on a field is the field's";

    TextField::handleTextInput("Ana");
    // Focus goes straight from one field to the other; the first must be detached on the way, as
    // its list of calls shows below.
    tap({300, 290});
    EXPECT_EQ(TextField::getFocused(), mail);
    TextField::handleTextInput("a@b.co");
    EXPECT_EQ(name->getString(), "Ana");
    EXPECT_EQ(mail->getString(), "a@b.co");

    tap({1200, 100});
    EXPECT_EQ(TextField::getFocused(), nullptr);
    EXPECT_TRUE(mail->getDetachWithIME());
    EXPECT_EQ(below, 1) << "a tap elsewhere goes on to what lies below";
    // With no field focused, neither text nor a backspace may reach the field that was focused
    // last.
    TextField::handleTextInput("lost");
    TextField::handleBackspace();
    EXPECT_EQ(mail->getString(), "a@b.co");

    EXPECT_EQ(rn.calls, (std::vector<std::string>{"attach", "insert:Ana", "detach"}));
    EXPECT_EQ(rm.calls, (std::vector<std::string>{"attach", "insert:a@b.co", "detach"}));

    // A touch that starts on the field but ends off it does not focus.
    touch(TouchPhase::BEGAN, {400, 500});
    // x = 900 is 350 points past the field's right edge. Focus depends on where the touch ends as
    // well as where it starts.
    touch(TouchPhase::ENDED, {900, 500});
    EXPECT_EQ(TextField::getFocused(), nullptr);
    // Hidden fields take no taps.
    name->setVisible(false);
    tap({400, 500});
    EXPECT_EQ(TextField::getFocused(), nullptr);
}

TEST_F(TextFieldTest, EnterEndsEditingAndLeavingTheStageDropsFocus) {
    TextField* f = field({400, 400});
    step();
    f->attachWithIME();
    // The line break ends editing, and what follows it in the same input is dropped.
    TextField::handleTextInput("one\ntwo");
    EXPECT_EQ(f->getString(), "one");
    EXPECT_EQ(TextField::getFocused(), nullptr);

    // Attaching again keeps the text already entered.
    f->attachWithIME();
    TextField::handleEnter();
    EXPECT_EQ(TextField::getFocused(), nullptr);
    EXPECT_EQ(f->getString(), "one");

    f->attachWithIME();
    f->removeFromParent();
    // Checked before a frame is stepped: focus must go at the removal itself, or a static pointer
    // could outlive the field.
    EXPECT_EQ(TextField::getFocused(), nullptr);
    step();
    TextField::handleTextInput("x"); // no field: nothing happens
}

TEST_F(TextFieldTest, PlaceholderWhileEmptyThenTextInAFixedWrappingArea) {
    TextField* f = TextField::create("Please fill in your suggestions", kFont, 30);
    f->setPlaceHolderColor(Color4B(166, 166, 166, 255));
    f->setTextColor(Color4B(0, 0, 0, 255));
    f->setTextAreaSize(Size(200, 120));
    f->ignoreContentAdaptWithSize(false);
    // The long insertion below has no spaces, so wrapping it to a width of 200 needs breaks inside
    // the word.
    f->setLineBreakWithoutSpace(true);
    EXPECT_EQ(f->getContentSize(), Size(200, 120));
    Label* l = f->getRenderer();
    EXPECT_EQ(l->getString(), "Please fill in your suggestions");
    EXPECT_EQ(l->getTextColor(), Color4B(166, 166, 166, 255));

    f->insertText("Robots");
    EXPECT_EQ(l->getString(), "Robots");
    // Placeholder and text share one label, so the first insertion has to change its colour as
    // well as its string.
    EXPECT_EQ(l->getTextColor(), Color4B(0, 0, 0, 255));
    EXPECT_EQ(l->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(l->getVerticalAlignment(), TextVAlignment::TOP);

    f->insertText("AreFunToBuildAndFunToPlayWithEveryDay");
    EXPECT_GT(l->getStringNumLines(), 2);
    EXPECT_EQ(f->getContentSize(), Size(200, 120)) << "a fixed area never grows";
    // An empty line would mean a break was made before any letter had been placed on it.
    for (const auto& line : l->getLines()) EXPECT_FALSE(line.empty());

    // Emptying the field brings the placeholder back.
    f->setString("");
    EXPECT_EQ(l->getString(), "Please fill in your suggestions");

    // An adapting field takes the size of its text.
    TextField* grow = TextField::create("", kFont, 30);
    grow->insertText("hello");
    EXPECT_NEAR(grow->getContentSize().width, grow->getRenderer()->getContentSize().width, 0.01f);
    EXPECT_GT(grow->getContentSize().width, 0);
}

} // namespace
