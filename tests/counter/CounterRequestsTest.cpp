/*
 * Tests how counter requests are built against a recording server. Each action is posted to
 * actions.php as form fields, with its number first and an empty end field last. When the site has
 * a key, signtime, signnonce and signature fields are inserted before end. The fixture shares one
 * RecordingServer and one HttpClient; each test registers answers first and then inspects the
 * recorded requests. Separate tests cover the signed-text layout, key and nonce generation, answer
 * handling, the openness probe and the error words.
 */
#include "counter/CounterRequests.h"
#include "counter/RequestSigning.h"
#include "counter/CounterErrors.h"

#include "support/RecordingServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using counter::Action;

namespace {

// 64 lower-case characters, the form IsCounterKey accepts below.
const std::string kKey(64, 'a');

// Unix time in seconds, compared against signtime with a 5-second tolerance.
std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class CounterRequests : public testing::Test {
protected:
    // Asks every action once, the way the program asks them.
    void AskEveryAction(const counter::Site& site)
    {
        using namespace counter::field;
        // The calls follow the row order of kEveryActionsFields, so recorded request i pairs with
        // row i.
        counter::PostAction(client, site, Action::Check);
        counter::PostAction(client, site, Action::DeletePages, {{kDeleteIds, counter::kAllPages}});
        counter::PostAction(client, site, Action::PageList);
        counter::PostAction(client, site, Action::Referers, {{kQueryType, "2"}, {kRefererType, "1"}, {kPageCode, "17"}});
        counter::PostAction(
            client, site, Action::History, {{kPageCodes, counter::kRobots}, {kFromHour, "0"}, {kToHour, "3600"}});
    }

    // Each action's fields as they appear on the wire, without signing fields or end; the tests
    // add or check those themselves.
    const std::vector<FieldList> kEveryActionsFields{{{"action", "1"}}, {{"action", "2"}, {"deleteids", "all"}},
        {{"action", "3"}}, {{"action", "4"}, {"querytype", "2"}, {"reftype", "1"}, {"pagecod", "17"}},
        {{"action", "5"}, {"pagecods", "robots"}, {"fromhour", "0"}, {"tohour", "3600"}}};

    RecordingServer server;
    net::HttpClient client{[] {}};
};

} // namespace

// An unsigned request is a POST over HTTP/1.0 carrying exactly the asked fields plus end.
TEST_F(CounterRequests, WithoutAKeyEveryActionGoesToActionsPhpWithItsNumberFirstAndEndLast)
{
    server.Answer("/site/actions.php", ServerAnswer::Text("OK"));
    AskEveryAction({server.Url("/site"), ""});

    std::vector<FieldList> sent;
    for (const RecordedRequest& request : server.Requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/site/actions.php");
        EXPECT_EQ(request.version, "HTTP/1.0");
        sent.push_back(request.Fields());
    }
    std::vector<FieldList> expected = kEveryActionsFields;
    for (FieldList& fields : expected)
        fields.emplace_back("end", "");
    EXPECT_EQ(sent, expected);
}

// The signature is recomputed over the script name, the asked fields, the time and the nonce only;
// end and the signing fields are outside the signed text. The key must not appear in the body or
// in any form part, and all five nonces must differ.
TEST_F(CounterRequests, WithAKeyEveryActionIsSignedBeforeEndAndTheKeyNeverTravels)
{
    server.Answer("/site/actions.php", ServerAnswer::Text("OK"));
    AskEveryAction({server.Url("/site"), kKey});

    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), kEveryActionsFields.size());
    std::set<std::string> nonces;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        const FieldList fields = requests[i].Fields();
        const FieldList& asked = kEveryActionsFields[i];
        // Check sends one field, so five are expected: action, signtime, signnonce, signature and
        // end.
        ASSERT_EQ(fields.size(), asked.size() + 4);
        EXPECT_EQ(FieldList(fields.begin(), fields.begin() + asked.size()), asked);
        const std::string time = requests[i].Field("signtime");
        const std::string nonce = requests[i].Field("signnonce");
        EXPECT_EQ(fields[asked.size()].first, "signtime");
        EXPECT_EQ(fields[asked.size() + 1].first, "signnonce");
        EXPECT_EQ(fields[asked.size() + 2].first, "signature");
        EXPECT_EQ(fields.back(), (std::pair<std::string, std::string>{"end", ""}));
        EXPECT_NEAR(std::stoll(time), Now(), 5);
        EXPECT_EQ(nonce.size(), 32u);
        nonces.insert(nonce);
        EXPECT_EQ(requests[i].Field("signature"),
            counter::SignatureOf(kKey, counter::SignedText("actions.php", asked, time, nonce)));
        EXPECT_EQ(requests[i].body.find(kKey), std::string::npos);
        for (const FormPart& part : requests[i].parts)
            EXPECT_EQ(part.value.find(kKey), std::string::npos);
    }
    EXPECT_EQ(nonces.size(), requests.size());
}

