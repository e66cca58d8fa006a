// The filter of the page list: which pages it shows, and how many of how many.
#include "stats/StatisticsPanel.h"

#include "text/TextRoutines.h"
#include "ui/LinkListView.h"

#include <QLabel>
#include <QLineEdit>

#include <cstdint>

void TStatisticsPanel::edtPageFilterChange()
{
    lvwPages->SetFilter(edtPageFilter->text());
}

void TStatisticsPanel::ShowFilterState()
{
    const int shown = lvwPages->RowCount();
    const int total = lvwPages->TotalRowCount();
    if (shown < total) {
        std::int64_t hits = 0;
        for (int row = 0; row < shown; ++row)
            hits += Int32OrZero(lvwPages->Cell(row, PageCell::Hits));
        lblPageFilter->setText(QStringLiteral("%1 of %2 pages, %3 hits").arg(shown).arg(total).arg(hits));
    } else {
        lblPageFilter->clear();
    }
    // Delete All follows whether the filter hides pages.
    ShowCommandStates();
}
