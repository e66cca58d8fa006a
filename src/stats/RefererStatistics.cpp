// The referers of the page selected in the page list, or, with a period and no page selected,
// those of the whole site; and the line under them that says how many hits came without one.
#include "counter/CounterErrors.h"
#include "counter/CounterProtocol.h"
#include "net/HttpClient.h"
#include "stats/StatisticsPanel.h"
#include "text/TextRoutines.h"
#include "ui/ElidedLabel.h"
#include "ui/LinkListView.h"
#include "ui/MessageBox.h"
#include "ui/Text.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>

bool TStatisticsPanel::LoadReferers(int queryType, int refererType, const std::string& pageCode)
{
    const RefererQuery query{queryType, refererType, pageCode};
    const bool wholeSite = pageCode == counter::kAllPages;
    referersAsked_ = ReferersOf{query, wholeSite ? std::string() : UrlOfPage(pageCode)};
    const std::optional<HourSpan> hours = PeriodHours();
    const std::optional<TLinkListView::Sort> sort = lvwReferers->CurrentSort();
    const bool loaded = LoadList(
        [&] {
            if (hours) {
                ListReply reply = RequestPeriodReferers(context_.http, Counter(), query, hours);
                if (!reply.notSupported || wholeSite)
                    return reply;
            }
            return RequestReferers(context_.http, Counter(), query);
        },
        *lvwReferers, *lblRefersHits, kReferersNotCurrentText);
    // The owner's sort stays; with a period the top referers come first until he picks one.
    if (loaded && showsPeriod_ && sort)
        lvwReferers->SortBy(*sort);
    else if (loaded && showsPeriod_)
        lvwReferers->SortBy({static_cast<int>(RefererCell::Hits), Qt::DescendingOrder});
    return loaded;
}

bool TStatisticsPanel::FillRefererList(const std::string& answer)
{
    return ShowAnswer(ReadRefererAnswer(answer), *lvwReferers, *lblRefersHits);
}

void TStatisticsPanel::LoadReferersOfSelectedPage()
{
    const std::optional<int> row = lvwPages->SelectedRow();
    if (!row) {
        ShowReferersOfSelection();
        return;
    }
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

void TStatisticsPanel::ShowReferersOfSelection(bool reload)
{
    if (refillingPages_ || lvwPages->SelectedRow())
        return;
    if (!showsPeriod_ || !PeriodHours()) {
        ClearReferers();
        return;
    }
    const RefererQuery site{cbxQueryType->currentIndex(), cbxRefType->currentIndex(), counter::kAllPages};
    // A filter or a sort of the pages changes nothing here; nor can a second request start.
    if ((!reload && referersShown_ && referersShown_->query == site) || context_.http.Busy())
        return;
    // What failed is said in the status bar; nobody asked for these by a click.
    LoadReferers(site.queryType, site.refererType, site.pageCode);
}

void TStatisticsPanel::ClearReferers()
{
    referersAsked_.reset();
    if (!referersShown_ && lvwReferers->TotalRowCount() == 0) {
        ShowReferersCaption();
        return;
    }
    lvwReferers->Clear();
    lblRefersHits->setText(QStringLiteral("Total: 0 hits"));
}

void TStatisticsPanel::ShowReferersCaption()
{
    // A new page, grouping or type starts at the top; the same referers again stay where they were.
    if (referersAsked_ && (!referersShown_ || referersShown_->query != referersAsked_->query))
        lvwReferers->scrollToTop();
    referersShown_ = referersAsked_;
    QString caption;
    if (!referersShown_)
        caption = QString::fromLatin1(periodNotSupported_ ? kSiteReferersNotSupportedText : kNoPageSelectedText);
    else if (referersShown_->query.pageCode == counter::kAllPages)
        caption = QString::fromLatin1(kSiteReferersText);
    else
        caption = QStringLiteral("Referers of ") + ToDisplay(referersShown_->url);
    lblReferersOf->SetFullText(caption);
    ShowReferersNote();
}

void TStatisticsPanel::ShowReferersNote()
{
    const std::optional<HourSpan> hours = PeriodHours();
    if (!showsPeriod_ || !hours || !referersShown_) {
        lblReferersNote->hide();
        return;
    }
    std::int64_t hits = 0;
    std::int64_t referred = 0;
    const std::string& code = referersShown_->query.pageCode;
    if (code == counter::kAllPages) {
        hits = periodTotal_;
        referred = referredTotal_;
    } else {
        for (int row = 0; row < lvwPages->RowCount(); ++row) {
            if (PageCodeOf(row) == code) {
                hits = Int32OrZero(lvwPages->Cell(row, PageCell::PeriodHits));
                referred = Int32OrZero(lvwPages->Cell(row, PageCell::Referred));
                break;
            }
        }
    }
    const QLocale locale;
    QStringList said;
    // Referers are kept by UTC day: against a local day off UTC the share would be made up.
    if (hits > 0 && ReferersMatchHours(*hours))
        said << QStringLiteral("%1 of %2 hits came without a referer: typed in, bookmarks, apps")
                    .arg(locale.toString(static_cast<qint64>(std::max<std::int64_t>(hits - referred, 0))),
                        locale.toString(static_cast<qint64>(hits)));
    // Referers by day began with the new scripts: a period reaching before that has fewer.
    if (referersFrom_ > 0 && referersFrom_ > hours->fromHour)
        said << QStringLiteral("Referers are kept by day since %1.")
                    .arg(locale.toString(
                        QDateTime::fromSecsSinceEpoch(referersFrom_, QTimeZone::utc()).date(), QLocale::ShortFormat));
    lblReferersNote->setText(said.join(QStringLiteral(". ")));
    lblReferersNote->setVisible(!said.isEmpty());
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
