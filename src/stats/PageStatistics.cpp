// The page list: the server check, loading the list, and the check-box commands.
#include "counter/CounterErrors.h"
#include "counter/CounterRequests.h"
#include "counter/CounterProtocol.h"
#include "counter/CounterState.h"
#include "stats/CounterStateText.h"
#include "stats/StatisticsPanel.h"
#include "ui/LinkListView.h"
#include "ui/StatusBar.h"

#include <QLabel>

#include <optional>

bool TStatisticsPanel::CheckServer()
{
    lastFailure_ = {};
    checkNotice_.clear();
    context_.statusBar.SetText(QString::fromLatin1(kCheckingText));
    const CounterConfirmation check = CheckCounter(context_.http, Counter());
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

std::optional<HourSpan> TStatisticsPanel::PeriodHours() const
{
    if (!context_.periodHours || periodNotSupported_)
        return std::nullopt;
    return context_.periodHours();
}

bool TStatisticsPanel::RefreshPages()
{
    const counter::Site site = Counter();
    openNotice_.clear();
    // A counter that knew no periods may have been given the new scripts since.
    periodNotSupported_ = false;
    const std::optional<HourSpan> hours = PeriodHours();
    const auto request = [&] {
        ListReply reply;
        if (hours) {
            reply = RequestPeriodPageList(context_.http, site, *hours);
            if (!reply.notSupported) {
                if (reply.answer) {
                    periodTotal_ = reply.answer->periodTotal;
                    referredTotal_ = reply.answer->referredTotal;
                    showsPeriod_ = true;
                }
                return reply;
            }
            // An older counter: the list of all time, as it always was.
            periodNotSupported_ = true;
        }
        reply = RequestPageList(context_.http, site);
        if (reply.answer)
            showsPeriod_ = false;
        return reply;
    };
    const bool loaded = KeepingSortAndSelection([&] {
        return LoadList(
            [&] {
                ListReply reply = request();
                lvwPages->setColumnHidden(static_cast<int>(PageCell::PeriodHits), !showsPeriod_);
                return reply;
            },
            *lvwPages, *lblTotalHits, kPageListNotCurrentText);
    });
    if (!loaded)
        return false;
    openNotice_ = OpenNotice(site);
    if (!openNotice_.isEmpty())
        context_.statusBar.SetText(openNotice_);
    return true;
}

QString TStatisticsPanel::OpenNotice(const counter::Site& site)
{
    // Without a key the list itself came unsigned: the counter answers anyone. With one, a
    // counter that refused a stranger once keeps its key; until then a stranger's check asks.
    bool open = site.key.empty();
    if (!open && !(closedSite_ && closedSite_->url == site.url && closedSite_->key == site.key)) {
        const counter::Openness openness = counter::AskOpenness(context_.http, site.url);
        if (openness == counter::Openness::Closed)
            closedSite_ = site;
        open = openness == counter::Openness::Open;
    }
    return open ? QString::fromLatin1(counter::OpenCounterText(!site.key.empty())) : QString();
}

bool TStatisticsPanel::RefreshPeriod()
{
    return RefreshPages();
}

bool TStatisticsPanel::FillPageList(const std::string& answer)
{
    return KeepingSortAndSelection([&] { return ShowAnswer(ReadPageListAnswer(answer), *lvwPages, *lblTotalHits); });
}

bool TStatisticsPanel::KeepingSortAndSelection(const std::function<bool()>& fill)
{
    const std::optional<TLinkListView::Sort> sort = lvwPages->CurrentSort();
    const std::optional<int> selected = lvwPages->SelectedRow();
    const std::string selectedCode = selected ? PageCodeOf(*selected) : std::string();
    // A fill resets the list; a failed request leaves it as it was.
    bool refilled = false;
    const QMetaObject::Connection watch
        = connect(lvwPages->model(), &QAbstractItemModel::modelReset, this, [&refilled] { refilled = true; });
    bool result = false;
    refillingPages_ = true;
    try {
        result = fill();
    } catch (...) {
        refillingPages_ = false;
        disconnect(watch);
        throw;
    }
    disconnect(watch);
    if (!refilled) {
        refillingPages_ = false;
        return result;
    }
    // Still refilling while sorted: the referers load once, below.
    if (sort)
        lvwPages->SortBy(*sort);
    else if (showsPeriod_)
        // The first fill with a period puts its busiest pages on top.
        lvwPages->SortBy({static_cast<int>(PageCell::PeriodHits), Qt::DescendingOrder});
    refillingPages_ = false;
    if (!selectedCode.empty()) {
        for (int row = 0; row < lvwPages->RowCount(); ++row) {
            if (PageCodeOf(row) == selectedCode) {
                // Selecting it loads its referers anew.
                lvwPages->SelectRow(row);
                lvwPages->scrollTo(lvwPages->model()->index(row, 0));
                break;
            }
        }
    }
    ShowReferersOfSelection(true);
    return result;
}

void TStatisticsPanel::btnRevfreshSegmentsClick()
{
    if (CheckServer() && RefreshPages())
        ReportCounterState();
}

void TStatisticsPanel::ShowOtherSite()
{
    // Whether the other site's counter keeps periods is asked at its Refresh.
    showsPeriod_ = false;
    periodNotSupported_ = false;
    periodTotal_ = referredTotal_ = referersFrom_ = 0;
    lvwPages->setColumnHidden(static_cast<int>(PageCell::PeriodHits), true);
    lvwPages->Clear();
    lblTotalHits->setText(QStringLiteral("Total: 0 hits"));
    ClearReferers();
    ShowReferersCaption();
    checkNotice_.clear();
    openNotice_.clear();
    lostSeen_ = -1;
    lastFailure_ = {};
    context_.statusBar.SetText(QString());
    ShowCommandStates();
}

void TStatisticsPanel::ReportCounterState()
{
    QStringList said;
    if (!checkNotice_.isEmpty())
        said << checkNotice_;
    const std::optional<counter::CounterState> state = counter::RequestCounterState(context_.http, Counter());
    if (state) {
        const QString text = CounterStateText(*state, lostSeen_, context_.timeZone);
        if (!text.isEmpty())
            said << text;
        lostSeen_ = state->lost;
    }
    referersFrom_ = state ? state->referersFrom : 0;
    ShowReferersNote();
    if (!openNotice_.isEmpty())
        said << openNotice_;
    if (!said.isEmpty())
        context_.statusBar.SetText(said.join(QLatin1Char(' ')));
    if (context_.onCounterState)
        context_.onCounterState(state);
}

void TStatisticsPanel::btnSSelectAllClick()
{
    lvwPages->SetAllChecked(true);
}

void TStatisticsPanel::btnSClearAllClick()
{
    lvwPages->SetAllChecked(false);
}
