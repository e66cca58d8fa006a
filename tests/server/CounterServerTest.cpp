// The counter's scripts on PHP's built-in server with a real database, driven as a site
// owner's visitors and the program would drive them: pages prepared by the program's own
// page preparation, visits with chosen headers, and the program's own requests and answer
// readers for the page list, the referers and deleting.

#include "server/CounterFixture.h"

#include "net/Requests.h"
#include "site/PagePreparation.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// One kind of visit and what the counter must make of it.
struct Visit {
    std::string target; // request target: path and query
    std::string referer; // "{self}" stands for the site's own host; empty: no Referer header
    const char* userAgent; // nullptr: no User-Agent header
    int times;
    const char* page; // the page counted, nullptr when the visit counts nothing
    const char* domain; // the referer recorded, nullptr when none
    const char* keyword;
    bool advertising;
};

const char* const kNone = nullptr;

const std::vector<Visit> kVisits = {
    {"/index.php", "", kBrowser, 3, "/index.php", kNone, "", false},
    {"/index.php", "https://www.google.com/search?q=hit+counter&hl=en", kBrowser, 4, "/index.php", "google.com",
        "hit counter", false},
    {"/index.php?utm_source=news", "https://www.bing.com/search?q=hit%20counter&form=QBLH", kBrowser, 2, "/index.php",
        "bing.com", "hit counter", false},
    {"/index.php", "https://search.yahoo.com/search?p=php+statistics", kBrowser, 1, "/index.php", "search.yahoo.com",
        "php statistics", false},
    {"/index.php", "https://yandex.ru/search/?lr=213&text=%D1%81%D1%87%D1%91%D1%82%D1%87%D0%B8%D0%BA", kBrowser, 1,
        "/index.php", "yandex.ru", "\xD1\x81\xD1\x87\xD1\x91\xD1\x82\xD1\x87\xD0\xB8\xD0\xBA", false},
    {"/index.php", "https://www.baidu.com/s?ie=utf-8&wd=%E8%AE%A1%E6%95%B0%E5%99%A8", kBrowser, 1, "/index.php",
        "baidu.com", "\xE8\xAE\xA1\xE6\x95\xB0\xE5\x99\xA8", false},
    {"/index.php", "https://WWW.Example.ORG/links.html", kBrowser, 2, "/index.php", "example.org", "", false},
    {"/index.php", "http://example.org/other.html?ref=1", kBrowser, 1, "/index.php", "example.org", "", false},
    {"/index.php?gclid=EAIaIQobChMI", "https://www.google.com/search?q=hit+counter", kBrowser, 2, "/index.php",
        "google.com", "hit counter", true},
    {"/index.php?utm_source=fb&utm_medium=CPC", "https://www.facebook.com/", kBrowser, 1, "/index.php", "facebook.com",
        "", true},
    {"/index.php?utm_medium=email", "https://mail.example.net/inbox", kBrowser, 1, "/index.php", "mail.example.net", "",
        false},
    {"/contact.php", "https://googleads.g.doubleclick.net/pagead/ads?client=ca-pub-1", kBrowser, 2, "/contact.php",
        "googleads.g.doubleclick.net", "", true},
    {"/contact.php?fbclid=IwAR0x", "https://l.facebook.com/l.php?u=x", kBrowser, 1, "/contact.php", "l.facebook.com",
        "", true},
    {"/contact.php?msclkid=5f3a", "https://www.bing.com/search?q=contact+form", kBrowser, 1, "/contact.php", "bing.com",
        "contact form", true},
    {"/contact.php?dclid=CJ", "https://duckduckgo.com/?q=counter", kBrowser, 1, "/contact.php", "duckduckgo.com",
        "counter", true},
    {"/contact.php", "http://{self}/index.php", kBrowser, 3, "/contact.php", kNone, "", false},
    {"/contact.php?utm_medium=banner", "http://{self}/index.php", kBrowser, 1, "/contact.php", kNone, "", false},
    {"/products.php?id=7&sort=asc", "https://duckduckgo.com/?q=%20+spaced+out%20+", kBrowser, 1, "/products.php",
        "duckduckgo.com", "spaced out", false},
    {"/products.php", "not a web address", kBrowser, 1, "/products.php", kNone, "", false},
    {"/products.php", "https://www.ecosia.org/search?method=index&q=first+post", nullptr, 1, kNone, kNone, "", false},
    {"/blog/post.php?page=2", "https://news.ycombinator.com/item?id=1", kBrowser, 1, "/blog/post.php",
        "news.ycombinator.com", "", false},
    {"/blog/post.php", "https://www.ecosia.org/search?method=index&q=first+post", kBrowser, 1, "/blog/post.php",
        "ecosia.org", "first post", false},
    {"/nested.php", "https://www.google.de/search?q=nested", kBrowser, 2, "/nested.php", "google.de", "nested", false},
    {"/counter/count.php", "https://www.google.com/search?q=direct", kBrowser, 1, kNone, kNone, "", false},
    {"/plain/index.php", "https://www.google.com/search?q=plain", kBrowser, 1, kNone, kNone, "", false},
    {"/index.php", "https://www.google.com/search?q=robot", "Googlebot/2.1 (+http://www.google.com/bot.html)", 1, kNone,
        kNone, "", false},
    {"/index.php", "https://www.google.com/search?q=robot", "Mozilla/5.0 (compatible; bingbot/2.0)", 1, kNone, kNone,
        "", false},
    {"/index.php", "", "Mozilla/5.0 (compatible; Yahoo! Slurp; http://help.yahoo.com/help/us/ysearch/slurp)", 1, kNone,
        kNone, "", false},
    {"/index.php", "", "Sogou web SPIDER/4.0", 1, kNone, kNone, "", false},
    {"/index.php", "", "ExampleCrawler/1.0", 1, kNone, kNone, "", false},
    {"/index.php", "https://www.google.com/search?q=robot", "", 1, kNone, kNone, "", false},
};

