// The page list: the server check, loading the list, and the check-box commands.
#include "counter/CounterErrors.h"
#include "counter/CounterProtocol.h"
#include "counter/CounterState.h"
#include "stats/CounterStateText.h"
#include "stats/StatisticsPanel.h"
#include "ui/LinkListView.h"
#include "ui/StatusBar.h"

#include <QLabel>

bool TStatisticsPanel::CheckServer()
{
    lastFailure_ = {};
    checkNotice_.clear();
    context_.statusBar.SetText(QString::fromLatin1(kCheckingText));
    const CounterConfirmation check = CheckCounter(context_.http, SiteUrl());
    context_.statusBar.SetText(QString());
    if (check.ok)
        return true;
    // Views that wait, or a spool that takes none: the database works, so the list can be read.
    const std::string& answer = check.failure.text;
    if (check.failure.cause == net::FailureCause::UnusableAnswer
        && (answer == counter::kWaiting || answer == counter::kCountFailed)) {
        checkNotice_ = QString::fromUtf8(counter::CounterErrorText(answer));
        return true;
    }
    // What failed, and what the owner can do: the counter's error words, or the request's fault.
    ShowFailure(kPageListNotCurrentText, check.failure);
    return false;
}

bool TStatisticsPanel::RefreshPages()
{
    return LoadList([this] { return RequestPageList(context_.http, SiteUrl()); }, *lvwPages, *lblTotalHits,
        kPageListNotCurrentText);
}

bool TStatisticsPanel::FillPageList(const std::string& answer)
{
    return ShowAnswer(ReadPageListAnswer(answer), *lvwPages, *lblTotalHits);
}

void TStatisticsPanel::btnRevfreshSegmentsClick()
{
    if (CheckServer() && RefreshPages())
        ReportCounterState();
}

void TStatisticsPanel::ReportCounterState()
{
    QStringList said;
    if (!checkNotice_.isEmpty())
        said << checkNotice_;
    if (const std::optional<counter::CounterState> state = counter::RequestCounterState(context_.http, SiteUrl())) {
        const QString text = CounterStateText(*state, lostSeen_, context_.timeZone);
        if (!text.isEmpty())
            said << text;
        lostSeen_ = state->lost;
    }
    if (!said.isEmpty())
        context_.statusBar.SetText(said.join(QLatin1Char(' ')));
}

void TStatisticsPanel::btnSSelectAllClick()
{
    lvwPages->SetAllChecked(true);
}

void TStatisticsPanel::btnSClearAllClick()
{
    lvwPages->SetAllChecked(false);
}
