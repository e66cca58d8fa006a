// Deleting page records on the server: the checked ones, or all of them.
#include "counter/CounterErrors.h"
#include "counter/CounterProtocol.h"
#include "stats/StatisticsPanel.h"
#include "ui/LinkListView.h"
#include "ui/MessageBox.h"
#include "ui/StatusBar.h"

std::string TStatisticsPanel::DeleteList() const
{
    std::vector<std::string_view> codes;
    for (int row = 0; row < lvwPages->RowCount(); ++row)
        if (lvwPages->IsChecked(row))
            codes.push_back(lvwPages->Cell(row, PageCell::PageCode));
    return DeleteListOf(codes);
}

bool TStatisticsPanel::DeletePages(const std::string& deleteList)
{
    return Delete(deleteList).ok;
}

CounterConfirmation TStatisticsPanel::Delete(const std::string& deleteList)
{
    lastFailure_ = {};
    CounterConfirmation deletion = RequestDeletion(context_.http, SiteUrl(), deleteList);
    if (deletion.ok)
        return deletion;
    ShowFailure(kDeletionNotConfirmedText, deletion.failure);
    // The form went out and no answer came back: the counter may have done it all the same.
    const net::RequestFailure& failure = deletion.failure;
    if (failure.sent && failure.cause != net::FailureCause::UnusableAnswer
        && !(failure.cause == net::FailureCause::Status && failure.status < 500))
        context_.statusBar.SetText(
            context_.statusBar.Text() + QLatin1Char(' ') + QString::fromLatin1(kMayHaveDeletedText));
    return deletion;
}

void TStatisticsPanel::btnDeleteSegClick()
{
    const std::string list = DeleteList();
    if (list.empty())
        return;
    if (!context_.messages.Show(
            "Are you sure do you want to delete the selected items?", MessageKind::Warning, MessageButtons::OkCancel))
        return;
    if (DeletePages(list))
        RefreshPages();
    else if (!LastRequestCancelled())
        context_.messages.Show(kDeleteTroubleText, MessageKind::Warning, MessageButtons::Ok);
}

void TStatisticsPanel::bsSkinButton4Click()
{
    if (lvwPages->RowCount() == 0)
        return;
    // "all" deletes the pages a filter hides as well; the button is disabled while it does.
    if (lvwPages->RowCount() < lvwPages->TotalRowCount())
        return;
    if (!context_.messages.Show(
            "Are you sure do you want to delete all?.", MessageKind::Warning, MessageButtons::OkCancel))
        return;
    if (DeletePages(counter::kAllPages))
        RefreshPages();
    else if (!LastRequestCancelled())
        context_.messages.Show(kDeleteTroubleText, MessageKind::Warning, MessageButtons::Ok);
}
