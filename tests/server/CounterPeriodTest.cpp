// The first screen's questions: the site's hits in buckets (action 8), every page with its
// hits of a period (action 9), and the referers of a period for a page or the whole site
// (action 10); the referer days and page days behind them, written with each view, deleted
// with their page, and made from the page hours of a counter of the version before.

#include "server/CounterFixture.h"

#include "counter/CounterState.h"
#include "counter/SiteBuckets.h"

#include <sstream>

namespace {

// Hours and days in seconds, the unit of every hour and bound sent to the counter.
constexpr long kHour = 3600;
constexpr long kDay = 24 * kHour;

// An action 9 record: all-time hits, hits of the period, views with a referer in its days.
struct PeriodPage {
    long hits = 0;
    // Hits in the hours from fromhour to tohour, both included.
    long period = 0;
    // Counted by whole day, not by hour: see the earlier-hours check in the first test.
    long referred = 0;
    // Needed so EXPECT_EQ can compare whole records and maps of them.
    bool operator==(const PeriodPage&) const = default;
};

// Lets gtest print a mismatched record as {hits, period, referred} instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const PeriodPage& page)
{
    return out << "{" << page.hits << ", " << page.period << ", " << page.referred << "}";
}

std::string Text(long value)
{
    return std::to_string(value);
}

class CounterPeriod : public CounterServer {
protected:
    // Sends the bounds as one comma-joined field. N bounds ask for N - 1 buckets, each from one
    // bound up to the next, and each comes back as start, hits and robots.
    std::string Buckets(const std::vector<long>& bounds)
    {
        std::string joined;
        for (long bound : bounds)
            joined += (joined.empty() ? "" : ",") + Text(bound);
        return Action({{"action", "8"}, {"bounds", joined}});
    }

    // Action 9 by page code; the URL checked against the page list's.
    std::map<std::string, PeriodPage> PeriodPages(long from, long to)
    {
        // Every PeriodPages call sends one action 9 request with both hours.
        const std::string answer = Action({{"action", "9"}, {"fromhour", Text(from)}, {"tohour", Text(to)}});
        std::map<std::string, PeriodPage> pages;
        if (answer == "OK")
            return pages;
        EXPECT_TRUE(answer.size() > 3 && answer.compare(answer.size() - 3, 3, "^OK") == 0) << answer;
        // Pages() maps URL to a pair whose second is the code; this map turns it around so each
        // record's URL can be checked against its code.
        std::map<std::string, std::string> urls;
        for (const auto& [url, page] : Pages())
            urls[page.second] = url;
        // The "^OK" tail is cut off first, so getline on '^' yields only records.
        std::stringstream records(answer.substr(0, answer.size() - 3));
        std::string previous;
        for (std::string record; std::getline(records, record, '^');) {
            std::vector<std::string> values;
            // The substr drops the record's first and last quotes. Splitting on ',' leaves stray
            // inner quotes at field ends, and those are trimmed next. Example:
            // `"4","/a","5","5","3"` gives 4, /a, 5, 5, 3.
            std::stringstream fields(record.substr(1, record.size() - 2));
            for (std::string value; std::getline(fields, value, ',');)
                values.push_back(value.substr(value.front() == '"' ? 1 : 0,
                    value.size() - (value.front() == '"') - (value.back() == '"')));
            // Five fields: code, URL, all-time hits, period hits, referred.
            EXPECT_EQ(values.size(), 5u) << record;
            if (values.size() != 5)
                continue;
            EXPECT_EQ(urls[values[0]], values[1]);
            // Codes must rise strictly from record to record, so records come back in ascending
            // page code order.
            EXPECT_TRUE(previous.empty() || std::stol(previous) < std::stol(values[0])) << "not by code: " << answer;
            previous = values[0];
            // Fields 2 to 4 become hits, period and referred; a duplicate code would overwrite the
            // earlier entry.
            pages[values[0]] = {std::stol(values[2]), std::stol(values[3]), std::stol(values[4])};
        }
        return pages;
    }

    // Without hours: all-time.
    std::string PeriodReferers(const std::string& page, int queryType, int refType, long from = -1, long to = -1)
    {
        net::Form fields = {{"action", "10"}, {"querytype", Text(queryType)}, {"reftype", Text(refType)},
            {"pagecod", page}};
        if (from >= 0) {
            fields.emplace_back("fromhour", Text(from));
            fields.emplace_back("tohour", Text(to));
        }
        return Action(fields);
    }

