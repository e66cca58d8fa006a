// The news service under the web servers resellers run: Apache with mod_php, which honours the
// folder's .htaccess, and nginx with PHP-FPM and the rules a reseller adds for the folder. PHP
// runs as the web user and keeps its sessions where the host's php.ini says; SQLite keeps the news.

#include "server/NewsSite.h"

#include "net/Requests.h"
#include "servers/CounterSite.h"
#include "servers/WebServers.h"
#include "site/ServerSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Each test runs once per value. Only the nginx variant gets the reseller's deny rules.
enum class Server { Apache, NginxWithRules };

std::string ServerName(const testing::TestParamInfo<Server>& info)
{
    // These names become the suffixes of the generated test names.
    return info.param == Server::Apache ? "Apache" : "NginxWithRules";
}

// The files the news folder's .htaccess refuses, refused on nginx by the reseller's own rule.
const std::string kNginxNewsRules
    = "        location ~ ^/news/((config|database|newsdb|newstext|newsinput|newsreach|manageauth|manageview|seed)"
      "\\.php|schema\\.sql|.*\\.(sqlite3?|db3?|s3db)(-wal|-shm|-journal)?)$ {\n"
      "            deny all;\n"
      "        }\n";

const std::string kPassword = "a reseller's password";
// Passed into the installed settings. The access test checks that no refused reply carries it.
const std::string kDatabasePassword = "database-secret";

class NewsUnderWebServer : public testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        // A missing php or web server skips the test rather than failing it.
        if (!serverkit::FindProgram("php"))
            GTEST_SKIP() << "php is not installed (Debian package php-cli): the news service cannot run";
        const std::string missing
            = GetParam() == Server::Apache ? serverkit::WhyApacheCannotRun() : serverkit::WhyNginxCannotRun();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        const std::string site = root_.File("site");
        // The SQLite path is relative and points outside the served site, into the data folder.
        serverkit::InstallScripts(std::string(TALLYWICK_SERVER_SCRIPTS) + "/news", site + "/news",
            ServerSettings{"", "sqlite:../../data/news.sqlite", "", "", kDatabasePassword});
        AddPasswordHashToConfig(site + "/news", kPassword);
        // PHP runs as the web user, so that user must own the data folder to create and write the
        // database.
        serverkit::GiveFolderTo(root_.File("data"), serverkit::WebUser());
        serverkit::WebServerOptions options;
        options.workers = 2;
        if (GetParam() == Server::Apache) {
            port_ = apache_.emplace(site, root_.File("server"), options).Port();
        } else {
            // Only nginx gets the deny rules, because Apache refuses the same files through the
            // folder's .htaccess.
            options.directives = kNginxNewsRules;
            port_ = nginx_.emplace(site, root_.File("server"), options).Port();
        }
    }

    // Returns the log of whichever server was started, for failure messages.
    std::string Log() const { return apache_ ? apache_->Log() : nginx_ ? nginx_->Log() : ""; }
    std::string NewsUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/news"; }

    TempDir root_;
    std::optional<serverkit::ApacheServer> apache_;
    std::optional<serverkit::NginxServer> nginx_;
    int port_ = 0;
};

TEST_P(NewsUnderWebServer, TheManagementPageWritesWhatTheProgramReads)
{
    ManagementBrowser browser(port_);
    ASSERT_EQ(browser.SignIn(kPassword).status, 303) << Log();
    ASSERT_EQ(
        browser.Post({{"do", "register"}, {"publisher", kNewsPublisher}, {"prodcode", kNewsProduct}, {"tiers[]", "BG"}})
            .status,
        303)
        << Log();
    // The literal is split into two parts so that the "\xAC" escape stops there instead of
    // absorbing the following "19" as hex digits. The title mixes two- and three-byte UTF-8
    // sequences.
    const std::string title = "na\xC3\xAFve \xE2\x80\x94 \xE2\x82\xAC"
                              "19, \xE6\x97\xA5\xE6\x9C\xAC";
    ASSERT_EQ(browser
                  .Post({{"do", "add"}, {"product", ProductFieldValue(kNewsPublisher, kNewsProduct)}, {"tier", "Gold"},
                      {"title", title}, {"published", "2024-06-01"}, {"target", "UA"}, {"content", "<p>Hello</p>"}})
                  .status,
        303)
        << Log();

    // This is the program's own "lastcode" request, sending appversion 2.01. The title must come
    // back byte for byte as it was entered on the page.
    const std::string reply
        = net::PostForm(TestHttpClient(), net::FormProfile::NewsServer, NewsUrl(), "getlastnews.php",
            {{"memusername", kNewsPublisher}, {"prodcode", kNewsProduct}, {"prodtype", "BG"}, {"conttype", "lastcode"},
                {"newstarget", "UA"}, {"appversion", "2.01"}});
    EXPECT_EQ(ReadLatestNewsReply(reply).title, title) << reply << Log();
    // After the program's request, the management page lists the count of requests for that app
    // version.
    EXPECT_TRUE(browser.Get().body.find("2.01: 1") != std::string::npos);
    // Nothing for the reseller to wonder about in PHP's log.
    EXPECT_EQ(ReadWholeFile(root_.File("server/php-errors.log")), "");
}

TEST_P(NewsUnderWebServer, BrowsersReachOnlyTheNewsScriptsAndThePage)
{
    ManagementBrowser browser(port_);
    ASSERT_EQ(browser.SignIn(kPassword).status, 303) << Log(); // the database exists
    // Each file the rules deny must answer 403 and must not reveal the database password in its
    // body.
    for (const char* file : {"config.php", "newsdb.php", "manageauth.php", "seed.php", "schema.sql"}) {
        const serverkit::HttpReply reply = serverkit::Visit(port_, std::string("/news/") + file);
        EXPECT_EQ(reply.status, 403) << file << "\n" << reply.head;
        EXPECT_EQ(reply.body.find(kDatabasePassword), std::string::npos) << file;
    }
    // The management page itself must stay reachable.
    EXPECT_EQ(serverkit::Visit(port_, "/news/manage.php").status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    WebServers, NewsUnderWebServer, testing::Values(Server::Apache, Server::NginxWithRules), ServerName);

} // namespace
