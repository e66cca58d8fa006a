// The statistics' requests as values, without a panel.
#include "stats/StatisticsRequests.h"

#include "support/RecordingServer.h"

#include <gtest/gtest.h>

namespace {

class StatisticsRequests : public testing::Test {
protected:
    RecordingServer server;
    net::HttpClient client{[] {}};
    void Answer(ServerAnswer answer) { server.Answer("/actions.php", std::move(answer)); }
};

} // namespace

TEST_F(StatisticsRequests, TheCheckPassesOnlyOnExactlyOkAndSaysWhyNot)
{
    struct Case {
        ServerAnswer answer;
        bool ok;
        net::FailureCause cause;
    };
    for (const Case& c : {Case{ServerAnswer::Text("OK"), true, net::FailureCause::None},
             Case{ServerAnswer::Text("OK\r\n"), false, net::FailureCause::UnusableAnswer},
             Case{ServerAnswer::Text("READONLY"), false, net::FailureCause::UnusableAnswer},
             Case{ServerAnswer::Text("READONLY", 500), false, net::FailureCause::Status},
             Case{ServerAnswer::Reset(), false, net::FailureCause::Broken}}) {
        Answer(c.answer);
        const CounterConfirmation check = CheckCounter(client, counter::Site{server.Url(), {}});
        EXPECT_EQ(check.ok, c.ok);
        EXPECT_EQ(check.failure.cause, c.cause);
    }
    EXPECT_EQ(server.LastRequest().Fields(), (FieldList{{"action", "1"}, {"end", ""}}));
}

TEST_F(StatisticsRequests, AListComesReadWhenItHoldsOkAndNotOtherwise)
{
    Answer(ServerAnswer::Text(R"("17","/index.php","250"^OK)"
                              "\r\n"));
    const std::optional<StatisticsAnswer> pages = RequestPageList(client, counter::Site{server.Url(), {}}).answer;
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->outcome, StatisticsAnswer::Outcome::Complete);
    EXPECT_EQ(pages->total, 250);
    EXPECT_EQ(pages->rows.Cell(0, static_cast<std::size_t>(PageCell::PageCode)), "17");

    Answer(ServerAnswer::Text("OK"));
    EXPECT_EQ(RequestPageList(client, counter::Site{server.Url(), {}}).answer->outcome, StatisticsAnswer::Outcome::NoRecords);
    for (ServerAnswer failure : {ServerAnswer::Text("Database error"), ServerAnswer::Text("OK", 500),
             ServerAnswer::Text("ok"), ServerAnswer::Reset()}) {
        Answer(failure);
        EXPECT_FALSE(RequestPageList(client, counter::Site{server.Url(), {}}).answer);
    }
}

TEST_F(StatisticsRequests, RefererChoicesGoAsTheCounterCodesThem)
{
    Answer(ServerAnswer::Text(R"("5","searchsite","","1","40"^OK)"));
    const std::optional<StatisticsAnswer> referers = RequestReferers(client, counter::Site{server.Url(), {}}, {2, 1, "17"}).answer;
    EXPECT_EQ(server.LastRequest().Fields(),
        (FieldList{{"action", "4"}, {"querytype", "2"}, {"reftype", "2"}, {"pagecod", "17"}, {"end", ""}}));
    ASSERT_TRUE(referers);
    EXPECT_EQ(referers->rows.Cell(0, static_cast<std::size_t>(RefererCell::Type)), "No Advertising");
}

TEST_F(StatisticsRequests, ADeletionIsConfirmedOnlyByExactlyOk)
{
    Answer(ServerAnswer::Text("OK"));
    EXPECT_TRUE(RequestDeletion(client, counter::Site{server.Url(), {}}, "17,20").ok);
    EXPECT_EQ(server.LastRequest().Fields(), (FieldList{{"action", "2"}, {"deleteids", "17,20"}, {"end", ""}}));
    Answer(ServerAnswer::Text("OK\r\n"));
    EXPECT_FALSE(RequestDeletion(client, counter::Site{server.Url(), {}}, "all").ok);
}

TEST(DeleteList, CodesJoinAsTheCounterTakesThemEmptyOnesIncluded)
{
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases{
        {{}, ""},
        {{"17", "20"}, "17,20"},
        {{"", "5", "", "6"}, "5,,6"},
        {{"5", ""}, "5,"},
        {{"", ""}, ""},
    };
    for (const auto& [codes, list] : cases)
        EXPECT_EQ(DeleteListOf(codes), list);
}

TEST(ReferersMatchHours, OnlyADayOffUtcMidnightsLeavesTheShareUnsaid)
{
    constexpr std::int64_t hour = kSecondsPerHour;
    constexpr std::int64_t midnight = 1'765'584'000; // 2025-12-13 00:00 UTC
    const struct {
        const char* name;
        HourSpan hours;
        bool match;
    } cases[] = {
        {"a UTC day", {midnight, midnight + 23 * hour}, true},
        {"a Berlin day, 23:00 to 23:00 UTC", {midnight - hour, midnight + 22 * hour}, false},
        {"a Berlin day of 25 hours", {midnight - 2 * hour, midnight + 22 * hour}, false},
        {"a New York day", {midnight + 5 * hour, midnight + 28 * hour}, false},
        {"7 Berlin days", {midnight - 7 * 24 * hour - hour, midnight - hour + 8 * hour}, true},
        {"30 New York days", {midnight - 30 * 24 * hour + 5 * hour, midnight + 2 * hour}, true},
    };
    for (const auto& row : cases)
        EXPECT_EQ(ReferersMatchHours(row.hours), row.match) << row.name;
}
