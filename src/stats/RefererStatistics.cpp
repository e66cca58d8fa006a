// The referers of the page selected in the page list.
#include "counter/CounterErrors.h"
#include "stats/StatisticsPanel.h"
#include "ui/LinkListView.h"
#include "ui/MessageBox.h"

#include <QComboBox>

bool TStatisticsPanel::LoadReferers(int queryType, int refererType, const std::string& pageCode)
{
    return LoadList(
        [&] {
            return RequestReferers(context_.http, SiteUrl(), {queryType, refererType, pageCode});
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
}

void TStatisticsPanel::cbxQueryTypeChange()
{
    LoadReferersOfSelectedPage();
}

void TStatisticsPanel::cbxRefTypeChange()
{
    LoadReferersOfSelectedPage();
}