std::string WithSelf(std::string text, const std::string& self)
{
    const std::size_t at = text.find("{self}");
    return at == std::string::npos ? text : text.replace(at, 6, self);
}

// What the visits must add up to, from the table's own expectations.
struct Expected {
    std::map<std::string, int> pageHits;
    // page → advertising → rows as the program shows them, per grouping.
    std::map<std::string, std::map<bool, std::map<int, std::multiset<RefererRow>>>> referers;

    explicit Expected(const std::vector<Visit>& visits)
    {
        std::map<std::string, std::map<bool, std::map<std::pair<std::string, std::string>, int>>> pairs;
        for (const Visit& visit : visits) {
            if (!visit.page)
                continue;
            pageHits[visit.page] += visit.times;
            if (visit.domain)
                pairs[visit.page][visit.advertising][{visit.domain, visit.keyword}] += visit.times;
        }
        for (const auto& [page, kinds] : pairs) {
            for (const auto& [advertising, counts] : kinds) {
                const std::string type = advertising ? "Advertising" : "No Advertising";
                std::map<std::string, int> byDomain, byKeyword;
                auto& grouped = referers[page][advertising];
                for (const auto& [pair, hits] : counts) {
                    grouped[0].emplace(pair.first, pair.second, type, hits);
                    byDomain[pair.first] += hits;
                    byKeyword[pair.second] += hits;
                }
                for (const auto& [domain, hits] : byDomain)
                    grouped[1].emplace(domain, "", type, hits);
                for (const auto& [keyword, hits] : byKeyword)
                    grouped[2].emplace("", keyword, type, hits);
            }
        }
    }
};

TEST_P(CounterServer, VisitsReadBackAsPagesAndRefererGroupings)
{
    for (const Visit& visit : kVisits) {
        for (int i = 0; i < visit.times; ++i) {
            const serverkit::HttpReply reply = View(visit.target, WithSelf(visit.referer, Self()), visit.userAgent);
            ASSERT_EQ(reply.status, 200) << visit.target << "\n" << reply.head;
        }
    }
    const Expected expected(kVisits);

    EXPECT_EQ(Action({{"action", "1"}}), "OK");
    const std::string answer = Action({{"action", "3"}});
    EXPECT_TRUE(answer.size() >= 3 && answer.compare(answer.size() - 3, 3, "^OK") == 0) << answer;
    const auto pages = Pages();
    std::map<std::string, int> hits;
    for (const auto& [url, page] : pages)
        hits[url] = page.first;
    std::map<std::string, int> expectedHits;
    for (const auto& [page, count] : expected.pageHits)
        expectedHits[stack->PageUrl(page)] = count;
    EXPECT_EQ(hits, expectedHits);

    for (const auto& [page, count] : expected.pageHits) {
        const std::string code = pages.at(stack->PageUrl(page)).second;
        for (int queryType : {0, 1, 2}) {
            for (bool advertising : {false, true}) {
                SCOPED_TRACE(page + " querytype " + std::to_string(queryType) + (advertising ? " ads" : " no ads"));
                const std::vector<RefererRow> rows = Referers(code, queryType, advertising ? 2 : 1);
                std::multiset<RefererRow> wanted;
                const auto kinds = expected.referers.find(page);
                if (kinds != expected.referers.end() && kinds->second.count(advertising))
                    wanted = kinds->second.at(advertising).at(queryType);
                EXPECT_EQ(AsSet(rows), wanted);
                EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const RefererRow& a, const RefererRow& b) {
                    return std::get<3>(a) > std::get<3>(b);
                })) << "rows are not ordered by hits, highest first";
            }
        }
    }
}

