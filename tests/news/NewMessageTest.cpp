// The check for a news item newer than the one read last, and its balloon at "Check News".
#include "news/NewsFixture.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: reply is the body getlastnews.php answers, stored is the LastNewsId held
// before the check, and shown says whether the balloon must appear.
struct BalloonCase {
    const char* name;
    std::string reply;
    std::string stored;
    bool shown;
};

void PrintTo(const BalloonCase& value, std::ostream* out)
{
    *out << Shown(value.reply) << " after " << Shown(value.stored);
}

class NewMessage : public NewsFixture, public testing::WithParamInterface<BalloonCase> {
protected:
    // Centre of the button in screen coordinates, where the balloon must point. With the geometry
    // NewsFixture sets, 690 + 41 / 2 and 4 + 34 / 2 give (710, 21) inside the toolbar at the
    // window's origin.
    QPoint NewsButtonCentre() const
    {
        const QRect button = btnNews->geometry();
        return window.mapToGlobal(QPoint(button.left() + button.width() / 2, button.top() + button.height() / 2));
    }
};

} // namespace

TEST_P(NewMessage, ShowsOnlyForAnIdAboveTheOneReadLast)
{
    AnswerNews("getlastnews.php", ServerAnswer::Text(GetParam().reply));
    storedNewsId = GetParam().stored;
    window.show();
    News().CheckForNewMessage(branding, *btnNews);
    EXPECT_EQ(hint.IsShowing(), GetParam().shown);
    if (GetParam().shown) {
        EXPECT_EQ(hint.Text().left(23), "You've Got A Message!\r\n");
        EXPECT_EQ(hint.TipPoint(), NewsButtonCentre());
    }
    // The check only reads LastNewsId: nothing is written and no message box appears, whether the
    // balloon shows or not.
    EXPECT_TRUE(writtenNewsIds.empty());
    EXPECT_EQ(storedNewsId, GetParam().stored);
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].Fields(),
        (FieldList{{"memusername", "pub-7"}, {"prodcode", "TW-100"}, {"prodtype", "BM"}, {"conttype", "lastcode"},
            {"newstarget", "UA"}, {"appversion", "2.01"}, {"something", ""}}));
}

// As the rows show, a stored id that is empty or not a number lets id 5 show, while a reply id
// that is not a number or exceeds 32 bits never shows.
INSTANTIATE_TEST_SUITE_P(Ids, NewMessage,
    testing::Values(BalloonCase{"NothingStored", "5^Hello\xAFOK", "", true},
        BalloonCase{"SameId", "5^Hello\xAFOK", "5", false}, BalloonCase{"OneAbove", "5^Hello\xAFOK", "4", true},
        BalloonCase{"BelowStored", "5^Hello\xAFOK", "12", false}, BalloonCase{"OkAlone", "OK", "", false},
        BalloonCase{"OkAloneNegativeStored", "OK", "-1", true},
        BalloonCase{"StoredNotANumber", "6^T\xAFOK", "six", true},
        BalloonCase{"IdNotANumber", "six^T\xAFOK", "", false},
        BalloonCase{"IdBeyond32Bits", "99999999999^T\xAFOK", "5", false}, BalloonCase{"NoConnection", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Free branding has no news tier, so the check sends no request at all.
TEST_F(NewsFixture, WithoutANewsTierTheCheckAsksNothingAndShowsNothing)
{
    branding = Branding("Free");
    News().CheckForNewMessage(branding, *btnNews);
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_FALSE(hint.IsShowing());
    EXPECT_TRUE(messages.shown.empty());
}
