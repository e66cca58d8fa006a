/*
 * Table-driven checks of the three answer readers, which turn the server's quoted, "^"-separated
 * records into rows of cells, a hit total and an outcome: Complete, NoRecords or StoppedShort.
 * AnswerReading is templated on the reader function so that one Check serves every suite, and each
 * case gives the input, the expected outcome, the cells of each row and a total. A separate test
 * checks the period reader's extra sums.
 */
#include "stats/StatisticsAnswer.h"

#include "support/CellRows.h"

#include <gtest/gtest.h>

#include <ostream>

using Outcome = StatisticsAnswer::Outcome;
using Rows = CellRows;

// rows lists the cells of each row in display order; a row that was cut short lists only the cells
// it reached.
struct AnswerCase {
    const char* name;
    std::string answer;
    Outcome outcome;
    Rows rows;
    std::int64_t total;
};

// gtest prints a failing case by its name through this overload.
void PrintTo(const AnswerCase& answerCase, std::ostream* out)
{
    *out << answerCase.name;
}

// Both lists read their answers the same way; the cases differ in the record layout only.
template <StatisticsAnswer (*Read)(std::string_view)> class AnswerReading : public testing::TestWithParam<AnswerCase> {
protected:
    void Check()
    {
        const StatisticsAnswer read = Read(GetParam().answer);
        EXPECT_EQ(read.outcome, GetParam().outcome);
        EXPECT_EQ(RowsOf(read.rows), GetParam().rows);
        // The total is compared only for complete answers; stopped cases carry 0, which is not
        // checked.
        if (GetParam().outcome == Outcome::Complete) {
            EXPECT_EQ(read.total, GetParam().total);
        }
    }
};

// Page rows read as URL, hits, an empty third cell and the code.
class PageListAnswer : public AnswerReading<ReadPageListAnswer> { };
class RefererAnswer : public AnswerReading<ReadRefererAnswer> { };

TEST_P(PageListAnswer, GivesRowsTotalAndHowFarItGot)
{
    Check();
}

TEST_P(RefererAnswer, GivesRowsTotalAndHowFarItGot)
{
    Check();
}

