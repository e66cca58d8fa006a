// The counter's hours: every counted view lands in the bucket of its page and hour and in the
// site's, robots in theirs; deleting pages clears their hours; action 5 answers them.

#include "history/HistoryRequest.h"
#include "server/CounterFixture.h"

#include "history/RobotKinds.h"

#include <regex>
#include <utility>

namespace {

using Hours = std::vector<std::pair<long, long>>; // hour, hits


// Adds to the backend-parameterised server fixture two ways of asking action 5: the raw answer,
// and the answer parsed strictly into (hour, hits) pairs in the order the counter sent them.
class CounterHistory : public CounterServer {
protected:
    // Both hours go as plain decimal seconds. The raw answer is what the tests compare when they
    // expect a bare "OK" or an exact record text.
    std::string HistoryAnswer(const std::string& pageCodes, long from, long to)
    {
        return Action({{"action", "5"}, {"pagecods", pageCodes}, {"fromhour", std::to_string(from)},
            {"tohour", std::to_string(to)}});
    }

    // The answer read strictly by its grammar; a record out of it fails the test.
    Hours History(const std::string& pageCodes, long from, long to)
    {
        // Every History call is one action 5 request. Its answer is either a bare "OK" or records
        // joined by "^" with a final "^OK".
        const std::string answer = HistoryAnswer(pageCodes, from, to);
        Hours hours;
        // A bare "OK" means no hour had hits in the range, so the result is empty rather than a
        // parse failure.
        if (answer == "OK")
            return hours;
        // The size check keeps compare() inside the string; an answer like "OK" or "^O" fails here
        // instead of throwing.
        EXPECT_TRUE(answer.size() > 3 && answer.compare(answer.size() - 3, 3, "^OK") == 0) << answer;
        // A record is two quoted digit runs, then "^" or the end of the remaining text. With
        // match_continuous each match must start exactly at `at`, so nothing between records can
        // be skipped.
        static const std::regex record(R"re("([0-9]+)","([0-9]+)"(\^|$))re");
        // Example: records `"3600","5"^"7200","2"` match 11 characters and then 10, so `at` ends
        // at 21, the full size.
        std::size_t at = 0;
        const std::string records = answer.substr(0, answer.size() - 3);
        for (std::smatch match; std::regex_search(
                 records.begin() + at, records.end(), match, record, std::regex_constants::match_continuous);
             at += match.length())
            hours.emplace_back(std::stol(match[1]), std::stol(match[2]));
        // If a match fails before the end, `at` stops short and the unread text is shown, cut to
        // 80 characters.
        EXPECT_EQ(at, records.size()) << "not a record: " << records.substr(at, 80);
        return hours;
    }