// Without a key, GET carries no query at all. With a key, the query is
// "signtime=…&signnonce=…&signature=…", signed over an empty field list.
TEST_F(CounterRequests, TheMainPathIsAskedWithItsSignatureInTheQueryAndWithoutAKeyAsBefore)
{
    server.Answer("/site/showmainpath.php", ServerAnswer::Text("/srv/site/counter/count.php"));
    EXPECT_EQ(counter::GetMainPathAnswer(client, {server.Url("/site"), ""}), "/srv/site/counter/count.php");
    EXPECT_EQ(server.LastRequest().method, "GET");
    EXPECT_EQ(server.LastRequest().query, "");

    EXPECT_EQ(counter::GetMainPathAnswer(client, {server.Url("/site"), kKey}), "/srv/site/counter/count.php");
    const std::string query = server.LastRequest().query;
    const std::size_t time = query.find("signtime="), nonce = query.find("&signnonce="),
                      signature = query.find("&signature=");
    ASSERT_EQ(time, 0u);
    ASSERT_NE(nonce, std::string::npos);
    ASSERT_NE(signature, std::string::npos);
    // 9 is the length of "signtime=", and 11 is the length of both "&signnonce=" and
    // "&signature=".
    const std::string timeValue = query.substr(9, nonce - 9);
    const std::string nonceValue = query.substr(nonce + 11, signature - nonce - 11);
    EXPECT_EQ(query.substr(signature + 11),
        counter::SignatureOf(kKey, counter::SignedText("showmainpath.php", {}, timeValue, nonceValue)));

    // No answer is registered for /gone, so the request fails and yields nullopt.
    EXPECT_EQ(counter::GetMainPathAnswer(client, {server.Url("/gone"), kKey}), std::nullopt);
}

// A failed request gives no answer from PostActionAnswer, while PostAction reports it as "BAD",
// the same as the counter's own refusal. HoldsOk is case-sensitive and finds OK after the ^ of a
// list answer.
TEST_F(CounterRequests, AFailedRequestIsNoAnswerOrTheWordBadButTheCountersOwnWordsComeAsTheyAre)
{
    server.Answer("/gone/actions.php", ServerAnswer::Text("OK", 404));
    server.Answer("/bad/actions.php", ServerAnswer::Text("BAD"));
    EXPECT_EQ(counter::PostActionAnswer(client, {server.Url("/gone"), kKey}, Action::PageList).answer, std::nullopt);
    EXPECT_EQ(counter::PostAction(client, {server.Url("/gone"), ""}, Action::PageList), "BAD");
    EXPECT_EQ(counter::PostActionAnswer(client, {server.Url("/bad"), ""}, Action::PageList).answer, "BAD");
    EXPECT_FALSE(counter::HoldsOk("BAD"));
    EXPECT_TRUE(counter::HoldsOk("\"1\",\"/a\",\"2\"^OK\r\n"));
    EXPECT_FALSE(counter::HoldsOk("ok"));
}

// The probe always sends an unsigned Check. UNSIGNED means closed; OK or DBFAIL means open. A
// failed HTTP status means unknown, even when the body says UNSIGNED.
TEST_F(CounterRequests, AStrangersUnsignedCheckTellsWhetherTheCounterIsOpen)
{
    struct Case {
        ServerAnswer answer;
        counter::Openness openness;
    };
    const std::vector<Case> cases{{ServerAnswer::Text("UNSIGNED"), counter::Openness::Closed},
        {ServerAnswer::Text("OK"), counter::Openness::Open},
        // Past the gate into the database: it answers strangers too.
        {ServerAnswer::Text("DBFAIL"), counter::Openness::Open},
        {ServerAnswer::Text("UNSIGNED", 404), counter::Openness::Unknown}};
    for (const Case& c : cases) {
        server.Answer("/site/actions.php", c.answer);
        EXPECT_EQ(counter::AskOpenness(client, server.Url("/site")), c.openness) << c.answer.body;
        EXPECT_EQ(server.LastRequest().Fields(), (FieldList{{"action", "1"}, {"end", ""}}));
    }
}