// Hits are trimmed in the cell (" 12 " becomes "12") and summed as signed 32-bit numbers into a
// 64-bit total: "many" and the overflowing 2147483648 add 0, "+3" and "-1" add 3 and -1, giving 2.
// A comma inside the URL splits it, so "b.php" lands in the hits cell and adds 0. Every "^OK" is
// removed before anything else, and only once, so "^O^OKK" leaves a trailing "^OK". That marker
// splits off a one-field line, which gives an empty caption and stops the reading.
INSTANTIATE_TEST_SUITE_P(Answers, PageListAnswer,
    testing::Values(AnswerCase{"TwoPages", R"("17","/index.php","250"^"18","/contact.php","12"^OK)", Outcome::Complete,
                        {{"/index.php", "250", "", "17"}, {"/contact.php", "12", "", "18"}}, 262},
        AnswerCase{"OkAloneHasNoRecords", "OK", Outcome::NoRecords, {}, 0},
        AnswerCase{"EndMarkerAloneIsAnEmptyList", "^OK", Outcome::Complete, {}, 0},
        AnswerCase{"LineBreakAfterEndMarker", "\"1\",\"/a\",\"5\"^OK\r\n", Outcome::Complete, {{"/a", "5", "", "1"}}, 5},
        AnswerCase{
            "LineBreakBeforeFirstRecordStopsAtOnce", "\r\n\"1\",\"/a\",\"5\"^OK", Outcome::StoppedShort, {{""}}, 0},
        AnswerCase{
            "CommaInUrlShiftsFields", R"("17","/a,b.php","250"^OK)", Outcome::Complete, {{"/a", "b.php", "", "17"}}, 0},
        AnswerCase{"LeadingZerosAndBlanksInHits", "\"1\",\"/a\",\"007\"^\"2\",\"/b\",\" 12 \"^OK", Outcome::Complete,
            {{"/a", "007", "", "1"}, {"/b", "12", "", "2"}}, 19},
        AnswerCase{"NotANumberCountsZero", R"("1","/a","many"^"2","/b","+3"^"3","/c","-1"^"4","/d","2147483648"^OK)",
            Outcome::Complete, {{"/a", "many", "", "1"}, {"/b", "+3", "", "2"}, {"/c", "-1", "", "3"}, {"/d", "2147483648", "", "4"}},
            2},
        AnswerCase{"TotalAboveThirtyTwoBits", R"("1","/a","2147483647"^"2","/b","2147483647"^OK)", Outcome::Complete,
            {{"/a", "2147483647", "", "1"}, {"/b", "2147483647", "", "2"}}, 4294967294},
        AnswerCase{"ShortLineKeepsRowsBeforeAndItsUrl", R"("1","/a","5"^"2","/b"^"3","/c","7"^OK)",
            Outcome::StoppedShort, {{"/a", "5", "", "1"}, {"/b\""}}, 0},
        AnswerCase{"OneFieldLineGivesAnEmptyCaption", R"("1","/a","5"^"junk"^OK)", Outcome::StoppedShort,
            {{"/a", "5", "", "1"}, {""}}, 0},
        AnswerCase{"ErrorPageContainingOk", "<html>Not OK</html>", Outcome::StoppedShort, {{""}}, 0},
        AnswerCase{"BytesKeptAsSent", "\"\x01\",\"/caf\xe9\",\"1\"^OK", Outcome::Complete, {{"/caf\xe9", "1", "", ""}}, 1},
        // Every "^OK" goes before anything else is looked at, wherever it stands.
        AnswerCase{"EndMarkerWithinALineGoes", R"("1","/a^OKb","5"^OK)", Outcome::Complete, {{"/ab", "5", "", "1"}}, 5},
        AnswerCase{"EndMarkerGoneJoinsFields", R"("1"^OK,"/a","5"^OK)", Outcome::Complete, {{"/a", "5", "", "1"}}, 5},
        AnswerCase{"EndMarkerBetweenCrAndLfLeavesOneBreak", "\"1\",\"/a\",\"5\"\r^OK\n\"2\",\"/b\",\"6\"^OK",
            Outcome::Complete, {{"/a", "5", "", "1"}, {"/b", "6", "", "2"}}, 11},
        AnswerCase{"OkLeftByEndMarkersHasNoRecords", "^OKO^OKK^OK", Outcome::NoRecords, {}, 0},
        AnswerCase{"EndMarkersAreNotLookedForTwice", R"("1","/a","5"^O^OKK)", Outcome::StoppedShort,
            {{"/a", "5", "", "1"}, {""}}, 0},
        AnswerCase{"BreakBeforeTheLastEndMarkerStartsNoLine", R"("1","/a","5"^^OK)", Outcome::Complete,
            {{"/a", "5", "", "1"}}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Referer rows read as domain, keyword, type, hits and code. Only a flag of exactly "1" gives No
// Advertising; "0", "2", an empty flag and " 1" all give Advertising. A short record keeps the
// cells it reached, and fields past the fifth are dropped.
INSTANTIATE_TEST_SUITE_P(Answers, RefererAnswer,
    testing::Values(AnswerCase{"EmptyKeyword", R"("5","searchsite","","1","40"^OK)", Outcome::Complete,
                        {{"searchsite", "", "No Advertising", "40", "5"}}, 40},
        AnswerCase{"OnlyExactlyOneIsNoAdvertising",
            R"("1","a","k","0","1"^"2","b","k","2","1"^"3","c","k","","1"^"4","d","k"," 1","1"^"5","e","k","1","1"^OK)",
            Outcome::Complete,
            {{"a", "k", "Advertising", "1", "1"}, {"b", "k", "Advertising", "1", "2"},
                {"c", "k", "Advertising", "1", "3"}, {"d", "k", "Advertising", "1", "4"},
                {"e", "k", "No Advertising", "1", "5"}},
            5},
        AnswerCase{"OkAlone", "OK", Outcome::NoRecords, {}, 0},
        AnswerCase{"ShortLineKeepsTheCellsItReached", R"("1","a","k","1","3"^"2","b","k2","1"^OK)",
            Outcome::StoppedShort, {{"a", "k", "No Advertising", "3", "1"}, {"b", "k2", "Advertising"}}, 0},
        AnswerCase{"ExtraFieldsIgnored", R"("1","a","k","1","3","x"^OK)", Outcome::Complete,
            {{"a", "k", "No Advertising", "3", "1"}}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Period rows read as URL, all-time hits, period hits, code and referred views.
class PeriodPageListAnswer : public AnswerReading<ReadPeriodPageListAnswer> { };

TEST_P(PeriodPageListAnswer, GivesRowsTotalAndHowFarItGot)
{
    Check();
}

// A three-field record, as action 3 sends, stops after the URL cell.
INSTANTIATE_TEST_SUITE_P(Answers, PeriodPageListAnswer,
    testing::Values(AnswerCase{"TwoPagesOneWithoutHitsInThePeriod",
                        R"("17","/index.php","250","40","3"^"18","/contact.php","12","0","0"^OK)", Outcome::Complete,
                        {{"/index.php", "250", "40", "17", "3"}, {"/contact.php", "12", "0", "18", "0"}}, 262},
        AnswerCase{"NoPages", "OK", Outcome::NoRecords, {}, 0},
        // An action 3 record, four values short of what the period's list sends.
        AnswerCase{"RecordOfTheListOfAllTimeStops", R"("17","/index.php","250"^OK)", Outcome::StoppedShort,
            {{"/index.php"}}, 0}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(PeriodPageListAnswerSums, AddUpThePeriodsHitsAndTheReferredOnesBesideTheTotalOfAllTime)
{
    const StatisticsAnswer read
        = ReadPeriodPageListAnswer(R"("1","/a","100","40","30"^"2","/b","7","5","9"^"3","/c","1","x","2"^OK)");
    EXPECT_EQ(read.total, 108);
    EXPECT_EQ(read.periodTotal, 45);
    // A page can show more referred views than hits (days reach past the period's hours).
    EXPECT_EQ(read.referredTotal, 41);
}