TEST_P(CounterServer, ViewsArrivingTogetherAllCount)
{
    constexpr int kThreads = 4;
    constexpr int kViewsEach = 15;
    std::vector<std::thread> visitors;
    for (int t = 0; t < kThreads; ++t) {
        visitors.emplace_back([this] {
            for (int i = 0; i < kViewsEach; ++i)
                View("/products.php", "https://www.google.com/search?q=together");
        });
    }
    for (std::thread& visitor : visitors)
        visitor.join();

    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages.begin()->second.first, kThreads * kViewsEach);
    EXPECT_EQ(AsSet(Referers(pages.begin()->second.second, 0, 1)),
        (std::multiset<RefererRow>{{"google.com", "together", "No Advertising", kThreads * kViewsEach}}));
}

TEST_P(CounterServer, DeletesListedPagesWithTheirReferersOrEverything)
{
    for (const std::string& page : kSamplePages)
        View(page, "https://www.google.com/search?q=" + page.substr(1));
    const std::string index = CodeOf("/index.php");
    const std::string post = CodeOf("/blog/post.php");
    const std::string contact = CodeOf("/contact.php");

    // Empty items, as the program sends when a checked row has no code, are skipped.
    EXPECT_EQ(Action({{"action", "2"}, {"deleteids", "," + index + ",," + post + ","}}), "OK");
    auto pages = Pages();
    EXPECT_EQ(pages.size(), kSamplePages.size() - 2);
    EXPECT_FALSE(pages.count(stack->PageUrl("/index.php")));
    EXPECT_FALSE(pages.count(stack->PageUrl("/blog/post.php")));
    EXPECT_TRUE(Referers(index, 0, 1).empty());
    EXPECT_TRUE(Referers(post, 1, 1).empty());
    EXPECT_EQ(Referers(contact, 0, 1).size(), 1u);

    // A code that names no page deletes nothing.
    EXPECT_EQ(Action({{"action", "2"}, {"deleteids", "987654"}}), "OK");
    EXPECT_EQ(Pages().size(), kSamplePages.size() - 2);

    EXPECT_EQ(Action({{"action", "2"}, {"deleteids", "all"}}), "OK");
    EXPECT_EQ(Action({{"action", "3"}}), "OK");
    EXPECT_TRUE(Referers(contact, 2, 1).empty());

    // A page counted again is a new record; no old code comes back to life.
    View("/index.php", "https://www.google.com/search?q=again");
    const std::string again = CodeOf("/index.php");
    EXPECT_TRUE(IsDecimal(again));
    EXPECT_NE(again, index);
    EXPECT_NE(again, contact);
    EXPECT_EQ(AsSet(Referers(again, 0, 1)), (std::multiset<RefererRow>{{"google.com", "again", "No Advertising", 1}}));
}

struct BadRequest {
    const char* name;
    net::Form fields;
};

