// The page list: the server check, loading the list, and the check-box commands.
#include "counter/CounterErrors.h"
#include "counter/CounterRequests.h"
#include "stats/StatisticsPanel.h"
#include "ui/LinkListView.h"
#include "ui/StatusBar.h"

#include <QLabel>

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
    if (!LoadList([&] { return RequestPageList(context_.http, site); }, *lvwPages, *lblTotalHits))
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
    return ShowAnswer(ReadPageListAnswer(answer), *lvwPages, *lblTotalHits);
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
