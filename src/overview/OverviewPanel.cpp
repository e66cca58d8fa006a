/*
 * Builds the overview row: a period box, two labels in a fixed-width column, and a bar chart
 * hidden until a reply with buckets arrives. Refresh computes the period's bars from the context
 * clock and time zone, asks the counter for this and the previous period, and then either fills
 * the chart and labels or hides the chart and explains why. SetPeriod changes the box without
 * notice, while any other change of it calls OnPeriodChanged. historyFrom_ and tooOld_ keep what
 * the last Refresh saw, for RefreshPeriod and CounterTooOld.
 */
#include "overview/OverviewPanel.h"

#include "counter/CounterErrors.h"
#include "ui/BarChart.h"
#include "ui/Skin.h"
#include "ui/Text.h"
#include "ui/UnexpectedError.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Low enough to leave the page list its rows in a window of 700 pixels.
constexpr int kChartHeight = 96;

} // namespace

TOverviewPanel::TOverviewPanel(OverviewContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context))
{
    setObjectName(QStringLiteral("overviewPanel"));
    cbxPeriod = new QComboBox(this);
    cbxPeriod->setObjectName(QStringLiteral("cbxPeriod"));
    // Each item carries its period's enum value as data, which Period reads back and SetPeriod
    // looks up.
    for (HistoryRange period : kOverviewPeriods)
        cbxPeriod->addItem(QString::fromLatin1(RangeCaption(period)), static_cast<int>(period));
    UseSkinnedDropDown(*cbxPeriod);
    lblOverviewTotal = new QLabel(this);
    lblOverviewTotal->setObjectName(QStringLiteral("lblOverviewTotal"));
    lblOverviewTotal->setWordWrap(true);
    QFont totalFont = lblOverviewTotal->font();
    totalFont.setBold(true);
    lblOverviewTotal->setFont(totalFont);
    lblOverviewRobots = new QLabel(this);
    lblOverviewRobots->setObjectName(QStringLiteral("lblOverviewRobots"));
    lblOverviewRobots->setWordWrap(true);
    QFont small = lblOverviewRobots->font();
    // The robots' line is 85 percent of the default size; for example 10 points become 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    lblOverviewRobots->setFont(small);
    chtOverview = new TBarChart(this);
    chtOverview->setObjectName(QStringLiteral("chtOverview"));
    chtOverview->setFixedHeight(kChartHeight);
    chtOverview->setMinimumWidth(240);
    chtOverview->hide(); // until the counter gave bars

    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    words->addWidget(cbxPeriod);
    words->addWidget(lblOverviewTotal);
    words->addWidget(lblOverviewRobots);
    words->addStretch();
    auto* wordsBlock = new QWidget(this);
    wordsBlock->setLayout(words);
    // Wide enough for the longest sentence (a period the history is too short to compare) in
    // three lines beside the period box and the robots' line.
    wordsBlock->setFixedWidth(340);
    // The column adds no margins of its own, so the outer layout's margins alone frame the row.
    words->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 8, 4);
    setFixedHeight(kOverviewHeight);
    layout->addWidget(wordsBlock, 0, Qt::AlignLeft); // also while the chart is hidden
    layout->addWidget(chtOverview, 1);

    SetPeriod(kDefaultOverviewPeriod);
    // SetPeriod blocks the box's signals, so only other changes of the box reach OnPeriodChanged.
    connect(cbxPeriod, &QComboBox::currentIndexChanged, this, [this] {
        RunGuarded([this] {
            if (OnPeriodChanged)
                OnPeriodChanged(Period());
        });
    });
}

HistoryRange TOverviewPanel::Period() const
{
    return static_cast<HistoryRange>(cbxPeriod->currentData().toInt());
}

void TOverviewPanel::SetPeriod(HistoryRange period)
{
    // Blocking signals keeps a restored choice from calling OnPeriodChanged and so asking the
    // counter; a period not in the box leaves the current choice.
    const QSignalBlocker quiet(cbxPeriod);
    const int index = cbxPeriod->findData(static_cast<int>(period));
    if (index >= 0)
        cbxPeriod->setCurrentIndex(index);
}

