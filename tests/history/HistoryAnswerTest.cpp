/*
 * Tests how a history answer of hourly records becomes one count per hour of a requested span, how
 * spans are checked, and how the history start is read from the state record. ReadHistoryAnswer is
 * lenient inside an answer: a record that does not parse, or lies outside the span, is passed over
 * and the rest still count. An answer with no "OK" anywhere is instead read as a counter that
 * keeps no history. A span includes both its end hours, so kSpan, from hour 0 to hour 3, gives
 * four counts.
 */
#include "history/HistoryAnswer.h"
#include "history/HistoryRequest.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kHour = 3600;
// Per-hour sums stop at this value: two int64 maxima and then 1 in the same hour still read as
// kLargest.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
// Four hours from 2025-03-31T00:00Z.
constexpr HourSpan kSpan{1743379200, 1743379200 + 3 * kHour};

// Hour(2) is fromHour + 7200 as decimal text, the start of the span's third hour.
std::string Hour(int index)
{
    return std::to_string(kSpan.fromHour + index * kHour);
}

struct AnswerCase {
    const char* name;
    std::string answer;
    std::vector<std::int64_t> hits; // per hour of kSpan
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadAnswer : public testing::TestWithParam<AnswerCase> { };

// Every case here holds an "OK" somewhere, so kept is true and span echoes kSpan even when no
// record lands in it.
TEST_P(ReadAnswer, AddsWhatParsesInsideTheSpanAndPassesOverTheRest)
{
    const HourlyHits read = ReadHistoryAnswer(GetParam().answer, kSpan);
    EXPECT_TRUE(read.kept);
    EXPECT_EQ(read.span, kSpan);
    EXPECT_EQ(read.hits, GetParam().hits);
}

// Cases worth noting: an hour 1800 seconds off the hour is dropped, a signed or suffixed count is
// dropped, blanks, missing quotes, leading zeros and a trailing CR still parse, and "OK" may come
// first or between empty records.
INSTANTIATE_TEST_SUITE_P(Answers, ReadAnswer,
    testing::Values(AnswerCase{"NoHours", "OK", {0, 0, 0, 0}},
        AnswerCase{"InOrder", "\"" + Hour(0) + "\",\"5\"^\"" + Hour(2) + "\",\"7\"^OK", {5, 0, 7, 0}},
        AnswerCase{"Unsorted", "\"" + Hour(3) + "\",\"1\"^\"" + Hour(0) + "\",\"2\"^OK", {2, 0, 0, 1}},
        AnswerCase{"DuplicatesAddUp", "\"" + Hour(1) + "\",\"4\"^\"" + Hour(1) + "\",\"6\"^OK", {0, 10, 0, 0}},
        AnswerCase{"OutsideTheSpan",
            "\"" + std::to_string(kSpan.fromHour - kHour) + "\",\"9\"^\"" + std::to_string(kSpan.toHour + kHour)
                + "\",\"9\"^\"" + Hour(3) + "\",\"1\"^OK",
            {0, 0, 0, 1}},
        AnswerCase{"NotOnTheHour",
            "\"" + std::to_string(kSpan.fromHour + 1800) + "\",\"9\"^\"" + Hour(0) + "\",\"1\"^OK", {1, 0, 0, 0}},
        AnswerCase{"NegativeOrSignedOrBroken",
            "\"" + Hour(0) + "\",\"-5\"^\"" + Hour(1) + "\",\"+5\"^\"" + Hour(2) + "\",\"5x\"^\"" + Hour(3)
                + "\",\"\"^\"-" + Hour(0) + "\",\"1\"^OK",
            {0, 0, 0, 0}},
        AnswerCase{"TooFewOrTooManyValues",
            "\"" + Hour(0) + "\"^\"" + Hour(1) + "\",\"2\",\"3\"^\"" + Hour(2) + "\",\"3\"^OK", {0, 0, 3, 0}},
        AnswerCase{"CountBeyondInt64",
            "\"" + Hour(0) + "\",\"9223372036854775808\"^\"" + Hour(1) + "\",\"99999999999999999999999\"^OK",
            {0, 0, 0, 0}},
        AnswerCase{"SumsSaturate",
            "\"" + Hour(0) + "\",\"9223372036854775807\"^\"" + Hour(0) + "\",\"9223372036854775807\"^\"" + Hour(0)
                + "\",\"1\"^OK",
            {kLargest, 0, 0, 0}},
        AnswerCase{"BlanksAndMissingQuotes", " \"" + Hour(0) + "\" , 3 ^" + Hour(1) + ",\" 4 \"^OK\r\n", {3, 4, 0, 0}},
        AnswerCase{"LeadingZeros", "\"0" + Hour(0) + "\",\"007\"^OK", {7, 0, 0, 0}},
        AnswerCase{"OkAnywhere", "OK^\"" + Hour(0) + "\",\"1\"", {1, 0, 0, 0}},
        AnswerCase{"EmptyRecords", "^^\"" + Hour(1) + "\",\"2\"^^^OK^", {0, 2, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Lowercase "ok" does not count, and neither does a well-formed record without "OK"; hits stays
// empty rather than being filled with zeros.
TEST(HistoryAnswer, AnAnswerWithoutOkIsACounterThatKeepsNoHistory)
{
    for (const char* answer : {"", "BADREQUEST", "BAD", "<html>Not here</html>", "ok", "\"1743379200\",\"5\""}) {
        const HourlyHits read = ReadHistoryAnswer(answer, kSpan);
        EXPECT_FALSE(read.kept) << answer;
        EXPECT_TRUE(read.hits.empty()) << answer;
    }
}

// Three spans are refused: one starting a second after the hour, one running backwards, and one of
// kMaxHistoryHours + 1 hours. Each reads no hours, even though the answer itself is good.
TEST(HistoryAnswer, ASpanTheCounterWouldRefuseReadsNoHours)
{
    const std::string answer = "\"" + Hour(0) + "\",\"5\"^OK";
    for (HourSpan span : {HourSpan{kSpan.fromHour + 1, kSpan.toHour}, HourSpan{kSpan.toHour, kSpan.fromHour},
             HourSpan{kSpan.fromHour, kSpan.fromHour + kMaxHistoryHours * kHour}}) {
        EXPECT_FALSE(IsValidSpan(span));
        EXPECT_TRUE(ReadHistoryAnswer(answer, span).hits.empty());
    }
    // Ending (kMaxHistoryHours - 1) hours after the start gives exactly kMaxHistoryHours counts,
    // the longest span accepted.
    const HourSpan longest{kSpan.fromHour, kSpan.fromHour + (kMaxHistoryHours - 1) * kHour};
    EXPECT_TRUE(IsValidSpan(longest));
    EXPECT_EQ(ReadHistoryAnswer(answer, longest).hits.size(), static_cast<std::size_t>(kMaxHistoryHours));
}

TEST(HistoryAnswer, TheStateRecordSaysWhenTheHistoryBegins)
{
    // The history start is the tenth value of the state record; the lambda puts it there as given,
    // quoted or not.
    const auto state = [](const std::string& historyFrom) {
        return R"("1743417000","0","","","0","0","","","",)" + historyFrom + R"(,"0","1048576"^OK)";
    };
    EXPECT_EQ(ReadHistoryStart(state("\"1740783600\"")), 1740783600);
    // Columns added later are passed over; a counter with no hits yet says nothing.
    EXPECT_EQ(ReadHistoryStart(R"("1","0","","","0","0","","","","3600","0","1","","new"^OK)"), 3600);
    // No start is read from an empty, off-hour, negative or non-digit value, a bare status code, a
    // record with only nine values, or a record cut off partway.
    for (const std::string& answer : {state("\"\""), state("\"1740783601\""), state("\"-3600\""),
             state("\"17407836OO\""), std::string("BADREQUEST"), std::string("OK"),
             std::string(R"("1","0","","","0","0","","","")"), state("\"1740783600\"").substr(0, 40)})
        EXPECT_FALSE(ReadHistoryStart(answer)) << answer;
}