    // Joins the page codes of `paths` with commas and no leading comma; {"/index.php",
    // "/contact.php"} becomes "<index code>,<contact code>", in the order given.
    std::string Codes(std::initializer_list<const char*> paths)
    {
        std::string codes;
        for (const char* path : paths)
            codes += (codes.empty() ? "" : ",") + CodeOf(path);
        return codes;
    }
};

// Two attempts because every view must fall in one hour; if the hour turns between views, the
// buckets split and the totals cannot hold.
TEST_P(CounterHistory, ViewsLandInTheHourOfTheirPageAndOfTheSiteRobotsInTheirOwn)
{
    // Run again should the hour turn meanwhile.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each attempt starts from an empty database, so views from a failed first attempt do not
        // add to the second.
        stack->ResetCounterDatabase();
        // Read before the views and read again after them at the check below; only an unchanged
        // hour proves that all views share one bucket.
        const long hour = CurrentHour();
        for (int i = 0; i < 3; ++i)
            View("/index.php", "https://www.google.com/search?q=hours");
        View("/contact.php");
        View("/contact.php", "https://example.org/");
        View("/index.php", "", kRobot);
        // An empty user agent counts with the robots: the robot total below is 3 from kRobot, this
        // one and bingbot.
        View("/contact.php", "", "");
        View("/index.php", "", "Mozilla/5.0 (compatible; bingbot/2.0)");
        // Neither the HEAD request nor the view of the counter's own script adds anything. The
        // expected totals are 5 human views (3 index, 2 contact) and 3 robots.
        serverkit::SendRequest(stack->Port(), "HEAD /index.php HTTP/1.0\r\nHost: " + Self() + "\r\n\r\n");
        View("/counter/count.php");
        if (CurrentHour() != hour)
            continue;

        // From a day before to an hour after, so the single bucket sits well inside the range.
        const long from = hour - 24 * 3600;
        const long to = hour + 3600;
        EXPECT_EQ(History("all", from, to), (Hours{{hour, 5}}));
        EXPECT_EQ(History("robots", from, to), (Hours{{hour, 3}}));
        EXPECT_EQ(History(CodeOf("/index.php"), from, to), (Hours{{hour, 3}}));
        // Robot views do not reach page buckets: contact's robot view leaves its count at 2.
        EXPECT_EQ(History(CodeOf("/contact.php"), from, to), (Hours{{hour, 2}}));
        EXPECT_EQ(History(Codes({"/index.php", "/contact.php"}), from, to), (Hours{{hour, 5}}));
        // A page asked twice counts once; a code of no page adds nothing.
        EXPECT_EQ(History(Codes({"/index.php", "/index.php"}), from, to), (Hours{{hour, 3}}));
        EXPECT_EQ(History(CodeOf("/index.php") + ",987654", from, to), (Hours{{hour, 3}}));
        // A code of no page on its own yields no records, only the bare "OK".
        EXPECT_EQ(HistoryAnswer("987654", from, to), "OK");
        // The range holds its first and its last hour, and nothing outside them.
        EXPECT_EQ(History("all", hour, hour), (Hours{{hour, 5}}));
        // Ending one hour before the views excludes their bucket. Starting one hour after, below,
        // does the same for robots.
        EXPECT_EQ(HistoryAnswer("all", from, hour - 3600), "OK");
        EXPECT_EQ(HistoryAnswer("robots", hour + 3600, to), "OK");
        return;
    }
    // Reached only when both attempts saw the hour change during their views.
    GTEST_SKIP() << "the hour turned twice during the views";
}

