// The owner's first screen against a real counter: the overview and the statistics panel wired
// as the main window wires them, one Refresh, and what they show of known views; then the same
// against a counter of the version before, which refuses the first screen's actions.

#include "server/CounterFixture.h"

#include "overview/OverviewPanel.h"
#include "platform/ReadFile.h"
#include "stats/StatisticsPanel.h"
#include "support/FakeLauncher.h"
#include "support/MessageRecorder.h"
#include "ui/BarChart.h"
#include "ui/ElidedLabel.h"
#include "ui/LinkListView.h"
#include "ui/MessageBox.h"
#include "ui/StatusBar.h"

#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>

#include <filesystem>
#include <fstream>

namespace {

constexpr long kHour = 3600;
constexpr long kDay = 24 * kHour;

class FirstScreen : public CounterServer {
protected:
    // The screen on the counter at `counterUrl`, days in UTC.
    void Build(const std::string& counterUrl)
    {
        settings = stack->CounterSettings();
        settings.siteUrl = counterUrl;
        overview = std::make_unique<TOverviewPanel>(OverviewContext{.http = TestHttpClient(),
            .site = [this] { return CounterSiteOf(settings); },
            .clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); },
            .timeZone = "UTC"});
        overview->SetPeriod(HistoryRange::Today);
        panel = std::make_unique<TStatisticsPanel>(StatisticsContext{.http = TestHttpClient(),
            .settings = [this]() -> const ServerSettings& { return settings; },
            .messages = messageBox,
            .statusBar = statusBar,
            .launcher = launcher,
            .clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); },
            .timeZone = "UTC",
            .processPendingEvents = [] { QCoreApplication::processEvents(); },
            .periodHours = [this] { return std::optional<HourSpan>(overview->Hours()); },
            .onCounterState =
                [this](const std::optional<counter::CounterState>& state) {
                    overview->Refresh(state ? state->historyFrom : 0);
                }});
    }

    // Requests that reached the counter's actions.php since `from` in PHP's log.
    std::size_t ActionsPostedSince(std::size_t from) const
    {
        const std::string log = stack->PhpLog().substr(from);
        std::size_t count = 0;
        for (std::size_t at = log.find("POST /counter"); at != std::string::npos; at = log.find("POST /counter", at + 1))
            ++count;
        return count;
    }

    std::vector<std::string> Column(TLinkListView& list, int column) const
    {
        std::vector<std::string> cells;
        for (int row = 0; row < list.RowCount(); ++row)
            cells.emplace_back(list.Cell(row, column));
        return cells;
    }

    ServerSettings settings;
    FakeLauncher launcher;
    MessageRecorder messages;
    TMessageBox messageBox{messages.Responder()};
    TStatusBar statusBar;
    std::unique_ptr<TOverviewPanel> overview;
    std::unique_ptr<TStatisticsPanel> panel;
};

TEST_P(FirstScreen, ShowsTheTotalItsChangeThePagesByTheirHitsAndTheTopReferrersOfThePeriod)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        stack->ResetCounterDatabase();
        const long hour = CurrentHour();
        const long today = hour - hour % kDay;
        ViewTheKnownViews("/products.php", "");
        // Yesterday's site hours, from its first hour: the history covers the day before today.
        // The check writes the views first, making the tables.
        ASSERT_EQ(Action({{"action", "1"}}), "OK");
        stack->ExecuteCounterSql("INSERT INTO tallywick_hours (hour, hits, robots) VALUES (" + std::to_string(today - kDay)
            + ", 3, 0), (" + std::to_string(today - kHour) + ", 2, 1);");
        Build(stack->CounterUrl());
        const std::size_t logAt = stack->PhpLog().size();
        panel->btnRevfreshSegmentsClick();
        if (CurrentHour() != hour)
            continue;

        // The check, the pages of the period, the site's referers, the state, the overview;
        // a counter with a key is also asked once whether a stranger is answered.
        EXPECT_EQ(ActionsPostedSince(logAt), settings.key.empty() ? 5u : 6u) << stack->PhpLog().substr(logAt);
        // Today so far is set against yesterday up to this hour: its last hour counts only when
        // today is in its own last hour.
        EXPECT_EQ(overview->lblOverviewTotal->text().toStdString(),
            hour + kHour == today + kDay ? "10 hits today, 100% more than yesterday"
                                         : "10 hits today, 233% more than yesterday by this hour");
        EXPECT_EQ(overview->lblOverviewRobots->text().toStdString(), "Robots: 2 views in this period (not counted)");
        EXPECT_FALSE(overview->chtOverview->isHidden());
        ASSERT_EQ(overview->chtOverview->Data().values.size(), 24u);
        EXPECT_EQ(overview->chtOverview->Data().values[static_cast<std::size_t>((hour - today) / kHour)], 10);

        // All-time beside the period's, busiest first; the total stays of all time.
        EXPECT_FALSE(panel->lvwPages->isColumnHidden(static_cast<int>(PageCell::PeriodHits)));
        std::vector<std::string> urls = Column(*panel->lvwPages, static_cast<int>(PageCell::Url));
        for (std::string& url : urls)
            url = url.substr(url.rfind('/'));
        EXPECT_EQ(urls, (std::vector<std::string>{"/index.php", "/contact.php", "/products.php"}));
        EXPECT_EQ(Column(*panel->lvwPages, static_cast<int>(PageCell::PeriodHits)),
            (std::vector<std::string>{"5", "4", "1"}));
        EXPECT_EQ(panel->lblTotalHits->text().toStdString(), "Total: 10 hits");

        // No page selected: the whole site's referers, top first, and the hits without one.
        EXPECT_EQ(panel->lblReferersOf->FullText().toStdString(), kSiteReferersText);
        EXPECT_EQ(Column(*panel->lvwReferers, static_cast<int>(RefererCell::Domain)).at(0), "google.com");
        EXPECT_EQ(Column(*panel->lvwReferers, static_cast<int>(RefererCell::Hits)),
            (std::vector<std::string>{"4", "3", "1"}));
        EXPECT_EQ(panel->lblReferersNote->text().toStdString(),
            "2 of 10 hits came without a referer: typed in, bookmarks, apps");
        panel->cbxQueryType->setCurrentIndex(1);
        EXPECT_EQ(Column(*panel->lvwReferers, static_cast<int>(RefererCell::Domain)),
            (std::vector<std::string>{"google.com", "example.org"}));
        EXPECT_EQ(Column(*panel->lvwReferers, static_cast<int>(RefererCell::Hits)),
            (std::vector<std::string>{"5", "3"}));

        // A page's referers of the period, and its own line.
        panel->lvwPages->SelectRow(1);
        EXPECT_EQ(Column(*panel->lvwReferers, static_cast<int>(RefererCell::Domain)),
            (std::vector<std::string>{"example.org", "google.com"}));
        EXPECT_EQ(panel->lblReferersNote->text().toStdString(),
            "1 of 4 hits came without a referer: typed in, bookmarks, apps");

        // A week reaches back before the first day of referers, which the line says; the
        // history of yesterday and today is too short to compare with the week before.
        overview->SetPeriod(HistoryRange::Last7Days);
        panel->RefreshPeriod();
        overview->RefreshPeriod();
        if (CurrentHour() != hour)
            continue;
        const QString since = QLocale().toString(
            QDateTime::fromSecsSinceEpoch(today, QTimeZone::utc()).date(), QLocale::ShortFormat);
        EXPECT_EQ(panel->lblReferersNote->text(),
            QStringLiteral("1 of 4 hits came without a referer: typed in, bookmarks, apps. Referers are kept by day "
                           "since %1.")
                .arg(since));
        EXPECT_TRUE(overview->lblOverviewTotal->text().startsWith(QStringLiteral("15 hits in the last 7 days; history since ")))
            << overview->lblOverviewTotal->text().toStdString();
        EXPECT_EQ(Column(*panel->lvwPages, static_cast<int>(PageCell::PeriodHits)),
            (std::vector<std::string>{"5", "4", "1"}));
        EXPECT_TRUE(messages.shown.empty());
        return;
    }
    GTEST_SKIP() << "the hour turned twice during the views";
}

