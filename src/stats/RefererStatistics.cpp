// The referers of the page selected in the page list.
#include "stats/Statistics.h"
#include "stats/StatisticsAnswer.h"
#include "ui/LinkListView.h"
#include "ui/MessageBox.h"

#include <QComboBox>

bool TStatistics::LoadReferers(int queryType, int refererType, const std::string& pageCode)
{
    using namespace counter::field;
    // The referer type goes as its coding in the answers: the choice's place plus one.
    return LoadList(counter::Action::Referers,
        {{kQueryType, std::to_string(queryType)}, {kRefererType, std::to_string(refererType + 1)},
            {kPageCode, pageCode}},
        [this](const std::string& answer) { return FillRefererList(answer); });
}

bool TStatistics::FillRefererList(const std::string& answer)
{
    return ShowAnswer(ReadRefererAnswer(answer), view_.lvwReferers, view_.lblRefersHits);
}

void TStatistics::LoadReferersOfSelectedPage()
{
    const std::optional<int> row = view_.lvwPages->SelectedRow();
    if (!row)
        return;
    if (!LoadReferers(view_.cbxQueryType->currentIndex(), view_.cbxRefType->currentIndex(), PageCodeOf(*row)))
        messages_.Show(kAccessTroubleText, MessageKind::Warning, MessageButtons::Ok);
}

void TStatistics::lvwPagesSelectItem(int, bool selected)
{
    if (selected)
        LoadReferersOfSelectedPage();
}

void TStatistics::cbxQueryTypeChange()
{
    LoadReferersOfSelectedPage();
}

void TStatistics::cbxRefTypeChange()
{
    LoadReferersOfSelectedPage();
}