// Hours from before this one, as the counter left them: buckets of index.php and contact.php
// three and two hours ago, and the site's hours that add them up.
TEST_P(CounterHistory, HoursComeBackAscendingAndDeletesTakeThemAway)
{
    // One human view each for three pages and one robot, all in the current hour.
    View("/index.php");
    View("/contact.php");
    View("/products.php");
    View("/products.php", "", kRobot);
    const long now = CurrentHour();
    const long three = now - 3 * 3600;
    const long two = now - 2 * 3600;
    const std::string index = CodeOf("/index.php");
    const std::string contact = CodeOf("/contact.php");
    const std::string products = CodeOf("/products.php");
    // Old buckets are written straight into the tables. The site's row two hours ago is 12 = index
    // 7 + contact 5; three hours ago it is 4 from index, with 2 robots.
    stack->ExecuteCounterSql("INSERT INTO tallywick_page_hours (page, hour, hits) VALUES (" + index + ", "
        + std::to_string(two) + ", 7), (" + index + ", " + std::to_string(three) + ", 4), (" + contact + ", "
        + std::to_string(two) + ", 5);\nINSERT INTO tallywick_hours (hour, hits, robots) VALUES ("
        + std::to_string(three) + ", 4, 2), (" + std::to_string(two) + ", 12, 0);");
    // An hour change after CurrentHour() would move the live views out of `now`'s bucket.
    if (CurrentHour() != now)
        GTEST_SKIP() << "the hour turned";

    const long from = now - 48 * 3600;
    // Ascending by hour: three hours ago 4, two hours ago 12, this hour 3 (index, contact,
    // products).
    EXPECT_EQ(History("all", from, now), (Hours{{three, 4}, {two, 12}, {now, 3}}));
    // Asking for two pages adds them per hour: two hours ago 7 + 5 = 12, this hour 1 + 1 = 2.
    EXPECT_EQ(History(contact + "," + index, from, now), (Hours{{three, 4}, {two, 12}, {now, 2}}));
    // Starting at `two` leaves out index's bucket from three hours ago.
    EXPECT_EQ(History(index, two, now), (Hours{{two, 7}, {now, 1}}));
    // The site's hour two hours ago has 0 robots and is left out, so only hours with robots come
    // back.
    EXPECT_EQ(History("robots", from, now), (Hours{{three, 2}, {now, 1}}));
    // The program reads where the history begins from the counter's state.
    EXPECT_EQ(ReadHistoryStart(Action({{"action", "6"}})), std::optional<std::int64_t>(three));

    // A deleted page's hours leave the site's with it; the site's stay the sum of the pages left.
    EXPECT_EQ(Action({{"action", "2"}, {"deleteids", index}}), "OK");
    // The deleted page's code now matches nothing, which gives the bare "OK".
    EXPECT_EQ(HistoryAnswer(index, from, now), "OK");
    // Index's hits leave the site's buckets: 4 - 4 = 0 drops three hours ago, 12 - 7 = 5, 3 - 1 =
    // 2.
    EXPECT_EQ(History("all", from, now), (Hours{{two, 5}, {now, 2}}));
    EXPECT_EQ(History("all", from, now), History(contact + "," + products, from, now));
    // Robot counts are not per page, so deleting a page leaves them as they were.
    EXPECT_EQ(History("robots", from, now), (Hours{{three, 2}, {now, 1}}));

    // On MariaDB, as a user who may not empty a table at once.
    const ServerSettings settings = stack->CounterSettings();
    // The restricted user exists only where the stack has a MariaDB server. On SQLite the delete
    // below runs with the usual settings.
    if (serverkit::MariaDbServer* mariadb = stack->MariaDb()) {
        // The grant has no DROP, and MariaDB needs DROP for TRUNCATE, so deleting everything must
        // still work without emptying tables that way.
        mariadb->Execute("CREATE USER IF NOT EXISTS 'nodrop'@'127.0.0.1' IDENTIFIED BY 'secret';\nGRANT SELECT, "
                         "INSERT, UPDATE, DELETE, CREATE ON "
            + serverkit::MariaDbServer::Identifier(ServerStack::kCounterDatabase) + ".* TO 'nodrop'@'127.0.0.1';\n");
        ServerSettings limited = settings;
        limited.username = "nodrop";
        limited.password = "secret";
        stack->WriteConfig(stack->CounterFolder(), limited);
    }
    // The answer is kept and the stack's settings are written back before checking it, so later
    // requests use the full user whatever the delete answered.
    const std::string deleted = Action({{"action", "2"}, {"deleteids", "all"}});
    stack->WriteConfig(stack->CounterFolder(), settings);
    EXPECT_EQ(deleted, "OK");
    // After deleting all pages, neither the site's, the robots' nor any remaining page's hours are
    // left.
    for (const std::string& asked : {std::string("all"), std::string("robots"), contact, products})
        EXPECT_EQ(HistoryAnswer(asked, from, now), "OK") << asked;

    // Counting goes on as before.
    View("/index.php");
    // One bucket, this hour's, because the old hours were deleted.
    EXPECT_EQ(History("all", from, now + 3600).size(), 1u);
}

// Dropping both hour tables makes the database look like one without hours. The next view must
// create them and leave pages and referers untouched.
TEST_P(CounterHistory, AnInstallationWithoutHoursGainsThemAndKeepsItsPages)
{
    // Counted before the drop, so it reaches the page total and referers but not any hour bucket.
    View("/index.php", "https://www.google.com/search?q=before");
    // As the counter of the last version left its database: pages and referers only.
    stack->ExecuteCounterSql("DROP TABLE tallywick_hours;\nDROP TABLE tallywick_page_hours;");
    const long hour = CurrentHour();
    View("/index.php", "https://www.google.com/search?q=after");
    View("/index.php", "", kRobot);
    if (CurrentHour() != hour)
        GTEST_SKIP() << "the hour turned";

    // The page total has both human views, before and after the drop; the robot is not in it.
    EXPECT_EQ(HitsOf("/index.php"), 2);
    // Only the view after the drop has an hour bucket.
    EXPECT_EQ(History("all", hour, hour), (Hours{{hour, 1}}));
    EXPECT_EQ(History(CodeOf("/index.php"), hour, hour), (Hours{{hour, 1}}));
    EXPECT_EQ(History("robots", hour, hour), (Hours{{hour, 1}}));
    // Both referer records survive: "before" from the older tables and "after" from the upgraded
    // ones.
    EXPECT_EQ(Referers(CodeOf("/index.php"), 2, 1).size(), 2u);
}

