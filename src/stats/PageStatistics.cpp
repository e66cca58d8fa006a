// The page list: the server check, loading the list, and the check-box commands.
#include "counter/CounterErrors.h"
#include "counter/CounterRequests.h"
#include "stats/StatisticsPanel.h"
#include "ui/LinkListView.h"
#include "ui/StatusBar.h"

#include <QLabel>

#include <optional>

bool TStatisticsPanel::CheckServer()
{
    const CounterCheck check = CheckCounter(context_.http, Counter());
    // The counter's own error words say what the owner can fix; any other failure stays silent.
    if (!check.problem.empty())
        context_.statusBar.SetText(QString::fromStdString(check.problem));
    return check.ok;
}

bool TStatisticsPanel::RefreshPages()
{
    const counter::Site site = Counter();
    const bool loaded = KeepingSortAndSelection(
        [&] { return LoadList([&] { return RequestPageList(context_.http, site); }, *lvwPages, *lblTotalHits); });
    if (!loaded)
        return false;
    TellWhetherOpen(site);
    return true;
}

void TStatisticsPanel::TellWhetherOpen(const counter::Site& site)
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
    if (open)
        context_.statusBar.SetText(QString::fromLatin1(counter::OpenCounterText(!site.key.empty())));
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
    refillingPages_ = false;
    disconnect(watch);
    if (!refilled)
        return result;
    if (sort)
        lvwPages->SortBy(*sort);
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
    ShowReferersOfSelection();
    return result;
}

void TStatisticsPanel::btnRevfreshSegmentsClick()
{
    if (CheckServer())
        RefreshPages();
}

void TStatisticsPanel::btnSSelectAllClick()
{
    lvwPages->SetAllChecked(true);
}

void TStatisticsPanel::btnSClearAllClick()
{
    lvwPages->SetAllChecked(false);
}
