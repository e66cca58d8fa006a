#include "counter/CounterRequests.h"
#include "counter/CounterErrors.h"

#include "support/RecordingServer.h"

#include <gtest/gtest.h>

using counter::Action;

namespace {

class CounterRequests : public testing::Test {
protected:
    RecordingServer server;
    net::HttpClient client{[] {}};
};

} // namespace

TEST_F(CounterRequests, EveryActionGoesToActionsPhpWithItsNumberFirstAndEndLast)
{
    server.Answer("/site/actions.php", ServerAnswer::Text("OK"));
    const std::string site = server.Url("/site");
    EXPECT_EQ(counter::PostAction(client, site, Action::Check), "OK");
    counter::PostAction(client, site, Action::DeletePages, {{counter::field::kDeleteIds, counter::kAllPages}});
    counter::PostAction(client, site, Action::PageList);
    counter::PostAction(client, site, Action::Referers,
        {{counter::field::kQueryType, "2"}, {counter::field::kRefererType, "1"}, {counter::field::kPageCode, "17"}});
    counter::PostAction(client, site, Action::History,
        {{counter::field::kPageCodes, counter::kRobots}, {counter::field::kFromHour, "0"},
            {counter::field::kToHour, "3600"}});

    std::vector<FieldList> sent;
    for (const RecordedRequest& request : server.Requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/site/actions.php");
        EXPECT_EQ(request.version, "HTTP/1.0");
        sent.push_back(request.Fields());
    }
    EXPECT_EQ(sent,
        (std::vector<FieldList>{{{"action", "1"}, {"end", ""}}, {{"action", "2"}, {"deleteids", "all"}, {"end", ""}},
            {{"action", "3"}, {"end", ""}},
            {{"action", "4"}, {"querytype", "2"}, {"reftype", "1"}, {"pagecod", "17"}, {"end", ""}},
            {{"action", "5"}, {"pagecods", "robots"}, {"fromhour", "0"}, {"tohour", "3600"}, {"end", ""}}}));
}

TEST_F(CounterRequests, AFailedRequestIsNoAnswerOrTheWordBadButTheCountersOwnWordsComeAsTheyAre)
{
    server.Answer("/gone/actions.php", ServerAnswer::Text("OK", 404));
    server.Answer("/bad/actions.php", ServerAnswer::Text("BAD"));
    EXPECT_EQ(counter::PostActionAnswer(client, server.Url("/gone"), Action::PageList).answer, std::nullopt);
    EXPECT_EQ(counter::PostAction(client, server.Url("/gone"), Action::PageList), "BAD");
    EXPECT_EQ(counter::PostActionAnswer(client, server.Url("/bad"), Action::PageList).answer, "BAD");
    EXPECT_FALSE(counter::HoldsOk("BAD"));
    EXPECT_TRUE(counter::HoldsOk("\"1\",\"/a\",\"2\"^OK\r\n"));
    EXPECT_FALSE(counter::HoldsOk("ok"));
}

TEST(CounterErrors, OnlyTheExactWordsHaveATextOfTheirOwn)
{
    for (const char* word : {"NOCONFIG", "DBFAIL", "READONLY", "DENIED", "DISKFULL", "COUNTFAIL", "BADREQUEST"})
        EXPECT_NE(counter::CounterErrorText(word), nullptr) << word;
    for (const char* other : {"OK", "BAD", "READONLY\r\n", "readonly", ""})
        EXPECT_EQ(counter::CounterErrorText(other), nullptr) << other;
}