TEST_P(CounterHistory, MalformedHistoryRequestsAnswerBadRequestAndChangeNothing)
{
    View("/index.php", "https://www.google.com/search?q=keep");
    View("/index.php", "", kRobot);
    const long hour = CurrentHour();
    const std::string list = Action({{"action", "3"}});
    const std::string code = CodeOf("/index.php");
    const std::string from = std::to_string(hour - 3600);
    const std::string to = std::to_string(hour + 3600);
    // From plus 100000 hours: the range from..to, both ends included, spans 100001 hours, one more
    // than allowed.
    const std::string hours100001 = std::to_string(hour - 3600 + 100000L * 3600);

    struct Case {
        const char* name;
        net::Form fields;
    };
    // Each request has exactly one thing wrong with its page list or one of its hours.
    const std::vector<Case> cases = {
        {"NoPages", {{"action", "5"}, {"fromhour", from}, {"tohour", to}}},
        {"NoFirstHour", {{"action", "5"}, {"pagecods", "all"}, {"tohour", to}}},
        {"NoLastHour", {{"action", "5"}, {"pagecods", "all"}, {"fromhour", from}}},
        {"EmptyPages", {{"action", "5"}, {"pagecods", ""}, {"fromhour", from}, {"tohour", to}}},
        {"AllInCapitals", {{"action", "5"}, {"pagecods", "ALL"}, {"fromhour", from}, {"tohour", to}}},
        {"AllAndACode", {{"action", "5"}, {"pagecods", "all," + code}, {"fromhour", from}, {"tohour", to}}},
        {"EmptyCode", {{"action", "5"}, {"pagecods", code + ",," + code}, {"fromhour", from}, {"tohour", to}}},
        {"TrailingComma", {{"action", "5"}, {"pagecods", code + ","}, {"fromhour", from}, {"tohour", to}}},
        {"CodeWithSql", {{"action", "5"}, {"pagecods", "1 OR 1=1"}, {"fromhour", from}, {"tohour", to}}},
        {"NegativeCode", {{"action", "5"}, {"pagecods", "-1"}, {"fromhour", from}, {"tohour", to}}},
        {"PagesAsArray", {{"action", "5"}, {"pagecods[]", "all"}, {"fromhour", from}, {"tohour", to}}},
        {"WordForAnHour", {{"action", "5"}, {"pagecods", "all"}, {"fromhour", "today"}, {"tohour", to}}},
        {"EmptyHour", {{"action", "5"}, {"pagecods", "all"}, {"fromhour", ""}, {"tohour", to}}},
        {"NegativeHour", {{"action", "5"}, {"pagecods", "all"}, {"fromhour", "-3600"}, {"tohour", to}}},
        {"HourWithFraction", {{"action", "5"}, {"pagecods", "all"}, {"fromhour", from + ".0"}, {"tohour", to}}},
        {"HourWithBlank", {{"action", "5"}, {"pagecods", "all"}, {"fromhour", " " + from}, {"tohour", to}}},
        {"HourInHex", {{"action", "5"}, {"pagecods", "all"}, {"fromhour", "0xE10"}, {"tohour", to}}},
        {"HugeHour", {{"action", "5"}, {"pagecods", "all"}, {"fromhour", from}, {"tohour", "99999999999999999999"}}},
        {"NotOnTheHour",
            {{"action", "5"}, {"pagecods", "all"}, {"fromhour", std::to_string(hour - 1)}, {"tohour", to}}},
        {"LastNotOnTheHour", {{"action", "5"}, {"pagecods", code}, {"fromhour", from}, {"tohour", to + "1"}}},
        {"FirstAfterLast", {{"action", "5"}, {"pagecods", "all"}, {"fromhour", to}, {"tohour", from}}},
        {"OverAHundredThousandHours",
            {{"action", "5"}, {"pagecods", "robots"}, {"fromhour", from}, {"tohour", hours100001}}},
    };
    // Every case must be refused with the single word BADREQUEST, not an empty "OK".
    for (const Case& request : cases)
        EXPECT_EQ(Action(request.fields), "BADREQUEST") << request.name;

    // A hundred thousand hours are allowed; the view and the robot are still where they were.
    EXPECT_EQ(
        HistoryAnswer("all", hour - 3600, hour - 3600 + 99999L * 3600), "\"" + std::to_string(hour) + "\",\"1\"^OK");
    EXPECT_EQ(HistoryAnswer("robots", hour, hour), "\"" + std::to_string(hour) + "\",\"1\"^OK");
    // The page list read before the bad requests comes back unchanged.
    EXPECT_EQ(Action({{"action", "3"}}), list);
    EXPECT_EQ(Action({{"action", "1"}}), "OK");
}

