#pragma once

// The owner's first look at his site, above the page list: a period to choose, the site's hits
// of it as bars beside those of the period before, its total and how it changed, and the
// robots' views in small type. One request (the site's buckets) fills it.

#include "counter/CounterSite.h"
#include "history/HistoryPeriods.h"
#include "net/HttpClient.h"
#include "overview/OverviewPeriods.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class TBarChart;

// The panel's height: the main window is this much higher than the page below it needs.
inline constexpr int kOverviewHeight = 112;

struct OverviewContext {
    // The one client of the window; the window holds the period box back while it runs.
    net::HttpClient& http;
    // The counter of the site shown, looked up for every request.
    std::function<counter::Site()> site;
    // Seconds since the epoch, and the IANA name of the time zone whose days are shown (empty:
    // this computer's).
    std::function<std::int64_t()> clock;
    std::string timeZone = {};
};

// No Q_OBJECT: to a style sheet it is a plain widget, named "overviewPanel".
class TOverviewPanel : public QWidget {
public:
    explicit TOverviewPanel(OverviewContext context, QWidget* parent = nullptr);

    QComboBox* cbxPeriod;
    TBarChart* chtOverview;
    QLabel* lblOverviewTotal;
    QLabel* lblOverviewRobots;

    HistoryRange Period() const;
    // Chooses the period without asking the counter (a kept choice at start).
    void SetPeriod(HistoryRange period);
    // The period's bars now, and the whole hours of the period itself.
    HistoryBars Bars() const;
    HourSpan Hours() const;

    // Asks the counter for the period and the one before it. `historyFrom` is the counter's
    // first hour with hits (0: unknown), which decides whether the change can be said. False
    // when the request failed or the counter does not answer it; the panel says which.
    bool Refresh(std::int64_t historyFrom);
    // The same with the first hour the last Refresh was given (after the period changed).
    bool RefreshPeriod() { return Refresh(historyFrom_); }
    // Shows nothing: another site is shown, until its Refresh.
    void Clear();
    // Whether the counter answered the last request for the buckets as an older one does.
    bool CounterTooOld() const { return tooOld_; }

    // Called after the owner chose another period.
    std::function<void(HistoryRange)> OnPeriodChanged;

    void SetCommandsEnabled(bool enabled);

private:
    QTimeZone Zone() const;

    OverviewContext context_;
    std::int64_t historyFrom_ = 0;
    bool tooOld_ = false;
};
