/*
 * Tests the reply parsers on their own, with no server: the news list, the newest item, a single
 * record, the details page, and IsNewsSuccess with NewsErrorMessage, which decide success and the
 * warning for each kind of fetch. Most are table-driven, each row named by its name field and
 * printed through Shown.
 */
#include "news/NewsReply.h"
#include "news/NewsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct ListCase {
    const char* name;
    std::string reply;
    std::vector<std::string> records;
};

void PrintTo(const ListCase& value, std::ostream* out)
{
    *out << Shown(value.reply);
}

class NewsListReply : public testing::TestWithParam<ListCase> { };

} // namespace

TEST_P(NewsListReply, KeepsTheRecordsInReplyOrder)
{
    // Starting with "kept" shows that records are appended after what the list held, not put in
    // its place.
    std::vector<std::string> list{"kept"};
    ReadNewsListReply(GetParam().reply, list);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), GetParam().records.begin(), GetParam().records.end());
    EXPECT_EQ(list, expected);
}

// Empty entries and bare "OK" entries between records are dropped, and an OK inside a record
// stays. A record with a fourth field gets that field decoded into the second's place while the
// fourth stays escaped; one that does not decode is kept unchanged.
INSTANTIATE_TEST_SUITE_P(Replies, NewsListReply,
    testing::Values(ListCase{"OkAlone", "OK", {}}, ListCase{"EndMarkerAlone", "\xAFOK", {}},
        ListCase{"TwoRecords",
            "3^Spring sale^2024-03-01\xAF"
            "2^Welcome^2024-01-10\xAFOK",
            {"3^Spring sale^2024-03-01", "2^Welcome^2024-01-10"}},
        ListCase{"EmptyAndOkEntriesBetween",
            "\xAF"
            "1^A^x\xAF\xAFOK\xAF"
            "2^B^y\xAFOK\xAF",
            {"1^A^x", "2^B^y"}},
        ListCase{"OkInsideARecordIsKept", "7^OK computer^z\xAFOK", {"7^OK computer^z"}},
        ListCase{"NulBytesStayInTheRecord", "9^a\0b^c\xAFOK"s, {"9^a\0b^c"s}},
        // The exact title takes the second field's place, for whoever splits the record at "^".
        ListCase{"ExactTitle", "5^na?ve^2024-05-01^na$C3$AFve\xAFOK", {"5^na\xC3\xAFve^2024-05-01^na$C3$AFve"}},
        ListCase{"CaretInTheExactTitle",
            "6^a\xCB\x86"
            "b^d^a$5Eb\xAFOK",
            {"6^a\xCB\x86"
             "b^d^a$5Eb"}},
        ListCase{"ExactTitleThatDoesNotDecode", "8^kept^d^bad$zz\xAFOK", {"8^kept^d^bad$zz"}},
        ListCase{"EmptyExactTitle", "8^kept^d^\xAFOK", {"8^kept^d^"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a reply of 100000 records and checks the count and both ends, so none is lost or
// reordered at scale.
TEST(NewsListReply, ReadsOneHundredThousandRecords)
{
    std::string reply;
    for (int i = 0; i < 100000; ++i)
        reply += std::to_string(i) + "^Title " + std::to_string(i) + "^today\xAF";
    reply += "OK";
    std::vector<std::string> list;
    ReadNewsListReply(reply, list);
    ASSERT_EQ(list.size(), 100000u);
    EXPECT_EQ(list.front(), "0^Title 0^today");
    EXPECT_EQ(list.back(), "99999^Title 99999^today");
}

namespace {

struct LatestCase {
    const char* name;
    std::string reply;
    std::string id;
    std::string title;
};

void PrintTo(const LatestCase& value, std::ostream* out)
{
    *out << Shown(value.reply);
}

class LatestNewsReply : public testing::TestWithParam<LatestCase> { };

} // namespace

TEST_P(LatestNewsReply, GivesTheIdAndTitle)
{
    const LatestNews latest = ReadLatestNewsReply(GetParam().reply);
    EXPECT_EQ(latest.id, GetParam().id);
    EXPECT_EQ(latest.title, GetParam().title);
}

// TooFewFields gives an empty title. A decodable fourth field overrides the title, otherwise the
// second field stays, and fields past the fourth are ignored. EveryEndMarkerRemoved shows markers
// are removed before splitting, so "4" and "2^T" join into id 42.
INSTANTIATE_TEST_SUITE_P(Replies, LatestNewsReply,
    testing::Values(LatestCase{"IdAndTitle", "42^New release\xAFOK", "42", "New release"},
        LatestCase{"OkAlone", "OK", "", ""}, LatestCase{"TooFewFields", "42\xAFOK", "42", ""},
        LatestCase{"ExactTitle", "42^Caf\xE9^2024-05-01^Caf$C3$A9\xAFOK", "42", "Caf\xC3\xA9"},
        LatestCase{"ExactTitleWithACaret",
            "42^a\xCB\x86"
            "b^2024-05-01^a$5Eb\xAFOK",
            "42", "a^b"},
        LatestCase{"FurtherFieldsIgnored", "42^Title^2024-05-01^T$20x^more\xAFOK", "42", "T x"},
        LatestCase{"ExactTitleThatDoesNotDecode", "42^Title^2024-05-01^$4G\xAFOK", "42", "Title"},
        LatestCase{"EveryEndMarkerRemoved",
            "4\xAFOK"
            "2^T\xAFOK",
            "42", "T"},
        LatestCase{"EmptyIdField", "^Only a title\xAFOK", "", "Only a title"},
        LatestCase{"IdNotANumber", "abc^Title\xAFOK", "abc", "Title"}),
    [](const auto& info) { return std::string(info.param.name); });

// A record's fourth field, when present, supplies the decoded title, and the third is the
// published date; a missing field and an empty record give empty strings.
TEST(NewsRecord, GivesTheExactTitleWhereTheRecordCarriesOne)
{
    struct Case {
        std::string record;
        std::string id, title, published;
    };
    const Case cases[] = {
        {"3^Spring sale^2024-03-01", "3", "Spring sale", "2024-03-01"},
        {"3^na?ve^2024-03-01^na$C3$AFve$20$E2$82$AC", "3", "na\xC3\xAFve \xE2\x82\xAC", "2024-03-01"},
        // As ReadNewsListReply keeps it: the second field shows, the fourth is exact.
        {"6^a\xCB\x86"
         "b^d^a$5Eb",
            "6", "a^b", "d"},
        {"7^Only a title", "7", "Only a title", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const NewsRecord record = ReadNewsRecord(c.record);
        EXPECT_EQ(record.id, c.id) << Shown(c.record);
        EXPECT_EQ(record.title, c.title) << Shown(c.record);
        EXPECT_EQ(record.published, c.published) << Shown(c.record);
    }
}

TEST(NewsDetailsReply, DecodesTheEscapedHtmlAfterTheEndMarkerIsRemoved)
{
    EXPECT_EQ(ReadNewsDetailsReply("$3Ch1$3EHello$20world$3C/h1$3E\xAFOK"), "<h1>Hello world</h1>");
    EXPECT_EQ(ReadNewsDetailsReply("plain\xAFOK"), "plain");
    // An escaped end marker survives, since the marker is removed before decoding.
    EXPECT_EQ(ReadNewsDetailsReply("$AF$4F$4B\xAFOK"), "\xAFOK");
}

// A bad escape anywhere, even a lone $ before the marker, empties the whole page rather than
// keeping the text before it.
TEST(NewsDetailsReply, ABadEscapeGivesTheEmptyPage)
{
    for (const char* reply : {"$3Ch1$3E$zz\xAFOK", "text$4G\xAFOK", "$\xAFOK"})
        EXPECT_EQ(ReadNewsDetailsReply(reply), "") << reply;
}

namespace {

// listMessage and detailsMessage are the warnings NewsErrorMessage must give for each fetch kind,
// nullptr where it gives none.
struct ErrorCase {
    const char* name;
    std::string reply;
    const char* listMessage; // nullptr: none
    const char* detailsMessage;
};

void PrintTo(const ErrorCase& value, std::ostream* out)
{
    *out << Shown(value.reply);
}

class NewsErrorAnswer : public testing::TestWithParam<ErrorCase> { };

const char* kTrouble = "There is a trouble accessing the news site. Contact your provider.";
const char* kSettingsTrouble = "There is a trouble in the settings file on the news site.";
const char* kPublisherTrouble = "There is a trouble with the Publisher Id. Contact your provider.";
const char* kProductTrouble = "There is a trouble with the product validation. Contact your provider.";
const char* kNewsTrouble = "There is a trouble with this news. Contact your provider.";

// Turns nullptr into "(none)" so EXPECT_EQ compares text rather than pointers and a missing
// message prints readably.
std::string OrNone(const char* message)
{
    return message ? message : "(none)";
}

} // namespace

TEST_P(NewsErrorAnswer, GetsItsMessageFromEachFetch)
{
    EXPECT_FALSE(IsNewsSuccess(GetParam().reply));
    EXPECT_EQ(OrNone(NewsErrorMessage(GetParam().reply, NewsFetch::List)), OrNone(GetParam().listMessage));
    EXPECT_EQ(OrNone(NewsErrorMessage(GetParam().reply, NewsFetch::Details)), OrNone(GetParam().detailsMessage));
}

// Error words match only whole and in upper case. INVALIDNEWS has a warning only for details, and
// an empty reply gets the generic one for both.
INSTANTIATE_TEST_SUITE_P(Answers, NewsErrorAnswer,
    testing::Values(ErrorCase{"Empty", "", kTrouble, kTrouble},
        ErrorCase{"ConnectionFail", "CONNECTIONFAIL", kSettingsTrouble, kSettingsTrouble},
        ErrorCase{"InvalidUser", "INVALIDUSER", kPublisherTrouble, kPublisherTrouble},
        ErrorCase{"InvalidProduct", "INVALIDPRODUCT", kProductTrouble, kProductTrouble},
        ErrorCase{"InvalidNews", "INVALIDNEWS", nullptr, kNewsTrouble},
        ErrorCase{"LowerCase", "invaliduser", nullptr, nullptr},
        ErrorCase{"WithMoreText", "INVALIDUSER pub-7", nullptr, nullptr},
        ErrorCase{"Other", "Internal error", nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// "OK" anywhere in the reply, matched case-sensitively, makes it a success, even in "NOT OK".
TEST(NewsReply, IsASuccessWhenItHoldsOkAnywhere)
{
    for (const char* reply : {"OK", "\xAFOK", "NOT OK", "xOKx"})
        EXPECT_TRUE(IsNewsSuccess(reply)) << reply;
    for (const char* reply : {"ok", "Ok", "O K", ""})
        EXPECT_FALSE(IsNewsSuccess(reply)) << reply;
}
