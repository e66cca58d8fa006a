// A counter with a key in config.php answers only the program that holds the key: everyone
// else, an older program included, gets a refusal word and changes nothing; a counter without
// a key answers as it always did, whether the program signs or not.

#include "server/CounterFixture.h"

#include "counter/CounterRequests.h"
#include "counter/RequestSigning.h"

#include <chrono>

namespace {

const std::string kKey = std::string(32, 'a') + std::string(32, '5');

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A multipart form exactly as sent on the wire, "end" last; captured once, it can be sent
// again byte for byte.
std::string RawForm(int port, const net::Form& fields)
{
    const std::string boundary = "----gate7f3a";
    std::string body;
    for (const auto& [name, value] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"end\"\r\n\r\n\r\n--" + boundary + "--\r\n";
    return "POST /counter/actions.php HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nContent-Type: multipart/form-data; boundary=" + boundary
        + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// `fields` with the signature of `key` at `time`.
net::Form Signed(const std::string& key, net::Form fields, std::int64_t time, const std::string& script = "actions.php")
{
    const net::Form signature = counter::SignatureFields(key, script, fields, time, counter::MakeNonce());
    fields.insert(fields.end(), signature.begin(), signature.end());
    return fields;
}

class CounterGate : public CounterServer {
protected:
    // config.php with a key (or another one), as Settings writes it; the stack's own afterwards.
    void UseKey(const std::string& key)
    {
        ServerSettings settings = stack->CounterSettings();
        settings.key = key;
        stack->WriteConfig(stack->CounterFolder(), settings);
    }
    void TearDown() override
    {
        if (stack)
            stack->WriteConfig(stack->CounterFolder(), stack->CounterSettings());
        CounterServer::TearDown();
    }

    std::string Raw(const net::Form& fields) { return serverkit::SendRequest(stack->Port(), RawForm(stack->Port(), fields)).body; }
    counter::Site Program(const std::string& key) const { return {stack->CounterUrl(), key}; }
};

} // namespace

TEST_P(CounterGate, AKeyedCounterRefusesEveryoneWithoutTheKeyAndChangesNothing)
{
    View("/index.php");
    View("/contact.php");
    ASSERT_EQ(Pages().size(), 2u);
    UseKey(kKey);
    const int port = stack->Port();
    const std::int64_t now = Now();

    struct Case {
        const char* what;
        net::Form form;
        std::string refusal; // the start of the answer
    };
    net::Form changed = Signed(kKey, {{"action", "2"}, {"deleteids", "17"}}, now);
    changed[1].second = "all";
    const std::vector<Case> cases{
        {"an older program's check", {{"action", "1"}}, "UNSIGNED"},
        {"deleting everything unsigned", {{"action", "2"}, {"deleteids", "all"}}, "UNSIGNED"},
        {"the page list unsigned", {{"action", "3"}}, "UNSIGNED"},
        {"referers unsigned", {{"action", "4"}, {"querytype", "0"}, {"reftype", "1"}, {"pagecod", "1"}}, "UNSIGNED"},
        {"history unsigned", {{"action", "5"}, {"pagecods", "all"}, {"fromhour", "0"}, {"tohour", "0"}}, "UNSIGNED"},
        {"state unsigned", {{"action", "6"}}, "UNSIGNED"},
        {"a wrong key", Signed(std::string(64, 'b'), {{"action", "2"}, {"deleteids", "all"}}, now), "WRONGKEY"},
        {"a field changed after signing", changed, "WRONGKEY"},
        {"a clock 11 minutes behind", Signed(kKey, {{"action", "2"}, {"deleteids", "all"}}, now - 660),
            "CLOCKOFF "},
        {"a clock 11 minutes ahead", Signed(kKey, {{"action", "3"}}, now + 660), "CLOCKOFF "},
    };
    for (const Case& c : cases) {
        const std::string answer = Raw(c.form);
        EXPECT_TRUE(answer.starts_with(c.refusal)) << c.what << ": " << answer;
        EXPECT_EQ(answer.find("OK"), std::string::npos) << c.what;
        if (c.refusal == "CLOCKOFF ") {
            const std::string clock = answer.substr(9);
            EXPECT_TRUE(IsDecimal(clock) && std::llabs(std::stoll(clock) - now) < 60) << answer;
        }
    }
    // A hostile page's form, submitted the way a browser submits it.
    EXPECT_EQ(serverkit::SendRequest(port,
                  "POST /counter/actions.php HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: "
                  "application/x-www-form-urlencoded\r\nContent-Length: 30\r\n\r\naction=2&deleteids=all&end=end")
                  .body,
        "UNSIGNED");
    // Where the counter lies on the disk is the owner's to know.
    EXPECT_EQ(serverkit::Visit(port, "/counter/showmainpath.php", {}).body, "UNSIGNED");

    // Nothing was deleted; the program's own requests, signed, read and delete.
    net::HttpClient& http = TestHttpClient();
    EXPECT_EQ(counter::PostAction(http, Program(kKey), counter::Action::Check), "OK");
    const std::string list = counter::PostAction(http, Program(kKey), counter::Action::PageList);
    EXPECT_EQ(RowsOf(ReadPageListAnswer(list).rows).size(), 2u) << list;
    const std::optional<std::string> path = counter::GetMainPathAnswer(http, Program(kKey));
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->ends_with("/count.php")) << *path;

    // The program's Delete, captured on the wire and sent again byte for byte.
    const net::Form deletion = Signed(kKey, {{"action", "2"}, {"deleteids", "all"}}, Now());
    const std::string request = RawForm(port, deletion);
    EXPECT_EQ(serverkit::SendRequest(port, request).body, "OK");
    View("/index.php");
    EXPECT_EQ(serverkit::SendRequest(port, request).body, "REPLAY");
    EXPECT_EQ(RowsOf(ReadPageListAnswer(counter::PostAction(http, Program(kKey), counter::Action::PageList)).rows).size(), 1u);
}

// An old config.php (no key) answers the program that signs, and anyone, as before.
TEST_P(CounterGate, ACounterWithoutAKeyAnswersSignedAndUnsignedAlike)
{
    View("/index.php");
    net::HttpClient& http = TestHttpClient();
    for (const std::string& key : {kKey, std::string()}) {
        EXPECT_EQ(counter::PostAction(http, Program(key), counter::Action::Check), "OK");
        EXPECT_EQ(
            RowsOf(ReadPageListAnswer(counter::PostAction(http, Program(key), counter::Action::PageList)).rows).size(),
            1u);
        EXPECT_TRUE(counter::GetMainPathAnswer(http, Program(key)).value_or("").ends_with("/count.php"));
    }
    EXPECT_EQ(counter::AskOpenness(http, stack->CounterUrl()), counter::Openness::Open);
    UseKey(kKey);
    EXPECT_EQ(counter::AskOpenness(http, stack->CounterUrl()), counter::Openness::Closed);
}

// The gate comes before the database: with a database that cannot be reached, a request
// without the key is still refused by the gate, and the owner's own learns of the database.
TEST_P(CounterGate, TheSignatureIsCheckedBeforeTheDatabaseIsOpened)
{
    ServerSettings settings = stack->CounterSettings();
    settings.key = kKey;
    settings.hostname = "sqlite:/nonexistent-folder/counter.sqlite";
    stack->WriteConfig(stack->CounterFolder(), settings);
    EXPECT_EQ(Action({{"action", "3"}}), "UNSIGNED");
    EXPECT_EQ(Raw(Signed(std::string(64, 'b'), {{"action", "3"}}, Now())), "WRONGKEY");
    EXPECT_NE(counter::PostAction(TestHttpClient(), Program(kKey), counter::Action::Check), "OK");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CounterGate, testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, CounterGate, testing::Values(Backend::MariaDb), BackendName);
