// The counter under the web servers site owners run, each started here with a configuration
// of its own: Apache with mod_php, which honours the counter's .htaccess, and nginx with
// PHP-FPM, which ignores it, bare and with the rules an owner adds for the counter's folder.
// PHP runs as the web user there, as on a host; SQLite keeps the counts.

#include "server/ServerStack.h"

#include "net/Requests.h"
#include "servers/CounterSite.h"
#include "servers/WebServers.h"
#include "site/ServerSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

enum class Server { Apache, Nginx, NginxWithRules };

std::string ServerName(const testing::TestParamInfo<Server>& info)
{
    switch (info.param) {
    case Server::Apache: return "Apache";
    case Server::Nginx: return "Nginx";
    case Server::NginxWithRules: return "NginxWithRules";
    }
    return "";
}

// What an owner puts into nginx's server block for a counter in /counter: the files that
// .htaccess refuses on Apache, refused here too. It comes ahead of the PHP location, so it wins.
const std::string kNginxCounterRules
    = "        location ~ ^/counter/((config|database|counterdb|protocol|classify|robots|robotlist|views|spool"
      "|spoolstate|flusher|writes|sql|answers|failures|gate)\\.php|schema\\.sql|lastfailure\\.txt|spool/.*"
      "|.*\\.(sqlite3?|db3?|s3db)(-wal|-shm|-journal)?)$ {\n"
      "            deny all;\n"
      "        }\n";

const std::string kPage = "<html><body><p>An ordinary page.</p></body></html>\n";
const std::string kPassword = "secret-of-the-site";

class CounterUnderWebServer : public testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        const std::optional<std::string> php = serverkit::FindProgram("php");
        if (!php)
            GTEST_SKIP() << "php is not installed (Debian package php-cli): the counter cannot be prepared";
        const std::string missing
            = GetParam() == Server::Apache ? serverkit::WhyApacheCannotRun() : serverkit::WhyNginxCannotRun();
        if (!missing.empty())
            GTEST_SKIP() << missing;

        const std::string site = root_.File("site");
        serverkit::InstallScripts(std::string(TALLYWICK_SERVER_SCRIPTS) + "/counter", site + "/counter",
            ServerSettings{"", "sqlite:../../data/counter.sqlite", "", "", kPassword});
        WriteWholeFile(site + "/index.php", kPage);
        // The web user writes the database and its companion files beside it; the site stays root's.
        serverkit::GiveFolderTo(root_.File("data"), serverkit::WebUser());

        serverkit::WebServerOptions options;
        options.workers = 2;
        if (GetParam() == Server::NginxWithRules)
            options.directives = kNginxCounterRules;
        if (GetParam() == Server::Apache)
            port_ = apache_.emplace(site, root_.File("server"), options).Port();
        else
            port_ = nginx_.emplace(site, root_.File("server"), options).Port();
        serverkit::PreparePages(TestHttpClient(), CounterUrl(), site, {site + "/counter"});
        // What a visitor must get: the page as prepared, without its include line.
        const std::string prepared = ReadWholeFile(site + "/index.php");
        pageShown_ = prepared.substr(prepared.find('\n') + 1);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string CounterUrl() const { return Url() + "/counter"; }
    std::string Log() const { return apache_ ? apache_->Log() : nginx_ ? nginx_->Log() : ""; }

    serverkit::HttpReply View(const std::string& target)
    {
        return serverkit::Visit(
            port_, target, {{"User-Agent", "Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0"}});
    }

    TempDir root_;
    std::optional<serverkit::ApacheServer> apache_;
    std::optional<serverkit::NginxServer> nginx_;
    int port_ = 0;
    std::string pageShown_;
};

TEST_P(CounterUnderWebServer, CountsAViewAndListsThePage)
{
    // The page's own address and one with path info after it: the script that ran is the page.
    for (const char* target : {"/index.php", "/index.php/more/path"}) {
        const serverkit::HttpReply reply = View(target);
        ASSERT_EQ(reply.status, 200) << target << "\n" << reply.head << "\n" << Log();
        EXPECT_EQ(reply.body, pageShown_) << target;
    }
    EXPECT_EQ(
        net::PostForm(TestHttpClient(), net::FormProfile::UserServer, CounterUrl(), "actions.php", {{"action", "1"}}),
        "OK")
        << Log();
    const std::map<std::string, int> expected{{Url() + "/index.php", 2}};
    EXPECT_EQ(PageHitsAt(CounterUrl()), expected) << Log();
    // Nothing for the owner to wonder about in PHP's log.
    EXPECT_EQ(ReadWholeFile(root_.File("server/php-errors.log")), "");
}

// What a browser gets for the counter's files that only its scripts may read.
TEST_P(CounterUnderWebServer, RefusesWhatItsRulesRefuse)
{
    ASSERT_EQ(View("/index.php").status, 200) << Log(); // the database and its files exist
    // Without rules, nginx runs config.php like any script, which prints nothing, and sends the
    // other files as they are.
    const int refused = GetParam() == Server::Nginx ? 200 : 403;
    for (const char* target : {"/counter/config.php", "/counter/database.php", "/counter/schema.sql"}) {
        const serverkit::HttpReply reply = View(target);
        EXPECT_EQ(reply.status, refused) << target << "\n" << reply.head;
        EXPECT_EQ(reply.body.find(kPassword), std::string::npos) << target;
    }
    // Its requests still reach actions.php.
    EXPECT_EQ(PageHitsAt(CounterUrl()).size(), 1u) << Log();
}

INSTANTIATE_TEST_SUITE_P(WebServers, CounterUnderWebServer,
    testing::Values(Server::Apache, Server::Nginx, Server::NginxWithRules), ServerName);

} // namespace