const std::vector<BadRequest> kBadRequests = {
    {"NoAction", {}},
    {"UnknownAction", {{"action", "99"}}},
    {"ActionWithBlank", {{"action", " 3"}}},
    {"ActionAsArray", {{"action[]", "3"}}},
    {"DeleteWithoutList", {{"action", "2"}}},
    {"DeleteWithWord", {{"action", "2"}, {"deleteids", "1,two"}}},
    {"DeleteWithSql", {{"action", "2"}, {"deleteids", "1 OR 1=1"}}},
    {"DeleteWithStatement", {{"action", "2"}, {"deleteids", "1;DELETE FROM tallywick_pages"}}},
    {"DeleteNegative", {{"action", "2"}, {"deleteids", "-1"}}},
    {"DeleteFraction", {{"action", "2"}, {"deleteids", "1.0"}}},
    {"DeleteAllInCapitals", {{"action", "2"}, {"deleteids", "ALL"}}},
    {"DeleteHugeNumber", {{"action", "2"}, {"deleteids", "99999999999999999999999"}}},
    {"ReferersWithoutPage", {{"action", "4"}, {"querytype", "0"}, {"reftype", "1"}}},
    {"ReferersWithEmptyPage", {{"action", "4"}, {"querytype", "0"}, {"reftype", "1"}, {"pagecod", ""}}},
    {"ReferersWithSqlPage", {{"action", "4"}, {"querytype", "0"}, {"reftype", "1"}, {"pagecod", "1 OR 1=1"}}},
    {"ReferersWithUnknownGrouping", {{"action", "4"}, {"querytype", "3"}, {"reftype", "1"}, {"pagecod", "1"}}},
    {"ReferersWithUnknownType", {{"action", "4"}, {"querytype", "1"}, {"reftype", "0"}, {"pagecod", "1"}}},
    {"ReferersWithoutType", {{"action", "4"}, {"querytype", "1"}, {"pagecod", "1"}}},
};

TEST_P(CounterServer, MalformedRequestsChangeNothingAndAnswerAnErrorWord)
{
    for (const std::string& page : kSamplePages)
        View(page, "https://www.google.com/search?q=keep");
    const std::string before = Action({{"action", "3"}});
    const std::string code = CodeOf("/index.php");
    const std::string referersBefore
        = Action({{"action", "4"}, {"querytype", "0"}, {"reftype", "1"}, {"pagecod", code}});

    for (const BadRequest& request : kBadRequests) {
        SCOPED_TRACE(request.name);
        const std::string answer = Action(request.fields);
        EXPECT_EQ(answer, "BADREQUEST");
    }
    EXPECT_EQ(Action({{"action", "3"}}), before);
    EXPECT_EQ(Action({{"action", "4"}, {"querytype", "0"}, {"reftype", "1"}, {"pagecod", code}}), referersBefore);
}

TEST_P(CounterServer, HostileValuesAreStoredSoThatEveryAnswerParses)
{
    const std::string longWord(10000, 'x');
    const std::string longCommas(10000, ',');
    std::string longAccents;
    for (int i = 0; i < 3000; ++i)
        longAccents += "%C3%A9";
    struct Hostile {
        std::string referer;
        std::string domain;
        std::string keyword;
    };
    const std::vector<Hostile> cases = {
        {"https://evil.example/search?q=%22%3B+DROP+TABLE+tallywick_pages%3B+--", "evil.example",
            "%22; DROP TABLE tallywick_pages; --"},
        {"https://quotes.example/?q=it%27s+%27quoted%27", "quotes.example", "it's 'quoted'"},
        {"https://slashes.example/?q=back%5Cslash%5C%5C%27", "slashes.example", "back\\slash\\\\'"},
        {"https://separators.example/?q=a%2Cb%5Ec%22d%0D%0Ae", "separators.example", "a%2Cb%5Ec%22d%0D%0Ae"},
        {"https://bytes.example/?q=%FF%FE%C3", "bytes.example", "\xFF\xFE\xC3"},
        {"https://raw.example/?q=\xFF\xC3\x28%01", "raw.example", "\xFF\xC3\x28%01"},
        {"https://long.example/?q=" + longWord, "long.example", std::string(1000, 'x')},
        {"https://commas.example/?q=" + longCommas, "commas.example",
            [] {
                std::string encoded;
                while (encoded.size() + 3 <= 1000)
                    encoded += "%2C";
                return encoded;
            }()},
        {"https://accents.example/?q=" + longAccents, "accents.example",
            [] {
                std::string accents;
                for (int i = 0; i < 500; ++i)
                    accents += "\xC3\xA9";
                return accents;
            }()},
        {"https://" + std::string(10000, 'h') + ".example/", std::string(1000, 'h'), ""},
        {"http://user:pa\"ss@auth.example:8080/?q=%5E%5E", "auth.example", "%5E%5E"},
    };
    for (const Hostile& hostile : cases) {
        // A browser's user agent with hostile bytes of its own: still a person's.
        const serverkit::HttpReply reply
            = View("/index.php", hostile.referer, "Mozilla/5.0 (X11; rv:115.0) Gecko/20100101 \"quoted\" ^,'; --");
        ASSERT_EQ(reply.status, 200) << reply.head;
    }
    // A Host header that names no host gives way to the server's own name.
    View("/products.php?q=%22%2C%5E", "", kBrowser, "Odd\"Host^,x");
    View("/products.php", "", kBrowser, std::string(300, 'h') + ".example");

    EXPECT_EQ(Action({{"action", "1"}}), "OK");
    const auto pages = Pages();
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages.at(stack->PageUrl("/index.php")).first, static_cast<int>(cases.size()));
    EXPECT_EQ(pages.at(stack->PageUrl("/products.php")).first, 2);

    const std::string code = pages.at(stack->PageUrl("/index.php")).second;
    std::multiset<RefererRow> wanted;
    for (const Hostile& hostile : cases)
        wanted.emplace(hostile.domain, hostile.keyword, "No Advertising", 1);
    EXPECT_EQ(AsSet(Referers(code, 0, 1)), wanted);
    for (int queryType : {1, 2}) {
        int sum = 0;
        for (const RefererRow& row : Referers(code, queryType, 1)) {
            EXPECT_LE(std::get<0>(row).size(), 1000u);
            EXPECT_LE(std::get<1>(row).size(), 1000u);
            sum += std::get<3>(row);
        }
        EXPECT_EQ(sum, static_cast<int>(cases.size()));
    }
}