QTimeZone TOverviewPanel::Zone() const
{
    return TimeZoneNamed(context_.timeZone);
}

HistoryBars TOverviewPanel::Bars() const
{
    return MakeBars(Period(), context_.clock(), Zone());
}

HourSpan TOverviewPanel::Hours() const
{
    return PeriodHours(Bars());
}

bool TOverviewPanel::Refresh(std::int64_t historyFrom)
{
    historyFrom_ = historyFrom;
    const HistoryRange period = Period();
    const std::int64_t now = context_.clock();
    const HistoryBars bars = MakeBars(period, now, Zone());
    // The same optional value goes into the request bounds and into ReadOverview, so the request
    // and the reading agree.
    const std::optional<std::int64_t> sameMomentBefore = SameMomentBefore(bars, now);
    const counter::BucketsReply reply
        = counter::RequestSiteBuckets(context_.http, context_.site(), OverviewBounds(bars, sameMomentBefore));
    // Set by every reply, so a later answer of another kind clears it again.
    tooOld_ = reply.outcome == counter::BucketsReply::Outcome::NotSupported;
    if (reply.outcome != counter::BucketsReply::Outcome::Buckets) {
        // No axis without bars: the words say why there are none.
        chtOverview->SetData({});
        chtOverview->hide();
        lblOverviewRobots->clear();
        if (tooOld_)
            lblOverviewTotal->setText(QString::fromLatin1(kOverviewNotSupportedText));
        else if (reply.outcome == counter::BucketsReply::Outcome::Unreadable)
            lblOverviewTotal->setText(QStringLiteral("The counter's answer for the period could not be read."));
        else
            lblOverviewTotal->setText(
                QStringLiteral("Hits by period not current. ") + ToDisplay(counter::FailureSentence(reply.reply.failure)));
        return false;
    }

    const QLocale locale;
    const QTimeZone zone = Zone();
    const Overview overview = ReadOverview(bars, reply.buckets, sameMomentBefore);
    // Bars before index previousCount belong to the previous period; the chart shows only the
    // current ones and uses the others as outlines.
    const auto previous = static_cast<std::size_t>(bars.previousCount);
    BarChartData chart;
    chart.valuesName = QStringLiteral("This period");
    chart.outlinesName = QStringLiteral("Previous period");
    for (std::size_t bar = previous; bar < overview.hits.size(); ++bar) {
        const BarTexts texts = TextsOfBar(bars.unit, bars.bounds[bar], zone, locale, bar == previous);
        // A day of 25 hours has one more bar than the day before it.
        const std::size_t before = bar - previous;
        // Bar k of this period is paired with bar k of the previous one. With previousCount 24 and
        // 25 current bars, bar 48 has before = 24, which is not below 24, so its outline is 0 and
        // its tip gets no previous line.
        const std::int64_t previousHits = before < previous ? overview.hits[before] : 0;
        chart.values.push_back(overview.hits[bar]);
        chart.outlines.push_back(previousHits);
        chart.labels.push_back(texts.axis);
        QString tip = texts.period + QStringLiteral(": ") + HitsText(overview.hits[bar], locale);
        if (before < previous)
            tip += QStringLiteral("\nPrevious period, ")
                + TextsOfBar(bars.unit, bars.bounds[before], zone, locale, false).period + QStringLiteral(": ")
                + HitsText(previousHits, locale);
        chart.tips.push_back(tip);
    }
    chtOverview->SetData(std::move(chart));
    chtOverview->show();
    lblOverviewTotal->setText(OverviewSummary(period, bars, overview, historyFrom, zone, locale));
    lblOverviewRobots->setText(RobotsText(overview.robots, locale));
    return true;
}

void TOverviewPanel::Clear()
{
    // With historyFrom_ reset, a RefreshPeriod before the next Refresh treats the first hour with
    // hits as unknown.
    historyFrom_ = 0;
    tooOld_ = false;
    chtOverview->SetData({});
    chtOverview->hide();
    lblOverviewTotal->clear();
    lblOverviewRobots->clear();
}

void TOverviewPanel::SetCommandsEnabled(bool enabled)
{
    // Only the period box is switched; the chart and labels take no commands.
    cbxPeriod->setEnabled(enabled);
}