// Robots by kind: a request of its own (action 7), so that action 5 answers what it always did.
TEST_P(CounterHistory, RobotsAreKeptByKindAndAskedForOnTheirOwn)
{
    // Same two-attempt pattern as above: all views must land in one hour bucket.
    for (int attempt = 0; attempt < 2; ++attempt) {
        stack->ResetCounterDatabase();
        const long hour = CurrentHour();
        // Seven robot views in six kinds, plus one human view at the end.
        View("/index.php", "", kRobot);
        View("/contact.php", "", kRobot);
        View("/index.php", "", "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; GPTBot/1.2)");
        View("/index.php", "", "Mozilla/5.0+(compatible; UptimeRobot/2.0; http://www.uptimerobot.com/)");
        View("/index.php", "", "curl/8.5.0");
        View("/index.php", "", "");
        View("/index.php", "", "Slackbot-LinkExpanding 1.0 (+https://api.slack.com/robots)");
        View("/index.php");
        if (CurrentHour() != hour)
            continue;

        // Action 7 takes only the two hours, with no page list.
        const auto kinds = [&](long from, long to) {
            return Action({{"action", "7"}, {"fromhour", std::to_string(from)}, {"tohour", std::to_string(to)}});
        };
        // Most views first, then by the kind's word; kinds without views left out.
        EXPECT_EQ(kinds(hour - 24 * 3600, hour + 3600),
            "\"search\",\"2\"^\"ai\",\"1\"^\"library\",\"1\"^\"monitor\",\"1\"^\"other\",\"1\"^\"preview\",\"1\"^OK");
        // Action 5's robot total is the sum of the kinds, 2 + 5 × 1 = 7.
        EXPECT_EQ(History("robots", hour, hour), (Hours{{hour, 7}}));
        // The program's reader parses the same answer into the same list, in the same order.
        const RobotKindsReply read = RequestRobotKinds(TestHttpClient(), {stack->CounterUrl(), {}}, {hour, hour});
        EXPECT_EQ(read.outcome, RobotKindsReply::Outcome::Kinds);
        EXPECT_EQ(read.kinds, (std::vector<RobotKind>{{"search", 2}, {"ai", 1}, {"library", 1}, {"monitor", 1},
                                  {"other", 1}, {"preview", 1}}));
        // The one human view is the only one counted for the site.
        EXPECT_EQ(History("all", hour, hour), (Hours{{hour, 1}}));
        // An hour with no robot views gives only the bare "OK".
        EXPECT_EQ(kinds(hour + 3600, hour + 7200), "OK");

        // In order: no hours; only a first hour; first after last; first not on the hour; 0 to
        // 100000 hours, which spans 100001 hours.
        for (const net::Form& malformed : std::vector<net::Form>{{{"action", "7"}},
                 {{"action", "7"}, {"fromhour", std::to_string(hour)}},
                 {{"action", "7"}, {"fromhour", std::to_string(hour + 3600)}, {"tohour", std::to_string(hour)}},
                 {{"action", "7"}, {"fromhour", std::to_string(hour + 1)}, {"tohour", std::to_string(hour + 3600)}},
                 {{"action", "7"}, {"fromhour", "0"}, {"tohour", std::to_string(100000L * 3600)}}})
            EXPECT_EQ(Action(malformed), "BADREQUEST");

        // An installation of the last version gains the table with its next robot.
        stack->ExecuteCounterSql("DROP TABLE tallywick_robot_hours;");
        // This robot view recreates the kinds table.
        View("/index.php", "", kRobot);
        // The earlier robot views went with the dropped table, so only this one is counted.
        EXPECT_EQ(kinds(hour, hour), "\"search\",\"1\"^OK");

        EXPECT_EQ(Action({{"action", "2"}, {"deleteids", "all"}}), "OK");
        // Deleting every page clears the kinds too.
        EXPECT_EQ(kinds(hour, hour), "OK");
        return;
    }
    GTEST_SKIP() << "the hour turned twice during the views";
}

// Every test of this suite runs once with SQLite and once with MariaDB.
INSTANTIATE_TEST_SUITE_P(Sqlite, CounterHistory, testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, CounterHistory, testing::Values(Backend::MariaDb), BackendName);

} // namespace