// A counter of the version before answers the first screen's actions BADREQUEST: the list of
// all time without the period's column, a page's referers of all time, no site referers and
// an overview that says to upload the new scripts; no message box.
TEST_P(FirstScreen, AnOlderCounterShowsWhatItCanWithAHintToUploadTheNewScripts)
{
    // The counter's own scripts with the three actions taken out of its table of actions, over
    // the same database.
    const std::string older = stack->Folder() + "/site/oldcounter";
    std::filesystem::remove_all(older);
    std::filesystem::copy(stack->CounterFolder(), older, std::filesystem::copy_options::recursive);
    std::string actions = platform::ReadFileContents(older + "/actions.php", 1 << 20).value_or("");
    for (const char* entry : {"        ACTION_BUCKETS =>", "        ACTION_PERIOD_PAGES =>", "        ACTION_PERIOD_REFERERS =>"}) {
        const std::size_t at = actions.find(entry);
        ASSERT_NE(at, std::string::npos) << entry;
        // Up to the next entry, the entry's own continued lines with it.
        const std::size_t next = std::min(actions.find("\n        ACTION_", at + 1), actions.find("\n        default", at + 1));
        ASSERT_NE(next, std::string::npos);
        actions.erase(at, next + 1 - at);
    }
    std::ofstream(older + "/actions.php", std::ios::binary | std::ios::trunc) << actions;

    View("/index.php", "https://www.google.com/search?q=hours");
    View("/index.php");
    View("/contact.php", "https://example.org/");
    Build(stack->PageUrl("/oldcounter"));
    // The real counter answers; this also writes the views out of the spool.
    ASSERT_TRUE(counter::HoldsOk(Action({{"action", "9"}, {"fromhour", "0"}, {"tohour", "3600"}})));
    panel->btnRevfreshSegmentsClick();

    EXPECT_TRUE(panel->lvwPages->isColumnHidden(static_cast<int>(PageCell::PeriodHits)));
    EXPECT_EQ(panel->lvwPages->RowCount(), 2);
    EXPECT_EQ(panel->lblTotalHits->text().toStdString(), "Total: 3 hits");
    EXPECT_EQ(panel->lblReferersOf->FullText().toStdString(), kSiteReferersNotSupportedText);
    EXPECT_EQ(panel->lvwReferers->RowCount(), 0);
    EXPECT_FALSE(panel->lblReferersNote->isVisibleTo(panel.get()));
    EXPECT_TRUE(overview->CounterTooOld());
    EXPECT_EQ(overview->lblOverviewTotal->text().toStdString(), kOverviewNotSupportedText);
    EXPECT_TRUE(overview->chtOverview->isHidden());

    // A page's referers of all time, as the counter always gave them.
    int index = 0;
    while (panel->lvwPages->Cell(index, PageCell::Url).find("/index.php") == std::string_view::npos)
        ++index;
    panel->lvwPages->SelectRow(index);
    EXPECT_EQ(Column(*panel->lvwReferers, static_cast<int>(RefererCell::Domain)),
        (std::vector<std::string>{"google.com"}));
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FirstScreen, testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, FirstScreen, testing::Values(Backend::MariaDb), BackendName);

} // namespace
