/*
 * Builds the list of pages a History window gets from the page list. Checked rows come first, and
 * only when none of them gives a page does the selected row count.
 */
#include "stats/PageSelection.h"

#include "stats/StatisticsAnswer.h"
#include "ui/LinkListView.h"

namespace {

// Adds the row's code and URL. A row with an empty code adds nothing, so a checked row can leave
// the result unchanged.
void AddPage(const TLinkListView& list, int row, std::vector<HistoryPage>& pages)
{
    const std::string_view code = list.Cell(row, PageCell::PageCode);
    if (!code.empty())
        pages.push_back({std::string(code), std::string(list.Cell(row, PageCell::Url))});
}

} // namespace

std::vector<HistoryPage> PagesForHistory(const TLinkListView& lvwPages)
{
    std::vector<HistoryPage> pages;
    for (int row = 0; row < lvwPages.RowCount(); ++row)
        if (lvwPages.IsChecked(row))
            AddPage(lvwPages, row, pages);
    // This also covers checked rows that all lack a code: the selected row is then used in their
    // place.
    if (pages.empty())
        if (const std::optional<int> selected = lvwPages.SelectedRow())
            AddPage(lvwPages, *selected, pages);
    return pages;
}
