#include "counter/CounterErrors.h"
#include "history/FHistory.h"
#include "history/HistoryPages.h"
#include "support/MessageRecorder.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"
#include "ui/BarChart.h"
#include "ui/MessageBox.h"
#include "ui/Skin.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <map>

using namespace std::chrono_literals;

namespace {

// 2025-03-31T10:30Z, half past noon in Berlin: the last 30 days run from 2 March, the 30
// before them from 31 January, and Berlin went to summer time on 30 March.
constexpr std::int64_t kNow = 1743417000;
constexpr std::int64_t kThisHour = 1743415200;
constexpr std::int64_t kJanuary31 = 1738278000; // local midnight
constexpr std::int64_t kMarch30 = 1743289200; // local midnight, a day of 23 hours
constexpr std::int64_t kMarch1 = 1740783600; // local midnight
constexpr std::int64_t kHour = 3600;

// The counter's state record (action 6) with its first hour of history in the tenth column.
ServerAnswer StateAnswer(std::int64_t historyFrom)
{
    return ServerAnswer::Text(
        R"("1743417000","0","","","0","0","","","",")" + std::to_string(historyFrom) + R"(","0","1048576"^OK)");
}

std::string Record(std::int64_t hour, std::int64_t hits)
{
    return "\"" + std::to_string(hour) + "\",\"" + std::to_string(hits) + "\"";
}

FieldList HistoryForm(const std::string& pageCodes, std::int64_t fromHour, std::int64_t toHour)
{
    return {{"action", "5"}, {"pagecods", pageCodes}, {"fromhour", std::to_string(fromHour)},
        {"tohour", std::to_string(toHour)}, {"end", ""}};
}

// The History window on its own, against a loopback counter whose history answers each test
// sets by the "pagecods" asked for.
class History : public testing::Test {
protected:
    History()
        : locale_(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        server.Answer("/actions.php", [this](const RecordedRequest& request) {
            if (request.Field("action") == "6")
                return state;
            const auto answer = answers.find(request.Field("pagecods"));
            return answer == answers.end() ? ServerAnswer::Text("BADREQUEST") : answer->second;
        });
    }
    ~History() override { QLocale::setDefault(locale_); }

    // Opens the History window of `pages` (none: the whole site) as the statistics open it;
    // `look` looks at it once it has loaded.
    void OpenHistory(std::function<void(TfrmHistory&)> look, std::vector<HistoryPage> pages = {})
    {
        TfrmHistory window(std::move(pages),
            {&http, {server.Url(), {}}, &messageBox,
                [this](QWidget*, const std::string&, const std::string& suggested) {
                    suggestedPath = suggested;
                    return savePath;
                },
                [] { return kNow; }, QTimeZone(QByteArrayLiteral("Europe/Berlin"))});
        window.show();
        if (waitForLoad) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.Loaded(); }, 10000));
        }
        look(window);
        window.reject();
    }

    std::vector<FieldList> HistoryRequests() const
    {
        std::vector<FieldList> forms;
        for (const RecordedRequest& request : server.Requests())
            if (request.Field("action") == "5")
                forms.push_back(request.Fields());
        return forms;
    }

    std::vector<std::int64_t> HitsColumn(const TfrmHistory& history) const
    {
        std::vector<std::int64_t> hits;
        for (const HistoryRow& row : history.Table().rows)
            hits.push_back(row.hits);
        return hits;
    }

    TempDir folder;
    RecordingServer server;
    net::HttpClient http{[] { QCoreApplication::processEvents(); }};
    MessageRecorder messages;
    TMessageBox messageBox{messages.Responder()};
    std::map<std::string, ServerAnswer> answers; // by "pagecods"
    // The counter's state; this one has kept history for long.
    ServerAnswer state = StateAnswer(kJanuary31 - 1000 * kHour);
    bool waitForLoad = true;
    std::optional<std::string> savePath;
    std::string suggestedPath;

private:
    QLocale locale_;
};

// Counted hits: 5 and 3 on 30 March, 2 on 31 March, 4 on 28 February (the place of
// 30 March in the period before), and records the window must pass over.
std::string KnownHours()
{
    return Record(kMarch30 + 10 * kHour, 5) + "^" + Record(kMarch30 + 23 * kHour - kHour, 3) + "^"
        + Record(kThisHour, 2) + "^" + Record(kMarch1 - 15 * kHour, 4) + "^" + Record(kThisHour + kHour, 100) + "^"
        + Record(kJanuary31 - kHour, 100) + "^" + Record(kMarch30 + 1800, 100) + "^OK";
}

} // namespace

