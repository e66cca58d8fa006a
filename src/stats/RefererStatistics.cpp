// The referers of the page selected in the page list.
#include "counter/CounterErrors.h"
#include "stats/StatisticsPanel.h"
#include "ui/ElidedLabel.h"
#include "ui/LinkListView.h"
#include "ui/MessageBox.h"
#include "ui/Text.h"

#include <QComboBox>
#include <QLabel>

bool TStatisticsPanel::LoadReferers(int queryType, int refererType, const std::string& pageCode)
{
    referersAsked_ = ReferersOf{{queryType, refererType, pageCode}, UrlOfPage(pageCode)};
    return LoadList(
        [&] {
            return RequestReferers(context_.http, Counter(), {queryType, refererType, pageCode});
        },
        *lvwReferers, *lblRefersHits, kReferersNotCurrentText);
}

bool TStatisticsPanel::FillRefererList(const std::string& answer)
{
    return ShowAnswer(ReadRefererAnswer(answer), *lvwReferers, *lblRefersHits);
}

void TStatisticsPanel::LoadReferersOfSelectedPage()
{
    const std::optional<int> row = lvwPages->SelectedRow();
    if (!row)
        return;
    if (!LoadReferers(cbxQueryType->currentIndex(), cbxRefType->currentIndex(), PageCodeOf(*row))
        && !LastRequestCancelled())
        context_.messages.Show(kAccessTroubleText, MessageKind::Warning, MessageButtons::Ok);
}

void TStatisticsPanel::lvwPagesSelectItem(int, bool selected)
{
    if (selected)
        LoadReferersOfSelectedPage();
    else
        ShowReferersOfSelection();
}

void TStatisticsPanel::ShowReferersOfSelection()
{
    if (!refillingPages_ && !lvwPages->SelectedRow())
        ClearReferers();
}

void TStatisticsPanel::ClearReferers()
{
    referersAsked_.reset();
    if (!referersShown_ && lvwReferers->TotalRowCount() == 0)
        return;
    lvwReferers->Clear();
    lblRefersHits->setText(QStringLiteral("Total: 0 hits"));
}

void TStatisticsPanel::ShowReferersCaption()
{
    // A new page, grouping or type starts at the top; the same referers again stay where they were.
    if (referersAsked_ && (!referersShown_ || referersShown_->query != referersAsked_->query))
        lvwReferers->scrollToTop();
    referersShown_ = referersAsked_;
    lblReferersOf->SetFullText(referersShown_ ? QStringLiteral("Referers of ") + ToDisplay(referersShown_->url)
                                              : QString::fromLatin1(kNoPageSelectedText));
}

std::string TStatisticsPanel::UrlOfPage(const std::string& pageCode) const
{
    const std::optional<int> selected = lvwPages->SelectedRow();
    if (selected && PageCodeOf(*selected) == pageCode)
        return std::string(lvwPages->Cell(*selected, PageCell::Url));
    for (int row = 0; row < lvwPages->RowCount(); ++row)
        if (PageCodeOf(row) == pageCode)
            return std::string(lvwPages->Cell(row, PageCell::Url));
    return pageCode;
}

void TStatisticsPanel::cbxQueryTypeChange()
{
    LoadReferersOfSelectedPage();
}

void TStatisticsPanel::cbxRefTypeChange()
{
    LoadReferersOfSelectedPage();
}
