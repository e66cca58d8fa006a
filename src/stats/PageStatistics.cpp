// The page list: the server check, loading the list, and the check-box commands.
#include "stats/StatisticsPanel.h"
#include "ui/LinkListView.h"
#include "ui/StatusBar.h"

#include <QLabel>

bool TStatisticsPanel::CheckServer()
{
    lastFailure_ = {};
    context_.statusBar.SetText(QString::fromLatin1(kCheckingText));
    const CounterConfirmation check = CheckCounter(context_.http, SiteUrl());
    context_.statusBar.SetText(QString());
    // What failed, and what the owner can do: the counter's error words, or the request's fault.
    if (!check.ok)
        ShowFailure(kPageListNotCurrentText, check.failure);
    return check.ok;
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