TEST_F(History, AsksTheCounterForItsPagesAndNamesThemInItsCaption)
{
    for (const char* codes : {"all", "18", "17,20"})
        answers[codes] = ServerAnswer::Text("OK");
    std::vector<QString> captions;
    const auto caption = [&](TfrmHistory& history) { captions.push_back(history.windowTitle()); };
    OpenHistory(caption);
    OpenHistory(caption, {{"18", "/b.php"}});
    OpenHistory(caption, {{"17", "/a.php"}, {"20", "/c.php"}});

    EXPECT_EQ(captions, (std::vector<QString>{"History: whole site", "History: /b.php", "History: 2 pages"}));
    EXPECT_EQ(HistoryRequests(),
        (std::vector<FieldList>{HistoryForm("all", kJanuary31, kThisHour), HistoryForm("18", kJanuary31, kThisHour),
            HistoryForm("17,20", kJanuary31, kThisHour)}));
    for (const RecordedRequest& request : server.Requests()) {
        EXPECT_EQ(request.path, "/actions.php");
        EXPECT_EQ(request.version, "HTTP/1.0");
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(History, AModalResizableWindowOfItsOwnSize)
{
    answers["all"] = ServerAnswer::Text("OK");
    OpenHistory([&](TfrmHistory& history) {
        EXPECT_TRUE(history.isModal());
        EXPECT_EQ(history.size(), QSize(900, 600));
        EXPECT_LT(history.minimumWidth(), 900);
        EXPECT_GT(history.maximumWidth(), 900);
        // The test screen is smaller than the window: it stays on the screen, by its corner.
        const QRect area = history.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(history.frameGeometry().topLeft()));
        EXPECT_EQ(history.cbxRange->currentText(), "Last 30 days");
        QStringList ranges;
        for (int i = 0; i < history.cbxRange->count(); ++i)
            ranges.push_back(history.cbxRange->itemText(i));
        EXPECT_EQ(ranges,
            (QStringList{"Last 24 hours", "Last 7 days", "Last 30 days", "Last 90 days", "Last 12 months",
                "Since the history began"}));
    });
}

// Under the skin the Range drop-down draws its highlighted item in the selection's colours,
// not as a blank box.
TEST_F(History, TheRangeDropDownShowsItsHighlightedItemUnderTheSkin)
{
    answers["all"] = ServerAnswer::Text("OK");
    OpenHistory([&](TfrmHistory& history) {
        history.setStyleSheet(BuiltInSkin());
        history.cbxRange->showPopup();
        QAbstractItemView& view = *history.cbxRange->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window()));
        view.setCurrentIndex(view.model()->index(1, 0));
        const QImage item = view.viewport()->grab(view.visualRect(view.currentIndex())).toImage();
        int highlight = 0;
        int text = 0;
        for (int y = 0; y < item.height(); ++y) {
            for (int x = 0; x < item.width(); ++x) {
                const QColor pixel = item.pixelColor(x, y);
                // The selection colour, shaded a little by the widget style.
                highlight += std::abs(pixel.red() - 0x3d) < 12 && std::abs(pixel.green() - 0x6e) < 12
                    && std::abs(pixel.blue() - 0x9f) < 12;
                text += pixel.lightness() > 200;
            }
        }
        EXPECT_GT(highlight, item.width() * item.height() / 2);
        EXPECT_GT(text, 10);
        history.cbxRange->hidePopup();
    });
}