TEST(RequestSigning, TheSignatureIsHmacSha256OfTheKeysText)
{
    // RFC 4231, test case 2.
    EXPECT_EQ(counter::SignatureOf("Jefe", "what do ya want for nothing?"),
        "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// Each piece is written as its length, a colon, its bytes and a newline: first a fixed tag, then
// the script name, each field name and value in order, the time and the nonce. For example,
// "actions.php" becomes "11:actions.php". The length prefixes keep "deleteids"/"1" apart from
// "deleteid"/"s1". Field order matters, and so does an extra end field.
TEST(RequestSigning, NoTwoDifferentRequestsShareTheSignedText)
{
    const std::string base = counter::SignedText("actions.php", {{"action", "2"}, {"deleteids", "1"}}, "100", "n");
    EXPECT_EQ(base, "26:tallywick-signed-request-1\n11:actions.php\n6:action\n1:2\n9:deleteids\n1:1\n3:100\n1:n\n");
    const std::vector<std::string> others{
        counter::SignedText("showmainpath.php", {{"action", "2"}, {"deleteids", "1"}}, "100", "n"),
        counter::SignedText("actions.php", {{"action", "2"}, {"deleteids", "12"}}, "100", "n"),
        counter::SignedText("actions.php", {{"action", "2"}, {"deleteid", "s1"}}, "100", "n"),
        counter::SignedText("actions.php", {{"deleteids", "1"}, {"action", "2"}}, "100", "n"),
        counter::SignedText("actions.php", {{"action", "2"}, {"deleteids", "1"}, {"end", ""}}, "100", "n"),
        counter::SignedText("actions.php", {{"action", "2"}, {"deleteids", "1"}}, "101", "n"),
        counter::SignedText("actions.php", {{"action", "2"}, {"deleteids", "1"}}, "100", "m"),
    };
    for (const std::string& other : others)
        EXPECT_NE(other, base);
}

// A valid key is exactly 64 lower-case characters; upper case, 63, 65 and empty are rejected.
// Nonces are 32 characters and differ between calls.
TEST(RequestSigning, KeysAndOneTimeValuesAreFreshHexOfTheirSize)
{
    const std::string first = counter::MakeCounterKey();
    const std::string second = counter::MakeCounterKey();
    EXPECT_TRUE(counter::IsCounterKey(first));
    EXPECT_NE(first, second);
    EXPECT_EQ(counter::MakeNonce().size(), 32u);
    EXPECT_NE(counter::MakeNonce(), counter::MakeNonce());
    for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'), std::string()})
        EXPECT_FALSE(counter::IsCounterKey(bad)) << bad;
}

// Matching is exact and case-sensitive, with no trailing whitespace allowed. A refusal must be a
// whole word at the start, or CLOCKOFF with or without a number, so "CLOCKOFFS" and
// "/srv/UNSIGNED" do not count.
TEST(CounterErrors, OnlyTheExactWordsHaveATextOfTheirOwn)
{
    for (const char* word : {"NOCONFIG", "DBFAIL", "READONLY", "DENIED", "DISKFULL", "COUNTFAIL", "BADREQUEST",
             "UNSIGNED", "WRONGKEY", "REPLAY"})
        EXPECT_NE(counter::CounterErrorText(word), "") << word;
    for (const char* other : {"OK", "BAD", "READONLY\r\n", "readonly", "", "CLOCKOFFS", "UNSIGNED "})
        EXPECT_EQ(counter::CounterErrorText(other), "") << other;
    for (const char* refusal : {"UNSIGNED", "WRONGKEY", "REPLAY", "CLOCKOFF 12", "CLOCKOFF"})
        EXPECT_TRUE(counter::IsRefusal(refusal)) << refusal;
    for (const char* other : {"DBFAIL", "OK", "CLOCKOFFS", "/srv/UNSIGNED"})
        EXPECT_FALSE(counter::IsRefusal(other)) << other;
}

// The number after CLOCKOFF is the server's Unix time. A server 14 minutes earlier means this
// clock is 14 minutes ahead. 61 seconds later shows as 1 minute behind, and three days (3 × 86400
// s) as 4320 minutes. Without a number, a generic text is given.
TEST(CounterErrors, AClockRefusalSaysByHowManyMinutesThisComputersClockIsOff)
{
    const std::int64_t now = Now();
    EXPECT_NE(counter::CounterErrorText("CLOCKOFF " + std::to_string(now - 14 * 60)).find("is 14 minutes ahead of"),
        std::string::npos);
    EXPECT_NE(counter::CounterErrorText("CLOCKOFF " + std::to_string(now + 61)).find("is 1 minute behind"),
        std::string::npos);
    EXPECT_NE(counter::CounterErrorText("CLOCKOFF " + std::to_string(now + 3 * 86400)).find("4320 minutes behind"),
        std::string::npos);
    EXPECT_NE(counter::CounterErrorText("CLOCKOFF").find("more than 10 minutes"), std::string::npos);
}