TEST_P(CounterServer, PagesRenderAsWithoutTheCounterEvenWhenTheDatabaseIsGone)
{
    // The header names of a reply; a header the page sends after the include line shows
    // that the include sent nothing before it.
    const auto namesOf = [](const std::string& head) {
        std::set<std::string> names;
        for (std::size_t start = head.find("\r\n"); start != std::string::npos;) {
            start += 2;
            const std::size_t end = head.find("\r\n", start);
            const std::string line = head.substr(start, end - start);
            const std::string name = line.substr(0, line.find(':'));
            if (name != "Date")
                names.insert(name);
            start = end;
        }
        return names;
    };
    const auto expectUnchanged = [&](const char* when) {
        for (const std::string& page : kSamplePages) {
            SCOPED_TRACE(page + " " + when);
            const serverkit::HttpReply counted = View(page, "https://www.google.com/search?q=render");
            const serverkit::HttpReply plain = View("/plain" + page, "https://www.google.com/search?q=render");
            EXPECT_EQ(counted.status, 200);
            EXPECT_EQ(counted.body, plain.body);
            EXPECT_EQ(namesOf(counted.head), namesOf(plain.head));
        }
    };

    expectUnchanged("with the database");
    EXPECT_EQ(Pages().size(), kSamplePages.size());

    stack->StopDatabase();
    expectUnchanged("without the database");
    const std::string check = Action({{"action", "1"}});
    const std::string list = Action({{"action", "3"}});
    stack->StartDatabase();
    EXPECT_EQ(check, "DBFAIL");
    EXPECT_EQ(list, "DBFAIL");
    // The views made meanwhile waited, and are written before the check answers.
    EXPECT_EQ(Action({{"action", "1"}}), "OK");
    EXPECT_EQ(Pages().at(stack->PageUrl("/index.php")).first, 2);
    View("/index.php");
    EXPECT_EQ(Pages().at(stack->PageUrl("/index.php")).first, 3);

    fs::rename(stack->CounterFolder() + "/config.php", stack->CounterFolder() + "/config.away");
    expectUnchanged("without config.php");
    const std::string noConfig = Action({{"action", "1"}});
    const std::string why = State()["waitingwhy"];
    fs::rename(stack->CounterFolder() + "/config.away", stack->CounterFolder() + "/config.php");
    EXPECT_EQ(noConfig, "NOCONFIG");
    EXPECT_EQ(why, "NOCONFIG");
    EXPECT_EQ(Pages().at(stack->PageUrl("/index.php")).first, 4);
}

TEST_P(CounterServer, TablesAppearOnFirstUse)
{
    EXPECT_EQ(Action({{"action", "4"}, {"querytype", "0"}, {"reftype", "2"}, {"pagecod", "1"}}), "OK");
    stack->ResetCounterDatabase();
    EXPECT_EQ(Action({{"action", "3"}}), "OK");
    stack->ResetCounterDatabase();
    EXPECT_EQ(Action({{"action", "2"}, {"deleteids", "all"}}), "OK");
    stack->ResetCounterDatabase();
    View("/products.php", "https://www.google.com/search?q=first");
    EXPECT_EQ(Pages().at(stack->PageUrl("/products.php")).first, 1);
}