TEST_F(History, TheChartAndTableShowLocalDaysAgainstThePeriodBefore)
{
    answers["all"] = ServerAnswer::Text(KnownHours());
    OpenHistory([&](TfrmHistory& history) {
        EXPECT_EQ(history.lblSummary->text(), "10 hits in the last 30 days, 150% more than the 30 days before");
        EXPECT_EQ(history.pgcChart->currentWidget(), history.chtHits);
        const HistoryTable& table = history.Table();
        ASSERT_EQ(table.rows.size(), 30u);
        EXPECT_EQ(table.rows.front().period, "Sun 3/2/25");
        EXPECT_EQ(table.rows[28].period, "Sun 3/30/25");
        EXPECT_EQ(table.rows[28].hits, 8); // the last hour of a 23-hour day is still that day
        EXPECT_EQ(table.rows[28].previousHits, 4);
        EXPECT_EQ(table.rows[29].hits, 2);
        EXPECT_EQ(history.chtHits->Data().values, HitsColumn(history));
        EXPECT_EQ(history.chtHits->Data().outlines[28], 4);
        EXPECT_TRUE(history.chtHits->Data().line.empty());
        EXPECT_EQ(history.tblBars->model()->data(history.tblBars->model()->index(28, 0)).toString(), "Sun 3/30/25");
        EXPECT_EQ(history.tblBars->model()->headerData(2, Qt::Horizontal).toString(), "Previous period");

        // Hovering a bar, and the arrow keys, show its date and count.
        QTest::mouseMove(history.chtHits, history.chtHits->BarRect(28).center());
        EXPECT_EQ(history.chtHits->CurrentBar(), 28);
        EXPECT_EQ(history.chtHits->CurrentTip(), "Sun 3/30/25: 8 hits\nPrevious period, Fri 2/28/25: 4 hits");
        QTest::keyClick(history.chtHits, Qt::Key_Right);
        EXPECT_EQ(history.chtHits->CurrentTip(), "Mon 3/31/25: 2 hits\nPrevious period, Sat 3/1/25: 0 hits");
        QTest::keyClick(history.chtHits, Qt::Key_Home);
        EXPECT_EQ(history.chtHits->CurrentBar(), 0);

        // Another range asks again, for that range and the one before it.
        history.cbxRange->setCurrentText("Last 24 hours");
        EXPECT_EQ(HistoryRequests().back(), HistoryForm("all", kThisHour - 47 * kHour, kThisHour));
        ASSERT_EQ(history.Table().rows.size(), 24u);
        EXPECT_EQ(history.Table().rows.back().hits, 2);
        EXPECT_EQ(history.lblSummary->text(), "5 hits in the last 24 hours, as many as the 24 hours before");
    });
    EXPECT_TRUE(messages.shown.empty());
}

// Half past noon on 31 March, the last 7 days still run: the 7 days before count up to the
// same hour of their last day, 24 March, so 11 hits that afternoon are left out of the sentence
// but not out of its bar.
TEST_F(History, ARunningRangeIsComparedUpToTheSameMomentOfThePeriodBefore)
{
    const std::int64_t march24 = kMarch30 - 6 * 24 * kHour;
    answers["all"] = ServerAnswer::Text(Record(kMarch30 + 10 * kHour, 5) + "^" + Record(kThisHour, 2) + "^"
        + Record(march24 - 4 * 24 * kHour + 10 * kHour, 7) + "^" + Record(march24 + 14 * kHour, 11) + "^OK");
    OpenHistory([&](TfrmHistory& history) {
        history.cbxRange->setCurrentText("Last 7 days");
        EXPECT_EQ(history.lblSummary->text(), "7 hits in the last 7 days, as many as the 7 days before");
        ASSERT_EQ(history.Table().rows.size(), 7u);
        EXPECT_EQ(history.Table().rows.back().hits, 2);
        EXPECT_EQ(history.Table().rows.back().previousHits, 11);
        EXPECT_EQ(history.chtHits->Data().outlines.back(), 11);
    });
}

