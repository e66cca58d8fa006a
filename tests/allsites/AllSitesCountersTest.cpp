// The all-sites query against the counter's own scripts on php -S, each counter folder with its
// SQLite file and known hours, beside a site that accepts and never answers.
#include "allsites/AllSitesQuery.h"
#include "servers/CounterSite.h"
#include "servers/ServerProcesses.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace allsites;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

class Counters : public testing::Test {
protected:
    Counters()
    {
        std::filesystem::create_directories(folder.File("data"));
        std::filesystem::create_directories(folder.File("web"));
        php.emplace(serverkit::FindProgram("php").value_or("php"), folder.File("web"), folder.File("php.log"), 4);
    }

    // A counter folder under the server, with its own database and `hits` views in every hour
    // of the last `days` days up to this hour.
    std::string AddCounter(const std::string& name, std::int64_t days, std::int64_t hits, const std::string& key = "")
    {
        ServerSettings settings{"", "sqlite:" + folder.File("data/" + name + ".sqlite"), "", "", ""};
        settings.key = key;
        const std::string counter = folder.File("web/" + name);
        serverkit::InstallScripts(TALLYWICK_SERVER_SCRIPTS "/counter", counter, settings);
        const std::string log = folder.File(name + "-seed.log");
        EXPECT_EQ(serverkit::RunProgram({serverkit::FindProgram("php").value_or("php"), TALLYWICK_SEED_HOURS, counter,
                                            std::to_string(thisHour - days * kDay), std::to_string(thisHour),
                                            std::to_string(hits)},
                      {log, "", {}}),
            0);
        return php->Url() + "/" + name;
    }

    TempDir folder;
    std::optional<serverkit::PhpServer> php;
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    const std::int64_t thisHour = now - now % kHour;
    // Hours of today up to this one, in UTC days.
    const std::int64_t hoursToday = (now % kDay) / kHour + 1;
};

} // namespace

TEST_F(Counters, EachRowFromItsCounterWhileADeadSiteWaits)
{
    RecordingServer dead;
    dead.Answer("/counter/actions.php", ServerAnswer::NeverAnswer());
    const std::vector<SiteEntry> sites{{"dead", {dead.Url("/counter"), ""}},
        {"steady", {AddCounter("steady", 70, 2), ""}}, {"young", {AddCounter("young", 3, 1), ""}},
        {"keyed", {AddCounter("keyed", 70, 1, std::string(64, 'a')), ""}}};

    // Long enough for the real counters' nine requests on a loaded machine, which must all be
    // answered before the dead site's limit ends.
    TAllSitesQuery query({.atOnce = 2, .requestLimit = 10s, .limits = {}, .clock = {}, .zone = QTimeZone::utc()});
    QSignalSpy answered(&query, &TAllSitesQuery::RowAnswered);
    query.Start(sites);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 3; }, 30000));
    EXPECT_EQ(query.Rows()[0].verdict.health, Health::Asking) << "the dead site answered first";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !query.Running(); }, 30000));

    const SiteRow& steady = query.Rows()[1];
    EXPECT_EQ(steady.verdict.health, Health::Working) << steady.verdict.detail.toStdString();
    ASSERT_TRUE(steady.figures);
    EXPECT_EQ(steady.figures->today, (PeriodFigure{2 * hoursToday, 2 * hoursToday}));
    EXPECT_EQ(steady.figures->last30Days, (PeriodFigure{2 * (29 * 24 + hoursToday), 2 * (29 * 24 + hoursToday)}));
    EXPECT_EQ(steady.figures->days.back(), 2 * hoursToday);
    EXPECT_EQ(steady.figures->days.front(), 48);

    const SiteRow& young = query.Rows()[2];
    ASSERT_TRUE(young.figures);
    EXPECT_EQ(young.figures->last7Days.before, std::nullopt) << "three days of history";
    EXPECT_EQ(young.figures->last30Days, (PeriodFigure{3 * 24 + 1, std::nullopt}));

    EXPECT_EQ(query.Rows()[3].verdict.health, Health::Refusing);
    EXPECT_FALSE(query.Rows()[3].figures);
    EXPECT_EQ(query.Rows()[0].verdict.health, Health::NotReachable);
}