TEST_P(CounterServer, ConfigHostFormsReachTheDatabase)
{
    struct HostCase {
        std::string hostname;
        std::string database;
        std::string password;
        std::string answer;
    };
    const ServerSettings settings = stack->CounterSettings();
    std::vector<HostCase> cases;
    if (GetParam() == Backend::MariaDb) {
        cases = {
            {settings.hostname, settings.database, settings.password, "OK"},
            {"localhost:" + stack->Folder() + "/mariadb/mariadb.sock", settings.database, settings.password, "OK"},
            {settings.hostname, settings.database, "wrong", "DBFAIL"},
            {settings.hostname, "no such database", settings.password, "DBFAIL"},
            {"127.0.0.1:port", settings.database, settings.password, "DBFAIL"},
            {"127.0.0.1;port=1", settings.database, settings.password, "DBFAIL"},
        };
    } else {
        cases = {
            {settings.hostname, "", "", "OK"},
            {"SQLite:" + stack->Folder() + "/data/absolute.sqlite", "", "", "OK"},
            {"sqlite:", "", "", "DBFAIL"},
            {"sqlite:" + stack->Folder() + "/no/such/folder/x.sqlite", "", "", "DBFAIL"},
            {"", "", "", "NOCONFIG"},
        };
    }
    for (const HostCase& hostCase : cases) {
        SCOPED_TRACE(hostCase.hostname);
        ServerSettings changed = settings;
        changed.hostname = hostCase.hostname;
        changed.database = hostCase.database;
        changed.password = hostCase.password;
        stack->WriteConfig(stack->CounterFolder(), changed);
        EXPECT_EQ(Action({{"action", "1"}}), hostCase.answer);
    }
    stack->WriteConfig(stack->CounterFolder(), settings);
    EXPECT_EQ(Action({{"action", "1"}}), "OK");
}

// schema.sql is written for MySQL and MariaDB.
class MariaDbCounterServer : public CounterServer { };

TEST_P(MariaDbCounterServer, HandMadeSchemasAreTheOnesTheScriptsCreate)
{
    serverkit::MariaDbServer* mariadb = stack->MariaDb();
    ASSERT_TRUE(mariadb);
    // The tables as created, without the next record code, which the check's rolled-back write moves on.
    const auto showTables = [&](const std::string& name, std::vector<std::string> tables) {
        std::string statements;
        for (const std::string& table : tables)
            statements += "SHOW CREATE TABLE " + serverkit::MariaDbServer::Identifier(name) + "." + table + ";\n";
        return std::regex_replace(mariadb->Execute(statements), std::regex(" AUTO_INCREMENT=[0-9]+"), "");
    };
    const std::string scripts = TALLYWICK_SERVER_SCRIPTS;
    const std::vector<std::string> counterTableNames
        = {"tallywick_pages", "tallywick_referers", "tallywick_hours", "tallywick_page_hours", "tallywick_batches"};

    EXPECT_EQ(Action({{"action", "1"}}), "OK");
    const std::string counterTables = showTables(ServerStack::kCounterDatabase, counterTableNames);
    stack->ResetCounterDatabase();
    mariadb->ExecuteFile(ServerStack::kCounterDatabase, scripts + "/counter/schema.sql");
    EXPECT_EQ(showTables(ServerStack::kCounterDatabase, counterTableNames), counterTables);
    View("/index.php", "https://www.google.com/search?q=schema");
    EXPECT_EQ(Pages().at(stack->PageUrl("/index.php")).first, 1);

    const std::vector<std::string> newsTableNames = {"tallywick_news_products", "tallywick_news_items"};
    stack->ResetNewsDatabase();
    net::PostForm(TestHttpClient(), net::FormProfile::NewsServer, stack->NewsUrl(), "getlastnews.php",
        {{"memusername", "p"}, {"prodcode", "c"}, {"prodtype", "BM"}, {"conttype", "all"}, {"newstarget", "UA"}});
    const std::string newsTables = showTables(ServerStack::kNewsDatabase, newsTableNames);
    stack->ResetNewsDatabase();
    mariadb->ExecuteFile(ServerStack::kNewsDatabase, scripts + "/news/schema.sql");
    EXPECT_EQ(showTables(ServerStack::kNewsDatabase, newsTableNames), newsTables);
}