// The percentage against the period before is given only when the counter kept history over
// all of it; the counter says since when (asked once per window), an older one does not.
TEST_F(History, ThePeriodBeforeIsComparedOnlyWhenTheCounterKeptItsHistory)
{
    answers["all"] = ServerAnswer::Text(KnownHours());
    state = StateAnswer(kMarch1 - 24 * kHour);
    OpenHistory([&](TfrmHistory& history) {
        EXPECT_EQ(history.lblSummary->text(),
            "10 hits in the last 30 days; history since Fri 2/28/25, too short to compare with the 30 days before");
        history.cbxRange->setCurrentText("Last 24 hours");
        EXPECT_EQ(history.lblSummary->text(), "5 hits in the last 24 hours, as many as the 24 hours before");
    });
    std::size_t stateRequests = 0;
    for (const RecordedRequest& request : server.Requests())
        stateRequests += request.Field("action") == "6";
    EXPECT_EQ(stateRequests, 1u);

    // A counter that does not know the request: the first hour with hits it answered stands in.
    state = ServerAnswer::Text("BADREQUEST");
    OpenHistory([&](TfrmHistory& history) {
        EXPECT_EQ(history.lblSummary->text(),
            "10 hits in the last 30 days; hits only since Fri 2/28/25, too short to compare with the 30 days before");
    });
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(History, RobotsAreASecondRequestDrawnAsALineForTheWholeSiteOnly)
{
    answers["all"] = ServerAnswer::Text(KnownHours());
    answers["robots"] = ServerAnswer::Text(Record(kThisHour, 40) + "^" + Record(kThisHour - kHour, 2) + "^OK");
    OpenHistory([&](TfrmHistory& history) {
        ASSERT_TRUE(history.chkRobots->isVisible());
        EXPECT_EQ(history.chkRobots->text(), "Robots (not counted)");
        history.chkRobots->click();
        EXPECT_EQ(HistoryRequests().back(), HistoryForm("robots", kJanuary31, kThisHour));
        EXPECT_EQ(history.chtHits->Data().line.back(), 42);
        EXPECT_TRUE(history.Table().hasRobots);
        EXPECT_EQ(history.Table().rows.back().robots, 42);
        EXPECT_EQ(history.tblBars->model()->headerData(3, Qt::Horizontal).toString(), "Robots (not counted)");
        // The counted hits stay as they were; a counter that keeps no kinds gives the robots' total.
        EXPECT_EQ(history.lblSummary->text(),
            "10 hits in the last 30 days, 150% more than the 30 days before\n42 robots");
        const std::size_t asked = HistoryRequests().size();
        history.chkRobots->click();
        EXPECT_TRUE(history.chtHits->Data().line.empty());
        EXPECT_FALSE(history.Table().hasRobots);
        // A new range asks for both.
        history.chkRobots->click();
        history.cbxRange->setCurrentText("Last 7 days");
        EXPECT_EQ(HistoryRequests().size(), asked + 2);
        EXPECT_EQ(HistoryRequests().back().at(1).second, "robots");
    });

    answers["18"] = ServerAnswer::Text("OK");
    OpenHistory([&](TfrmHistory& history) { EXPECT_FALSE(history.chkRobots->isVisible()); }, {{"18", "/b.php"}});
}

TEST_F(History, TheRobotsLineOpensIntoTheKindsOfTheRangeItself)
{
    answers["all"] = ServerAnswer::Text(KnownHours());
    answers["robots"] = ServerAnswer::Text(Record(kThisHour, 40) + "^" + Record(kThisHour - kHour, 2) + "^OK");
    answers[""] = ServerAnswer::Text("\"search\",\"30\"^\"monitor\",\"10\"^OK");
    OpenHistory([&](TfrmHistory& history) {
        history.chkRobots->click();
        // The 30 days shown, from the first of them to this hour; not the 30 days before.
        EXPECT_EQ(server.LastRequest().Fields(),
            (FieldList{{"action", "7"}, {"fromhour", std::to_string(kMarch1 + 24 * kHour)},
                {"tohour", std::to_string(kThisHour)}, {"end", ""}}));
        EXPECT_EQ(history.lblSummary->text(), "10 hits in the last 30 days, 150% more than the 30 days before\n"
                                              "42 robots: 30 search engines, 10 monitors, 2 kept without a kind");
        history.chkRobots->click();
        EXPECT_EQ(history.lblSummary->text(), "10 hits in the last 30 days, 150% more than the 30 days before");
    });
}

TEST_F(History, RobotsThatDoNotComeLeaveTheCountedHitsShown)
{
    answers["all"] = ServerAnswer::Text(KnownHours());
    answers["robots"] = ServerAnswer::Text("OK", 500);
    OpenHistory([&](TfrmHistory& history) {
        history.chkRobots->click();
        EXPECT_TRUE(history.lblStatus->text().startsWith(
            QString::fromStdString("Robots not shown. The web server at " + server.Url())))
            << history.lblStatus->text().toStdString();
        EXPECT_EQ(history.pgcChart->currentWidget(), history.chtHits);
        ASSERT_EQ(history.Table().rows.size(), 30u);
        EXPECT_EQ(history.Table().rows[28].hits, 8);
        EXPECT_TRUE(history.chtHits->Data().line.empty());
    });
    EXPECT_TRUE(messages.shown.empty());
}

struct OutcomeCase {
    const char* name;
    ServerAnswer answer;
    const char* shown;
};

class HistoryOutcome : public History, public testing::WithParamInterface<OutcomeCase> { };

TEST_P(HistoryOutcome, AnswersWithoutHoursAreSaidInTheWindowWithoutAMessageBox)
{
    answers["all"] = GetParam().answer;
    OpenHistory([&](TfrmHistory& history) {
        EXPECT_EQ(history.pgcChart->currentWidget(), history.lblMessage);
        // A failure names the address asked, so its port: the sentence is checked up to it.
        EXPECT_EQ(history.lblMessage->text().toStdString().substr(0, std::strlen(GetParam().shown)), GetParam().shown);
        EXPECT_EQ(history.lblStatus->text(), "");
        EXPECT_TRUE(history.cbxRange->isEnabled());
    });
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, HistoryOutcome,
    testing::Values(OutcomeCase{"OldCounter", ServerAnswer::Text("BADREQUEST"), kNoHistoryText},
        OutcomeCase{
            "OldCounterErrorPage", ServerAnswer::Text("<html><body>Unknown action</body></html>"), kNoHistoryText},
        OutcomeCase{"ServerError", ServerAnswer::Text("OK", 500), "The web server at http://127.0.0.1:"},
        OutcomeCase{"ConnectionReset", ServerAnswer::Reset(), "The connection to 127.0.0.1:"},
        OutcomeCase{"BrokenDatabase", ServerAnswer::Text("DBFAIL"), "The counter cannot reach its database"},
        OutcomeCase{"NoHits", ServerAnswer::Text("OK"), kNoHitsText},
        OutcomeCase{"NoHitsInTheRange", ServerAnswer::Text(Record(kJanuary31, 9) + "^OK"), kNoHitsText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(History, NothingToExportOrCopyWithoutHistory)
{
    answers["all"] = ServerAnswer::Text("BADREQUEST");
    OpenHistory([&](TfrmHistory& history) {
        EXPECT_TRUE(history.Table().rows.empty());
        EXPECT_FALSE(history.btnExportCsv->isEnabled());
        EXPECT_EQ(history.lblSummary->text(), "");
    });
}

TEST_F(History, ExportWritesEveryRowAsCsvThroughTheSaveDialog)
{
    answers["all"] = ServerAnswer::Text(KnownHours());
    const std::string path = folder.File("history.csv");
    savePath = path;
    OpenHistory([&](TfrmHistory& history) {
        history.cbxRange->setCurrentText("Last 7 days");
        ASSERT_TRUE(history.btnExportCsv->isEnabled());
        EXPECT_EQ(history.btnExportCsv->text(), "Export CSV…");
        history.btnExportCsv->click();
        EXPECT_EQ(ReadWholeFile(path),
            "Period,Hits,Previous period\r\n"
            "2025-03-25,0,0\r\n"
            "2025-03-26,0,0\r\n"
            "2025-03-27,0,0\r\n"
            "2025-03-28,0,0\r\n"
            "2025-03-29,0,0\r\n"
            "2025-03-30,8,0\r\n"
            "2025-03-31,2,0\r\n");
        EXPECT_NE(suggestedPath.find("history.csv"), std::string::npos);

        // A folder that is not there: the reason is told, and nothing is left behind.
        const std::string missing = folder.File("gone/history.csv");
        savePath = missing;
        history.btnExportCsv->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.shown[0].text.find("The history could not be exported to \"" + missing + "\": "),
            std::string::npos);
        EXPECT_NE(messages.shown[0].text.find("No such file or directory"), std::string::npos);
        EXPECT_NE(messages.shown[0].text.find(missing), std::string::npos);
        // Cancelled: nothing written, nothing said.
        savePath.reset();
        std::filesystem::remove(path);
        history.btnExportCsv->click();
        EXPECT_FALSE(std::filesystem::exists(path));
    });
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 0);
}

TEST_F(History, CtrlCCopiesTheSelectedRowsUnderAHeader)
{
    answers["all"] = ServerAnswer::Text(KnownHours());
    OpenHistory([&](TfrmHistory& history) {
        QApplication::clipboard()->clear();
        history.tblBars->selectRow(29);
        history.tblBars->selectionModel()->select(
            history.tblBars->model()->index(28, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(history.tblBars, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(
            QApplication::clipboard()->text(), "Period\tHits\tPrevious period\nSun 3/30/25\t8\t4\nMon 3/31/25\t2\t0\n");
        // The table's current row is the chart's current bar.
        EXPECT_EQ(history.chtHits->CurrentBar(), 29);
    });
}

TEST_F(History, WhileARequestWaitsTheCommandsAreHeldAndClosingEndsIt)
{
    answers["all"] = ServerAnswer::NeverAnswer();
    waitForLoad = false;
    bool heldWhileWaiting = false;
    std::chrono::steady_clock::time_point closedAt;
    OpenHistory([&](TfrmHistory& history) {
        // Runs inside the waiting request, which keeps the windows going.
        QTimer::singleShot(300ms, &history, [&] {
            heldWhileWaiting = history.lblStatus->text() == "Getting data..." && http.Busy()
                && !history.cbxRange->isEnabled() && !history.chkRobots->isEnabled()
                && !history.btnExportCsv->isEnabled();
            closedAt = std::chrono::steady_clock::now();
            history.reject();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return history.isHidden() && !http.Busy(); }, 20000));
        // Closing the window gave up the request at once.
        EXPECT_LT(std::chrono::steady_clock::now() - closedAt, 30s); // not the minute of the request limit
    });
    EXPECT_TRUE(heldWhileWaiting);
    EXPECT_TRUE(messages.shown.empty());
}
