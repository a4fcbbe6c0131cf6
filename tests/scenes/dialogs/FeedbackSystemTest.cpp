/*
 * Checks three rules behind the feedback dialogs without opening a dialog: which invitation is due
 * after a number of launches, which texts pass as an email address, and how bytes are
 * percent-encoded. The invitation rule takes its input from the stored launch count and the two
 * accepted flags, plus the static INFO_SHOWED, so its loop rebuilds all of these for every row.
 * The other two loops hand each input straight to a static function and compare the result.
 */
#include "DialogFixture.h"

using namespace dialogtest;

namespace {

struct InvitationCase {
    const char* name;
    int launches;
    bool review;
    bool share;
    bool infoShowed;
    int expected;
};

} // namespace

TEST_F(DialogTest, InvitationRuleOverLaunches) {
    // An invitation falls due on multiples of five launches: 4 and 6 give none, 5 gives review.
    // Once the review is accepted the share follows (launch 10), and with both accepted launch 15
    // stays quiet. The order is fixed, so an accepted share does not stop the review at launch 20.
    const InvitationCase cases[] = {
        {"first launch", 1, false, false, false, FeedbackSystem::kNone},
        {"4th launch", 4, false, false, false, FeedbackSystem::kNone},
        {"5th launch invites to review", 5, false, false, false, FeedbackSystem::kReview},
        {"6th launch", 6, false, false, false, FeedbackSystem::kNone},
        {"10th launch, review accepted: share", 10, true, false, false, FeedbackSystem::kShare},
        {"11th launch, review accepted", 11, true, false, false, FeedbackSystem::kNone},
        {"both accepted", 15, true, true, false, FeedbackSystem::kNone},
        {"only share accepted: review first", 20, false, true, false, FeedbackSystem::kReview},
        {"already shown in this run", 5, false, false, true, FeedbackSystem::kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The open instance goes before its file, so that the next access starts from an empty
        // store and no row inherits the count or flags of the row before.
        eng::UserDefault::destroyInstance();
        std::filesystem::remove(store);
        ZeltoUserData::SaveBoolData("review", c.review);
        ZeltoUserData::SaveBoolData("share", c.share);
        for (int i = 0; i < c.launches; ++i) {
            // Each launch opens the store afresh.
            eng::UserDefault::destroyInstance();
            FeedbackSystem::init();
        }
        EXPECT_EQ(ZeltoUserData::LoadIntData("USAGE", 0), c.launches);
        // This flag is a static outside the store, so clearing the store does not reset it and
        // each row has to set it.
        FeedbackSystem::INFO_SHOWED = c.infoShowed;
        EXPECT_EQ(FeedbackSystem::getCurrentFeedbackType(), c.expected);
    }
}

TEST_F(DialogTest, EmailExpressionMatchesTheWholeText) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"a@b.c", true},
        {"anna@mail.com", true},
        {"anna.bell@mail.com", true},
        {"anna_bell@mail.com", true},
        {"anna@mail.co.id", true},
        {"a1@b2.c3", true},
        {"a.@b.c", true},           // the part after the dot may be empty
        {"anna..bell@mail.com", false},
        {"anna.bell.x@mail.com", false},  // one dot at most before the at sign
        {"anna@mailcom", false},
        {"anna@mail.", false},
        {"anna@.com", false},
        {"@mail.com", false},
        {"anna", false},
        {"anna bell@mail.com", false},
        {" anna@mail.com", false},  // the whole text must match, not a part
        {"anna@mail.com ", false},
        {"anna@mail.com;x", false},
        {"anna+tag@mail.com", false},
        {"\xC3\xA4nna@mail.com", false},  // letters outside ASCII are not word characters
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TKB0700_DialogFeedback::is_email_valid(c.text), c.valid);
    }
}

TEST_F(DialogTest, PercentEncodingKeepsOnlyUnreservedCharacters) {
    struct Case {
        // Strings with a length, not C strings, because one input holds a zero byte that would
        // otherwise end it after "a".
        std::string in, out;
    };
    const Case cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b", "a%20b"},
        {"a&b=c#d+e?f/g%h", "a%26b%3Dc%23d%2Be%3Ff%2Fg%25h"},
        {"\xC3\xA4", "%C3%A4"},
        {"\n\t", "%0A%09"},
        {std::string("a\0b", 3), "a%00b"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FeedbackSystem::percentEncode(c.in), c.out) << c.in;
}
