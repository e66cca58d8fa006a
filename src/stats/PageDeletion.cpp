// Deleting page records on the server: the checked ones, or all of them.
#include "counter/CounterErrors.h"
#include "counter/CounterProtocol.h"
#include "stats/StatisticsPanel.h"
#include "text/TextRoutines.h"
#include "ui/LinkListView.h"
#include "ui/MessageBox.h"
#include "ui/StatusBar.h"

#include <QLocale>

namespace {

// "1 page", "3 pages"; "1 hit", "5,120 hits": the program's messages are English.
std::string Counted(std::int64_t count, const char* one, const char* many)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(static_cast<qint64>(count)).toStdString() + " " + (count == 1 ? one : many);
}

// "Delete 3 pages with 5,120 hits?", "Delete all 12 pages with 5,120 hits?"
std::string DeleteQuestion(std::int64_t pages, std::int64_t hits, bool all)
{
    const std::string counted = Counted(pages, "page", "pages") + " with " + Counted(hits, "hit", "hits");
    if (all && pages > 1)
        return "Delete all " + counted + "?";
    return "Delete " + counted + "?";
}

} // namespace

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
    CounterConfirmation deletion = RequestDeletion(context_.http, Counter(), deleteList);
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
    std::int64_t pages = 0;
    std::int64_t hits = 0;
    for (int row = 0; row < lvwPages->RowCount(); ++row) {
        if (lvwPages->IsChecked(row)) {
            ++pages;
            hits += Int32OrZero(lvwPages->Cell(row, PageCell::Hits));
        }
    }
    // A highlighted row is the one whose referers show; what Delete takes is checked.
    if (pages == 0) {
        context_.messages.Show(kCheckPagesToDeleteText, MessageKind::Information, MessageButtons::Ok);
        return;
    }
    const std::string list = DeleteList();
    if (list.empty())
        return;
    if (!context_.messages.Show(DeleteQuestion(pages, hits, false), MessageKind::Warning, MessageButtons::OkCancel))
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
    std::int64_t hits = 0;
    for (int row = 0; row < lvwPages->RowCount(); ++row)
        hits += Int32OrZero(lvwPages->Cell(row, PageCell::Hits));
    if (!context_.messages.Show(
            DeleteQuestion(lvwPages->RowCount(), hits, true), MessageKind::Warning, MessageButtons::OkCancel))
        return;
    if (DeletePages(counter::kAllPages))
        RefreshPages();
    else if (!LastRequestCancelled())
        context_.messages.Show(kDeleteTroubleText, MessageKind::Warning, MessageButtons::Ok);
}