// config.php lists the site's own hosts: a view with another Host makes no new page, while a
// page listed before (made before the list, say) still counts its views from anywhere.
TEST_P(CounterServer, NewPagesComeOnlyFromTheSitesOwnHosts)
{
    const std::string oldPage = "http://old.example/index.php";
    const std::string hash
        = QCryptographicHash::hash(QByteArray::fromStdString(oldPage), QCryptographicHash::Sha1).toHex().toStdString();
    // config.php as Settings writes it, with the Site URL's host; the suite's own lists none.
    ServerSettings listing = stack->CounterSettings();
    listing.siteUrl = stack->CounterUrl();
    stack->WriteConfig(stack->CounterFolder(), listing);
    struct Restore {
        ServerStack& stack;
        ~Restore() { stack.WriteConfig(stack.CounterFolder(), stack.CounterSettings()); }
    } restore{*stack};
    ASSERT_NE(ReadWholeFile(stack->CounterFolder() + "/config.php").find("counterhosts"), std::string::npos);

    View("/index.php");
    EXPECT_EQ(Action({{"action", "1"}}), "OK"); // the tables are made
    // The hash as the counter binds it: a string, which SQLite keeps as text.
    const std::string hashValue = GetParam() == Backend::Sqlite ? "CAST(X'" + hash + "' AS TEXT)" : "X'" + hash + "'";
    stack->ExecuteCounterSql(
        "INSERT INTO tallywick_pages (urlhash, url, hits) VALUES (" + hashValue + ", '" + oldPage + "', 5);");

    View("/products.php", "", kBrowser, "spam.example");
    View("/products.php", "", kBrowser, "SPAM.example:8080");
    View("/index.php", "", kBrowser, "old.example");
    EXPECT_EQ(Action({{"action", "1"}}), "OK");

    const auto pages = Pages();
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages.count("http://spam.example/products.php"), 0u);
    EXPECT_EQ(pages.at(oldPage).first, 6);
    EXPECT_EQ(pages.at(stack->PageUrl("/index.php")).first, 1);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CounterServer, testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, CounterServer, testing::Values(Backend::MariaDb), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, MariaDbCounterServer, testing::Values(Backend::MariaDb), BackendName);

// showmainpath.php needs no database.
class MainPath : public testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        stack = ServerStack::Of(Backend::Sqlite, reason);
        if (!stack)
            GTEST_SKIP() << reason;
    }
    ServerStack* stack = nullptr;
};

TEST_F(MainPath, NamesTheCountingIncludeThatThePreparedPagesCarry)
{
    std::string answer;
    ASSERT_TRUE(net::HttpGetText(TestHttpClient(), stack->CounterUrl() + "/showmainpath.php", answer));
    EXPECT_EQ(answer, fs::canonical(stack->CounterFolder() + "/count.php").string());
    EXPECT_EQ(IncludePathFromAnswer(answer), answer) << "no line break and not BADPATH";
    for (const std::string& page : kSamplePages) {
        const std::string text = ReadWholeFile(stack->Folder() + "/site" + page);
        EXPECT_EQ(text.substr(0, text.find_first_of("\r\n")), IncludeLine(answer)) << page;
    }
}

TEST_F(MainPath, AnswersBadPathWhenTheIncludeLineCouldNotQuoteThePath)
{
    // A single quote would end the include line's quoted path.
    const std::string folder = stack->Folder() + "/site/it's";
    fs::create_directories(folder);
    fs::copy_file(std::string(TALLYWICK_SERVER_SCRIPTS) + "/counter/showmainpath.php", folder + "/showmainpath.php",
        fs::copy_options::overwrite_existing);
    fs::copy_file(std::string(TALLYWICK_SERVER_SCRIPTS) + "/counter/count.php", folder + "/count.php",
        fs::copy_options::overwrite_existing);
    std::string answer;
    ASSERT_TRUE(net::HttpGetText(TestHttpClient(), stack->PageUrl("/it%27s/showmainpath.php"), answer));
    EXPECT_EQ(answer, "BADPATH");
}

// The news service is uploaded on its own, so it carries its own copy of the file that reads
// config.php; both must read it by the same rules.
TEST(ServerScripts, NewsServiceReadsConfigByTheCounterRules)
{
    const std::string scripts = TALLYWICK_SERVER_SCRIPTS;
    EXPECT_EQ(ReadWholeFile(scripts + "/news/database.php"), ReadWholeFile(scripts + "/counter/database.php"));
}

} // namespace
