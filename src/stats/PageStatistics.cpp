// The page list: the server check, loading the list, and the check-box commands.
#include "stats/StatisticsPanel.h"
#include "ui/LinkListView.h"
#include "ui/StatusBar.h"

#include <QLabel>

bool TStatisticsPanel::CheckServer()
{
    const CounterCheck check = CheckCounter(context_.http, SiteUrl());
    // The counter's own error words say what the owner can fix; any other failure stays silent.
    if (check.problem)
        context_.statusBar.SetText(QString::fromUtf8(check.problem));
    return check.ok;
}

bool TStatisticsPanel::RefreshPages()
{
    return LoadList([this] { return RequestPageList(context_.http, SiteUrl()); }, *lvwPages, *lblTotalHits);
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
