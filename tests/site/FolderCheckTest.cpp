// Test in the Settings window: one sentence for what the counter's folder answers.
#include "site/FolderCheck.h"

#include "counter/CounterErrors.h"
#include "site/SiteUrl.h"
#include "support/RecordingServer.h"

#include <gtest/gtest.h>

namespace {

const std::string kKey(64, 'a');

struct Counter {
    ServerAnswer check = ServerAnswer::Text("OK");
    bool hasKey = false; // refuses what is not signed
    bool mainPath = true;
};

} // namespace

TEST(FolderCheck, SaysWhatWorksAndWhatNot)
{
    struct Case {
        const char* name;
        Counter counter;
        std::string key;
        std::string expected; // the start of the sentence
    };
    const std::vector<Case> cases{
        {"not the counter's folder", {ServerAnswer::Text("<html>home</html>")}, "", " answers, but not as the counter"},
        {"nothing there", {ServerAnswer::Text("Not Found", 404)}, "", "Nothing answers at "},
        {"database refuses", {ServerAnswer::Text("DBFAIL")}, "", counter::CounterErrorText("DBFAIL")},
        {"no include path", {.mainPath = false}, "", "The counter and its database work, but showmainpath.php"},
        {"all fine without a key", {}, "", "The counter and its database work. It has no key yet"},
        {"all fine, key not uploaded", {}, kKey, "The counter and its database work, but the counter has no key"},
        {"all fine with a key", {.hasKey = true}, kKey, "Everything works"},
        {"another key", {ServerAnswer::Text("WRONGKEY"), true}, kKey, "The counter answers, but holds another key"},
        {"a key, the program none", {.hasKey = true}, "", "The counter answers, but has a key and this program none"},
    };
    for (const Case& c : cases) {
        RecordingServer server;
        server.Answer("/c/actions.php", [&](const RecordedRequest& request) {
            if (c.counter.hasKey && request.Field("signature").empty())
                return ServerAnswer::Text("UNSIGNED");
            return c.counter.check;
        });
        if (c.counter.mainPath)
            server.Answer("/c/showmainpath.php", [&](const RecordedRequest& request) {
                return ServerAnswer::Text(c.counter.hasKey && request.query.find("signature=") == std::string::npos
                        ? "UNSIGNED"
                        : "/srv/www/c/main.php");
            });
        net::HttpClient client{[] {}};
        const std::string said = CheckCounterFolder(client, {server.Url("/c"), c.key});
        const std::size_t at = said.find(c.expected);
        EXPECT_TRUE(at == 0 || (c.expected.starts_with(" ") && at != std::string::npos)) << c.name << ": " << said;
    }
    net::HttpClient client{[] {}};
    EXPECT_EQ(CheckCounterFolder(client, {"example.com/counter", ""}), kSiteUrlNotWebText);
    // The sentence names the address without the password in it.
    const std::string said = CheckCounterFolder(client, {"http://me:s3cret@127.0.0.1:1/c", ""});
    EXPECT_NE(said.find("http://me@127.0.0.1:1/c/actions.php"), std::string::npos) << said;
    EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
}