    // The code of each referer record of a page (action 4, one by one): "domain keyword" => code.
    std::map<std::string, std::string> RefererCodes(const std::string& page, int refType)
    {
        // Action 4 with querytype 0 lists one row per domain and keyword.
        std::map<std::string, std::string> codes;
        const std::string answer = Action(
            {{"action", "4"}, {"querytype", "0"}, {"reftype", Text(refType)}, {"pagecod", page}});
        // The key is "domain keyword", with a trailing space when the keyword is empty, as in
        // "example.org ".
        for (const auto& row : RowsOf(ReadRefererAnswer(answer).rows))
            codes[row[0] + " " + row[1]] = row[4];
        return codes;
    }
};

// Views of this hour, with and without referers, fill every answer through the flusher.
TEST_P(CounterPeriod, ViewsOfThisHourAnswerEveryQuestion)
{
    // Two attempts, so that every known view lands in one hour bucket.
    for (int attempt = 0; attempt < 2; ++attempt) {
        stack->ResetCounterDatabase();
        const long hour = CurrentHour();
        ViewTheKnownViews("/products.php?gclid=1", "https://www.google.com/search?q=hours");
        if (CurrentHour() != hour)
            continue;
        // Midnight UTC of the hour's day. Example: hour 90000 gives today 86400.
        const long today = hour - hour % kDay;
        const std::string index = CodeOf("/index.php");
        const std::string contact = CodeOf("/contact.php");
        const std::string products = CodeOf("/products.php");

        // Every bucket in order, the empty ones too; a bound inside an hour.
        EXPECT_EQ(Buckets({hour - 2 * kHour, hour - kHour, hour, hour + kHour}),
            "\"" + Text(hour - 2 * kHour) + "\",\"0\",\"0\"^\"" + Text(hour - kHour) + "\",\"0\",\"0\"^\"" + Text(hour)
                + "\",\"10\",\"2\"^OK");
        // A bucket from half past the previous hour takes this hour's views, because this hour
        // starts inside it. The bucket starting a second into the hour takes none.
        EXPECT_EQ(Buckets({hour - 1800, hour + 1, hour + 7200}),
            "\"" + Text(hour - 1800) + "\",\"10\",\"2\"^\"" + Text(hour + 1) + "\",\"0\",\"0\"^OK");
        // A single bucket inside the hour, after its start, counts nothing.
        EXPECT_EQ(Buckets({hour + 1, hour + 2}), "\"" + Text(hour + 1) + "\",\"0\",\"0\"^OK");
        // As the program reads them.
        const counter::BucketsReply read = counter::RequestSiteBuckets(
            TestHttpClient(), {stack->CounterUrl(), {}}, {hour - kDay, hour, hour + kHour});
        EXPECT_EQ(read.outcome, counter::BucketsReply::Outcome::Buckets);
        EXPECT_EQ(read.buckets, (std::vector<counter::Bucket>{{hour - kDay, 0, 0}, {hour, 10, 2}}));

        using Pages = std::map<std::string, PeriodPage>;
        // Only this hour's views, so period equals hits. Referred is 5 for index, 3 for contact
        // and 1 for products.
        EXPECT_EQ(PeriodPages(hour, hour), (Pages{{index, {5, 5, 5}}, {contact, {4, 4, 3}}, {products, {1, 1, 1}}}));
        // Hours before this one hold none of the views; referred goes by the whole day.
        if (hour != today) {
            // Earlier hours of today have no views, yet referred still shows the whole day's
            // referred views.
            EXPECT_EQ(PeriodPages(today, hour - kHour),
                (Pages{{index, {5, 0, 5}}, {contact, {4, 0, 3}}, {products, {1, 0, 1}}}));
        }
        // Yesterday has neither hourly views nor referer days, so both are 0.
        EXPECT_EQ(PeriodPages(today - kDay, today - kHour),
            (Pages{{index, {5, 0, 0}}, {contact, {4, 0, 0}}, {products, {1, 0, 0}}}));

        // The site's referers sum equal pairs across pages, keeping the lowest record code.
        const auto indexCodes = RefererCodes(index, 1);
        const auto contactCodes = RefererCodes(contact, 1);
        const std::string googleHours = indexCodes.at("google.com hours");
        const std::string exampleIndex = indexCodes.at("example.org ");
        const std::string exampleContact = contactCodes.at("example.org ");
        const std::string exampleFirst = Text(std::min(std::stol(exampleIndex), std::stol(exampleContact)));
        const std::string googleContact = contactCodes.at("google.com contact");
        const std::string googleFirst = Text(std::min(std::stol(googleHours), std::stol(googleContact)));
        // All views are this hour's, so this hour and all-time must give identical answers.
        for (const bool period : {true, false}) {
            const long from = period ? hour : -1;
            const long to = from;
            SCOPED_TRACE(period ? "this hour" : "all-time");
            // Querytype 1 groups by domain: google.com 4 from index and 1 from contact,
            // example.org 3 in all.
            EXPECT_EQ(PeriodReferers("all", 1, 1, from, to),
                "\"" + googleFirst + "\",\"google.com\",\"\",\"1\",\"5\"^\"" + exampleFirst
                    + "\",\"example.org\",\"\",\"1\",\"3\"^OK");
            // Querytype 0 keeps domain and keyword apart, ordered by hits: 4, 3, 1.
            EXPECT_EQ(PeriodReferers("all", 0, 1, from, to),
                "\"" + googleHours + "\",\"google.com\",\"hours\",\"1\",\"4\"^\"" + exampleFirst
                    + "\",\"example.org\",\"\",\"1\",\"3\"^\"" + googleContact
                    + "\",\"google.com\",\"contact\",\"1\",\"1\"^OK");
            // One page's referers carry that page's own record codes.
            EXPECT_EQ(PeriodReferers(contact, 0, 1, from, to),
                "\"" + exampleContact + "\",\"example.org\",\"\",\"1\",\"2\"^\"" + googleContact
                    + "\",\"google.com\",\"contact\",\"1\",\"1\"^OK");
            // Querytype 2 groups by keyword and leaves the domain empty. Reftype 2 finds only the
            // view made with gclid on products.
            EXPECT_EQ(PeriodReferers("all", 2, 2, from, to),
                "\"" + RefererCodes(products, 2).at("google.com hours") + "\",\"\",\"hours\",\"2\",\"1\"^OK");
        }
        // Yesterday has no referer days.
        EXPECT_EQ(PeriodReferers("all", 1, 1, today - kDay, today - kHour), "OK");
        // Products' only referer is of reftype 2, so reftype 1 finds nothing.
        EXPECT_EQ(PeriodReferers(products, 1, 1, hour, hour), "OK");
        EXPECT_EQ(PeriodReferers("987654", 1, 1, hour, hour), "OK");

        // Referer days begin with today, the first day views were counted with them.
        EXPECT_EQ(State()["referersfrom"], Text(today));
        const std::optional<counter::CounterState> state
            = counter::RequestCounterState(TestHttpClient(), {stack->CounterUrl(), {}});
        ASSERT_TRUE(state);
        EXPECT_EQ(state->referersFrom, today);
        return;
    }
    GTEST_SKIP() << "the hour turned twice during the views";
}

// A counter of the version before: page hours of earlier days, no page days, no referer days.
// The first request makes them, and every period sums up exactly, to the hour.
TEST_P(CounterPeriod, AnUpgradedCounterAnswersPeriodsOfItsHoursExactly)
{
    View("/index.php", "https://www.google.com/search?q=before");
    View("/contact.php");
    View("/products.php");
    const std::string index = CodeOf("/index.php");
    const std::string contact = CodeOf("/contact.php");
    const std::string products = CodeOf("/products.php");
    const long now = CurrentHour();
    // Midnight UTC 70 days back, so periods of whole months before and after it can be asked for.
    const long d = now - now % kDay - 70 * kDay; // a day with whole months before and after it

    struct Bucket {
        std::string page;
        long hour;
        long hits;
    };
    // Index's buckets double from 1 up to 16, and contact has 32 and 64. The 5 is the odd one out,
    // in the hour before d. Any sum of them names the buckets it took; for example 30 = 2 + 4 + 8
    // + 16.
    const std::vector<Bucket> hours = {{index, d - kHour, 5}, {index, d, 1}, {index, d + 5 * kHour, 2},
        {index, d + 23 * kHour, 4}, {index, d + kDay, 8}, {index, d + 2 * kDay + 12 * kHour, 16},
        {contact, d + 5 * kHour, 32}, {contact, d + kDay + 13 * kHour, 64}};
    std::map<long, long> site;
    std::string sql = "INSERT INTO tallywick_page_hours (page, hour, hits) VALUES ";
    for (const Bucket& bucket : hours) {
        sql += (&bucket == &hours.front() ? "(" : ", (") + bucket.page + ", " + Text(bucket.hour) + ", "
            + Text(bucket.hits) + ")";
        // The site's rows are the sums per hour, so d + 5 h holds 2 + 32 = 34.
        site[bucket.hour] += bucket.hits;
    }
    sql += ";\nINSERT INTO tallywick_hours (hour, hits, robots) VALUES ";
    for (const auto& [hour, hits] : site)
        sql += (hour == site.begin()->first ? "(" : ", (") + Text(hour) + ", " + Text(hits) + ", " + Text(hour % 7)
            + ")";
    // Dropping the day, month and referer-day tables and the hour index leaves the database as the
    // previous version made it.
    sql += ";\nDROP TABLE tallywick_page_days;\nDROP TABLE tallywick_page_months;\nDROP TABLE tallywick_referer_days;\n";
    // The hour index is dropped with each backend's own syntax.
    sql += GetParam() == Backend::Sqlite ? "DROP INDEX tallywick_page_hours_hour;"
                                         : "ALTER TABLE tallywick_page_hours DROP KEY hour;";
    stack->ExecuteCounterSql(sql);
    // On MariaDB, as a user who may make tables but not alter them (no key added afterwards).
    const ServerSettings settings = stack->CounterSettings();
    // The restricted user may create but not alter, so an upgrade on MariaDB must not rely on
    // adding the index back.
    if (serverkit::MariaDbServer* mariadb = stack->MariaDb()) {
        mariadb->Execute("CREATE USER IF NOT EXISTS 'noalter'@'127.0.0.1' IDENTIFIED BY 'secret';\nGRANT SELECT, "
                         "INSERT, UPDATE, DELETE, CREATE ON "
            + serverkit::MariaDbServer::Identifier(ServerStack::kCounterDatabase) + ".* TO 'noalter'@'127.0.0.1';\n");
        ServerSettings limited = settings;
        limited.username = "noalter";
        limited.password = "secret";
        stack->WriteConfig(stack->CounterFolder(), limited);
    }
    // The destructor writes back the full settings however the test leaves the scope, including
    // the GTEST_SKIP below.
    struct RestoreConfig {
        ServerStack* stack;
        ServerSettings settings;
        ~RestoreConfig() { stack->WriteConfig(stack->CounterFolder(), settings); }
    } restore{stack, settings};
    if (CurrentHour() != now)
        GTEST_SKIP() << "the hour turned";

    // Referers all-time as before; by day only from now on.
    EXPECT_EQ(State()["referersfrom"], "");
    // A period of hours finds no referer days at all.
    EXPECT_EQ(PeriodReferers("all", 0, 1, d, now), "OK");
    // All-time referers still come from the older records.
    EXPECT_EQ(PeriodReferers("all", 0, 1),
        "\"" + RefererCodes(index, 1).at("google.com before") + "\",\"google.com\",\"before\",\"1\",\"1\"^OK");

    struct Case {
        const char* name;
        long from;
        long to;
        long index;
        long contact;
    };
    // Each expected value is a sum of the buckets in the range. For example
    // "ADayAndAnHourEachSide": 5 + 1 + 2 + 4 + 8 = 20 for index, and contact's 32 falls inside
    // while 64 falls outside.
    const std::vector<Case> cases = {
        {"OneHour", d + 5 * kHour, d + 5 * kHour, 2, 32},
        {"AWholeDay", d, d + 23 * kHour, 7, 32},
        {"ADayAndAnHourEachSide", d - kHour, d + kDay, 20, 32},
        {"HoursAtBothEdgesOfAWholeDay", d + 5 * kHour, d + 2 * kDay + 12 * kHour, 30, 96},
        {"HoursWithinADay", d + kDay + kHour, d + kDay + 23 * kHour, 0, 64},
        {"EndsAnHourEarly", d + 6 * kHour, d + 2 * kDay + 11 * kHour, 12, 64},
        {"WholeMonthsAndDaysAndHours", d - 100 * kDay + 7 * kHour, now - kHour, 36, 96},
        {"WholeMonthsUpToAnHourOfIt", d - 100 * kDay, d + 5 * kHour, 8, 32},
    };
    // Every case is checked against the same upgraded data; the first request among them builds
    // the new tables from the page hours.
    for (const Case& period : cases) {
        SCOPED_TRACE(period.name);
        const auto pages = PeriodPages(period.from, period.to);
        EXPECT_EQ(pages.at(index).period, period.index);
        EXPECT_EQ(pages.at(contact).period, period.contact);
        // Products' only view is in the current hour, and every range here ends by now - kHour at
        // the latest.
        EXPECT_EQ(pages.at(products).period, 0);
        // Inserted hours change periods only; the all-time total stays the one real view.
        EXPECT_EQ(pages.at(index).hits, 1);
        // No referer days cover the old hours, so referred stays 0.
        EXPECT_EQ(pages.at(index).referred, 0);
    }

    // Buckets of the site's hours: a local day of a half-hour zone, and a day of two buckets.
    const long half = 1800;
    // The first bucket runs from d - 30 min to the next day's d - 30 min. It takes the hours d, d
    // + 5 h and d + 23 h (1 + 34 + 4 = 39) but not d - 1 h, which starts before it. The second
    // takes d + 1 d and d + 1 d + 13 h (8 + 64 = 72).
    EXPECT_EQ(Buckets({d - half, d + kDay - half, d + 2 * kDay - half}),
        "\"" + Text(d - half) + "\",\"39\",\"" + Text((d % 7) + (d + 5 * kHour) % 7 + (d + 23 * kHour) % 7)
            + "\"^\"" + Text(d + kDay - half) + "\",\"72\",\"" + Text((d + kDay) % 7 + (d + kDay + 13 * kHour) % 7)
            + "\"^OK");

    // Counting goes on into the new tables, and old and new days add up.
    View("/contact.php", "https://example.org/");
    if (CurrentHour() == now) {
        const auto pages = PeriodPages(d - 100 * kDay, now);
        // Contact: hits 1 + 1; period 32 + 64 from the old hours plus 2 live views = 98; 1
        // referred.
        EXPECT_EQ(pages.at(contact), (PeriodPage{2, 98, 1}));
        // Index: 36 from the old hours plus its live view = 37.
        EXPECT_EQ(pages.at(index), (PeriodPage{1, 37, 0}));
    }
}

// A busy site flushes views while the new scripts make their tables and fill them from the
// page hours: the days before the upgrade are there whatever the flusher committed in
// between, and a fill that never ran to its end is made whole on the next period asked for.
TEST_P(CounterPeriod, AnUpgradeKeepsItsHistoryWhenViewsAreFlushedMeanwhile)
{
    // Two connections of the counter's own: `made` makes the tables, a flusher commits a view of
    // the page between, and `made` then fills them ("between") or dies before ("fill lost").
    const std::string script
        = "require $argv[1] . '/answers.php';\n"
          "use Tallywick\\Counter as C;\n"
          "$config = C\\counter_config();\n"
          "$made = C\\open_database($config, false);\n"
          "$flusher = C\\open_database($config, false);\n"
          "foreach (C\\schema($made) as $statement) { $made->exec($statement); }\n"
          "$url = $made->query('SELECT url FROM tallywick_pages WHERE id = ' . (int)$argv[3])->fetchColumn();\n"
          "$flusher->beginTransaction();\n"
          "C\\write_sums($flusher, C\\add_up_views([['time' => time(), 'robot' => '', 'url' => $url,\n"
          "    'host' => 'localhost', 'referer' => null]]));\n"
          "$flusher->commit();\n"
          "if ($argv[2] === 'between') { C\\upgrade_tables($made); }\n"
          "echo 'done';\n";
    // "between" upgrades after the flusher's commit. "fill lost" never upgrades, so the fill must
    // happen on the next period asked for.
    for (const char* interleaving : {"between", "fill lost"}) {
        SCOPED_TRACE(interleaving);
        stack->ResetCounterDatabase();
        View("/index.php");
        View("/contact.php");
        const std::string index = CodeOf("/index.php");
        const std::string contact = CodeOf("/contact.php");
        const long now = CurrentHour();
        const long d = now - now % kDay - 70 * kDay;
        // Index's 16 is 40 days before d, so whole months are built from it. The newer tables are
        // dropped so the script's schema creates them afresh.
        stack->ExecuteCounterSql("INSERT INTO tallywick_page_hours (page, hour, hits) VALUES (" + index + ", "
            + Text(d - 40 * kDay) + ", 16), (" + index + ", " + Text(d - kHour) + ", 5), (" + index + ", " + Text(d)
            + ", 1), (" + index + ", " + Text(d + kDay) + ", 8), (" + contact + ", " + Text(d + 5 * kHour)
            + ", 32);\nDROP TABLE tallywick_page_days;\nDROP TABLE tallywick_page_months;\n"
              "DROP TABLE tallywick_referer_days;\n");

        std::string output;
        // The script gets the folder, the interleaving and index's code as argv[1] to argv[3]; it
        // must exit with 0 and print "done".
        EXPECT_EQ(stack->RunPhp("-r", {script, "--", stack->CounterFolder(), interleaving, index}, output), 0)
            << output;
        EXPECT_EQ(output, "done");
        if (CurrentHour() != now)
            GTEST_SKIP() << "the hour turned";
        // Whole months, days and hours; then whole days and edge hours only.
        auto pages = PeriodPages(d - 100 * kDay, now);
        // Old hours 16 + 5 + 1 + 8, index's live view, and the flusher's view = 32. The flusher's
        // view is neither lost nor counted twice.
        EXPECT_EQ(pages.at(index).period, 16 + 5 + 1 + 8 + 1 + 1);
        EXPECT_EQ(pages.at(contact).period, 32 + 1);
        // d - 1 h through the end of d + 1 d holds the day edges only: 5 + 1 + 8 for index and 32
        // for contact. The 16 falls outside.
        pages = PeriodPages(d - kHour, d + kDay + 23 * kHour);
        EXPECT_EQ(pages.at(index).period, 5 + 1 + 8);
        EXPECT_EQ(pages.at(contact).period, 32);
        // And counting goes on from there.
        View("/contact.php");
        if (CurrentHour() == now) {
            // The new view adds one to contact: 32 + 2.
            EXPECT_EQ(PeriodPages(d - 100 * kDay, now).at(contact).period, 32 + 2);
        }
    }
}

// Referer days of earlier days, as the flusher leaves them: the referers of a period are
// those of the UTC days it overlaps.
TEST_P(CounterPeriod, ReferersOfAPeriodComeFromTheirDays)
{
    View("/index.php", "https://www.google.com/search?q=alpha");
    View("/index.php", "https://example.org/");
    View("/contact.php", "https://example.org/");
    View("/contact.php", "https://www.google.com/search?q=beta");
    View("/contact.php?gclid=1", "https://example.org/");
    const std::string index = CodeOf("/index.php");
    const std::string contact = CodeOf("/contact.php");
    // Codes read before the days are inserted. The days reuse these existing referer records so
    // the answers can name them.
    const auto indexCodes = RefererCodes(index, 1);
    const auto contactCodes = RefererCodes(contact, 1);
    const std::string alpha = indexCodes.at("google.com alpha");
    const std::string exampleIndex = indexCodes.at("example.org ");
    const std::string exampleContact = contactCodes.at("example.org ");
    const std::string beta = contactCodes.at("google.com beta");
    const std::string ad = RefererCodes(contact, 2).at("example.org ");
    const long now = CurrentHour();
    // Midnight UTC ten days back, well before any live view.
    const long d = now - now % kDay - 10 * kDay;
    struct Day {
        const std::string& referer;
        const std::string& page;
        long day;
        long hits;
    };
    // Day d holds alpha 10 and example.org 3 + 4. Day d + 1 holds beta 20, example.org 9 and the
    // ad 7. Day d + 2 holds alpha 1.
    const std::vector<Day> days = {{alpha, index, d, 10}, {exampleIndex, index, d, 3}, {exampleContact, contact, d, 4},
        {beta, contact, d + kDay, 20}, {exampleContact, contact, d + kDay, 9}, {ad, contact, d + kDay, 7},
        {alpha, index, d + 2 * kDay, 1}};
    std::string sql = "INSERT INTO tallywick_referer_days (day, referer, page, hits) VALUES ";
    for (const Day& day : days)
        sql += (&day == &days.front() ? "(" : ", (") + Text(day.day) + ", " + day.referer + ", " + day.page + ", "
            + Text(day.hits) + ")";
    stack->ExecuteCounterSql(sql + ";");
    // When example.org rows of both pages merge, the record must carry the smaller code.
    const std::string lowExample = Text(std::min(std::stol(exampleIndex), std::stol(exampleContact)));

    // Builds one record as the counter writes it: code, domain, keyword, referer type and hits,
    // each quoted.
    const auto record = [](const std::string& code, const std::string& domain, const std::string& keyword,
                            const char* type, long hits) {
        return "\"" + code + "\",\"" + domain + "\",\"" + keyword + "\",\"" + type + "\",\"" + Text(hits) + "\"";
    };
    struct Case {
        const char* name;
        std::string page;
        int queryType;
        int refType;
        long from;
        long to;
        std::string answer;
    };
    // Records are ordered by hits, highest first. When only contact's example.org row is in a
    // period, its own code is shown.
    const std::vector<Case> cases = {
        {"SiteOneDayByDomain", "all", 1, 1, d, d + 23 * kHour,
            record(alpha, "google.com", "", "1", 10) + "^" + record(lowExample, "example.org", "", "1", 7) + "^OK"},
        // An hour of a day stands for the whole day.
        {"AnHourTakesItsDay", "all", 1, 1, d + kDay + 5 * kHour, d + kDay + 5 * kHour,
            record(beta, "google.com", "", "1", 20) + "^" + record(exampleContact, "example.org", "", "1", 9) + "^OK"},
        {"TwoDaysAcrossMidnight", "all", 0, 1, d + 23 * kHour, d + kDay,
            record(beta, "google.com", "beta", "1", 20) + "^" + record(lowExample, "example.org", "", "1", 16) + "^"
                + record(alpha, "google.com", "alpha", "1", 10) + "^OK"},
        {"ByKeyword", "all", 2, 1, d, d + 2 * kDay + 23 * kHour,
            record(beta, "", "beta", "1", 20) + "^" + record(lowExample, "", "", "1", 16) + "^"
                + record(alpha, "", "alpha", "1", 11) + "^OK"},
        {"OnePage", contact, 1, 1, d, d + kDay,
            record(beta, "google.com", "", "1", 20) + "^" + record(exampleContact, "example.org", "", "1", 13) + "^OK"},
        {"Advertising", "all", 0, 2, d, d + 2 * kDay, record(ad, "example.org", "", "2", 7) + "^OK"},
        {"NoDaysInThePeriod", "all", 1, 1, d - 5 * kDay, d - kHour, "OK"},
        {"PageWithoutReferers", index, 1, 2, d, d + 2 * kDay, "OK"},
    };
    // Each case is one action 10 request compared with the exact answer text.
    for (const Case& asked : cases)
        EXPECT_EQ(PeriodReferers(asked.page, asked.queryType, asked.refType, asked.from, asked.to), asked.answer)
            << asked.name;
}

// Deleting a page takes its page days and referer days; the other pages keep theirs.
TEST_P(CounterPeriod, DeletingAPageTakesItsDays)
{
    // Read before the views; if the hour turns before the delete, they may lie in two buckets.
    const long hour = CurrentHour();
    View("/index.php", "https://www.google.com/search?q=gone");
    View("/contact.php", "https://www.google.com/search?q=kept");
    const std::string index = CodeOf("/index.php");
    const std::string contact = CodeOf("/contact.php");
    // Deleting index must also remove its page days and referer days.
    ASSERT_EQ(Action({{"action", "2"}, {"deleteids", index}}), "OK");
    if (CurrentHour() != hour)
        GTEST_SKIP() << "the hour turned";

    // A new page under the same address starts from nothing.
    View("/index.php");
    // The address gets a new code; the old code's records are gone.
    const std::string again = CodeOf("/index.php");
    // Two days back to this hour covers every view.
    const auto pages = PeriodPages(hour - 2 * kDay, hour);
    EXPECT_EQ(pages.size(), 2u);
    // The new page has only its new view and no referer: {1, 1, 0}.
    EXPECT_EQ(pages.at(again), (PeriodPage{1, 1, 0}));
    EXPECT_EQ(pages.at(contact), (PeriodPage{1, 1, 1}));
    // Only contact's referer is left site-wide.
    EXPECT_EQ(PeriodReferers("all", 0, 1, hour, hour),
        "\"" + RefererCodes(contact, 1).at("google.com kept") + "\",\"google.com\",\"kept\",\"1\",\"1\"^OK");
    // The old index code now finds nothing.
    EXPECT_EQ(PeriodReferers(index, 0, 1, hour, hour), "OK");

    ASSERT_EQ(Action({{"action", "2"}, {"deleteids", "all"}}), "OK");
    // With every page deleted, action 9 has no records, only the bare "OK".
    EXPECT_EQ(Action({{"action", "9"}, {"fromhour", Text(hour)}, {"tohour", Text(hour)}}), "OK");
    EXPECT_EQ(PeriodReferers("all", 0, 1, hour, hour), "OK");
    EXPECT_EQ(PeriodReferers("all", 0, 1), "OK");
    // Deleting everything also clears the referer days' start from the state.
    EXPECT_EQ(State()["referersfrom"], "");
}

TEST_P(CounterPeriod, MalformedRequestsAnswerBadRequestAndChangeNothing)
{
    View("/index.php", "https://www.google.com/search?q=keep");
    View("/index.php", "", kRobot);
    const long hour = CurrentHour();
    const std::string code = CodeOf("/index.php");
    const std::string from = Text(hour - kHour);
    const std::string to = Text(hour + kHour);
    const std::string list = Action({{"action", "3"}});
    std::string manyBounds;
    // 401 bounds one second apart, one more than the accepted 400.
    for (int i = 0; i < 401; ++i)
        manyBounds += (i ? "," : "") + Text(hour + i);
    // Two bounds more than 100000 hours apart, by one second.
    const std::string tooLong = from + "," + Text(hour - kHour + 100000L * kHour + 1);

    // Each request has one thing wrong for action 8, 9 or 10, and the last names an action that
    // does not exist.
    const std::vector<std::pair<const char*, net::Form>> cases = {
        {"NoBounds", {{"action", "8"}}},
        {"OneBound", {{"action", "8"}, {"bounds", from}}},
        {"EqualBounds", {{"action", "8"}, {"bounds", from + "," + from}}},
        {"Descending", {{"action", "8"}, {"bounds", to + "," + from}}},
        {"EmptyBound", {{"action", "8"}, {"bounds", from + ",," + to}}},
        {"TrailingComma", {{"action", "8"}, {"bounds", from + "," + to + ","}}},
        {"NegativeBound", {{"action", "8"}, {"bounds", "-1," + to}}},
        {"WordBound", {{"action", "8"}, {"bounds", "today," + to}}},
        {"FourHundredAndOneBounds", {{"action", "8"}, {"bounds", manyBounds}}},
        {"OverAHundredThousandHours", {{"action", "8"}, {"bounds", tooLong}}},
        {"BoundsAsArray", {{"action", "8"}, {"bounds[]", from + "," + to}}},
        {"PagesNoHours", {{"action", "9"}}},
        {"PagesNoLastHour", {{"action", "9"}, {"fromhour", from}}},
        {"PagesNotOnTheHour", {{"action", "9"}, {"fromhour", Text(hour + 1)}, {"tohour", to}}},
        {"PagesFirstAfterLast", {{"action", "9"}, {"fromhour", to}, {"tohour", from}}},
        {"PagesTooLong", {{"action", "9"}, {"fromhour", "0"}, {"tohour", Text(100000L * kHour)}}},
        {"ReferersNoPage", {{"action", "10"}, {"querytype", "1"}, {"reftype", "1"}}},
        {"ReferersAllInCapitals", {{"action", "10"}, {"querytype", "1"}, {"reftype", "1"}, {"pagecod", "ALL"}}},
        {"ReferersTwoPages",
            {{"action", "10"}, {"querytype", "1"}, {"reftype", "1"}, {"pagecod", code + "," + code}}},
        {"ReferersBadGrouping", {{"action", "10"}, {"querytype", "3"}, {"reftype", "1"}, {"pagecod", "all"}}},
        {"ReferersBadType", {{"action", "10"}, {"querytype", "1"}, {"reftype", "0"}, {"pagecod", "all"}}},
        {"ReferersFirstHourOnly",
            {{"action", "10"}, {"querytype", "1"}, {"reftype", "1"}, {"pagecod", "all"}, {"fromhour", from}}},
        {"ReferersLastHourOnly",
            {{"action", "10"}, {"querytype", "1"}, {"reftype", "1"}, {"pagecod", code}, {"tohour", to}}},
        {"ReferersEmptyHours",
            {{"action", "10"}, {"querytype", "1"}, {"reftype", "1"}, {"pagecod", "all"}, {"fromhour", ""},
                {"tohour", ""}}},
        {"ReferersHourAsArray",
            {{"action", "10"}, {"querytype", "1"}, {"reftype", "1"}, {"pagecod", "all"}, {"fromhour[]", from},
                {"tohour", to}}},
        {"ReferersFirstAfterLast",
            {{"action", "10"}, {"querytype", "1"}, {"reftype", "1"}, {"pagecod", "all"}, {"fromhour", to},
                {"tohour", from}}},
        {"ActionEleven", {{"action", "11"}}},
    };
    for (const auto& [name, fields] : cases)
        EXPECT_EQ(Action(fields), "BADREQUEST") << name;

    // Four hundred bounds a hundred thousand hours apart are allowed; nothing changed.
    EXPECT_EQ(Buckets({hour - kHour, hour - kHour + 100000L * kHour}),
        "\"" + from + "\",\"1\",\"1\"^OK");
    std::vector<long> bounds;
    // 400 bounds one second apart, the most accepted.
    for (int i = 0; i < 400; ++i)
        bounds.push_back(hour + i);
    const std::string many = Buckets(bounds);
    // 400 bounds make 399 buckets; each record is followed by one '^', the last before "OK".
    EXPECT_EQ(std::count(many.begin(), many.end(), '^'), 399); // 399 buckets
    // Nothing changed: the page list equals the one read before.
    EXPECT_EQ(Action({{"action", "3"}}), list);
    EXPECT_EQ(Action({{"action", "1"}}), "OK");
}

// Every test of this suite runs once with SQLite and once with MariaDB.
INSTANTIATE_TEST_SUITE_P(Sqlite, CounterPeriod, testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, CounterPeriod, testing::Values(Backend::MariaDb), BackendName);

} // namespace
