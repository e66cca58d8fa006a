/*
 * Shows the History window, a modal dialog that asks the counter for hourly hits over the chosen
 * range and the period before it. It adds those hours into bars and shows them as a chart, a
 * summary and a table to copy or export. Loading starts after the window first paints and again on
 * each range change. LoadHistory fetches the counted hours, asks for the history start once, and
 * when robots are shown goes through LoadRobots; ShowHours then builds table_ and the chart from
 * the stored hours. While a request waits, loading_ locks the controls, Cancel and Escape
 * disconnect the client, and closing_ tells a returning load that the window is going.
 */
#include "history/FHistory.h"

#include "counter/CounterErrors.h"
#include "counter/CounterProtocol.h"
#include "history/HistoryPages.h"
#include "history/HistoryTexts.h"
#include "ui/BarChart.h"
#include "ui/MessageBox.h"
#include "ui/Skin.h"
#include "ui/Text.h"
#include "ui/UnexpectedError.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sums the counts from `from` up to, not including, `to`; an empty range gives 0.
std::int64_t Total(std::vector<std::int64_t>::const_iterator from, std::vector<std::int64_t>::const_iterator to)
{
    std::int64_t total = 0;
    for (; from != to; ++from)
        total = SaturatingAdd(total, *from);
    return total;
}

// The new item has no owner until FillTable hands it to the model with appendRow.
QStandardItem* CountItem(std::int64_t count, const QLocale& locale)
{
    auto* item = new QStandardItem(locale.toString(static_cast<qint64>(count)));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// QKeySequence::Copy matches the platform's copy keys; without an OnCopy the view keeps its own
// behaviour.
void THistoryTableView::keyPressEvent(QKeyEvent* event)
{
    // The view's own copy would take only the current cell.
    if (event == QKeySequence::Copy && OnCopy) {
        OnCopy();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

TfrmHistory::TfrmHistory(std::vector<HistoryPage> pages, HistoryContext context, QWidget* parent)
    : QDialog(parent),
      pages_(std::move(pages)),
      context_(std::move(context))
{
    BuildWindow();
}

void TfrmHistory::BuildWindow()
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(HistoryCaption(pages_));
    setModal(true);
    setSizeGripEnabled(true);
    resize(900, 600);
    if (parentWidget())
        CenterOver(*this, *parentWidget()->window());

    cbxRange = new QComboBox(this);
    cbxRange->setObjectName(QStringLiteral("cbxRange"));
    for (HistoryRange range : kAllHistoryRanges)
        cbxRange->addItem(QString::fromLatin1(RangeCaption(range)), static_cast<int>(range));
    // The default range is set before the signals are connected, so it starts no load.
    cbxRange->setCurrentIndex(cbxRange->findData(static_cast<int>(HistoryRange::Last30Days)));
    cbxRange->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    UseSkinnedDropDown(*cbxRange);
    chkRobots = new QCheckBox(QString::fromLatin1(kRobotsCaption), this);
    chkRobots->setObjectName(QStringLiteral("chkRobots"));
    chkRobots->setToolTip(QStringLiteral("Views the counter recognised as robots and left out of the hits"));
    // The counter keeps robots for the whole site only.
    chkRobots->setVisible(pages_.empty());
    auto* rangeLabel = new QLabel(QStringLiteral("Range:"), this);
    rangeLabel->setBuddy(cbxRange);
    auto* top = new QHBoxLayout;
    top->addWidget(rangeLabel);
    top->addWidget(cbxRange);
    top->addSpacing(16);
    top->addWidget(chkRobots);
    top->addStretch();

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    QFont summaryFont = lblSummary->font();
    summaryFont.setBold(true);
    summaryFont.setPointSizeF(summaryFont.pointSizeF() * 1.15);
    lblSummary->setFont(summaryFont);
    lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    chtHits = new TBarChart(this);
    chtHits->setObjectName(QStringLiteral("chtHits"));
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    lblMessage->setMargin(24);
    pgcChart = new QStackedWidget(this);
    pgcChart->setObjectName(QStringLiteral("pgcChart"));
    pgcChart->addWidget(chtHits);
    pgcChart->addWidget(lblMessage);
    pgcChart->setCurrentWidget(lblMessage);

    model_ = new QStandardItemModel(this);
    tblBars = new THistoryTableView(this);
    tblBars->setObjectName(QStringLiteral("tblBars"));
    tblBars->setModel(model_);
    tblBars->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblBars->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblBars->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblBars->verticalHeader()->hide();
    tblBars->horizontalHeader()->setStretchLastSection(true);
    tblBars->setAlternatingRowColors(true);
    tblBars->OnCopy = [this] { RunGuarded([this] { tblBarsCopy(); }); };

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(pgcChart);
    splitter->addWidget(tblBars);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // The chart and the table start at 330 and 170 pixels high; the 3:2 stretch factors share
    // later resizes.
    splitter->setSizes({330, 170});

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnCancel->hide();
    btnExportCsv = new QPushButton(QStringLiteral("Export CSV…"), this);
    btnExportCsv->setObjectName(QStringLiteral("btnExportCsv"));
    btnExportCsv->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnExportCsv);
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblSummary);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    // Connected last, once every widget holds its start state, so no setup change fires a handler.
    connect(cbxRange, &QComboBox::currentIndexChanged, this, Guarded(this, &TfrmHistory::cbxRangeChange));
    connect(chkRobots, &QCheckBox::clicked, this, Guarded(this, &TfrmHistory::chkRobotsClick));
    connect(btnExportCsv, &QPushButton::clicked, this, Guarded(this, &TfrmHistory::btnExportCsvClick));
    connect(btnClose, &QPushButton::clicked, this, &TfrmHistory::reject);
    // Disconnect is only asked while a load runs.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (loading_)
            context_.http->Disconnect();
    });
    // The table's rows and the chart's bars are filled in the same loop, so a row number is the
    // bar's index; -1 highlights none.
    connect(tblBars->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) { chtHits->SetCurrentBar(current.isValid() ? current.row() : -1); });
}

// shown_ limits the first load to the first show; later show events start none.
void TfrmHistory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmHistory::FormShow()
{
    // The window paints once before it waits for the server.
    QTimer::singleShot(0, this, [this] { RunGuarded([this] { LoadHistory(); }); });
}

// Outside a load, Escape reaches QDialog, which closes the window through reject.
void TfrmHistory::keyPressEvent(QKeyEvent* event)
{
    if (loading_ && event->key() == Qt::Key_Escape) {
        context_.http->Disconnect();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmHistory::reject()
{
    // A request still waiting ends at once; its handler sees the window closing.
    if (loading_) {
        // closing_ is set before the disconnect, so each load step, checking closing_ after its
        // request, returns without showing anything.
        closing_ = true;
        context_.http->Disconnect();
    }
    QDialog::reject();
}

HistoryRange TfrmHistory::Range() const
{
    // The items' data is the HistoryRange as an int, set in BuildWindow.
    return static_cast<HistoryRange>(cbxRange->currentData().toInt());
}

bool TfrmHistory::RobotsShown() const
{
    // A checkbox left checked does not count when pages are shown, since the counter keeps robots
    // for the whole site only.
    return pages_.empty() && chkRobots->isChecked();
}

void TfrmHistory::SetLoading(bool loading)
{
    // Starting a load clears loaded_; ending one does not set it, as LoadHistory and LoadRobots do
    // that.
    loading_ = loading;
    if (loading)
        loaded_ = false;
    for (QWidget* control : std::initializer_list<QWidget*>{cbxRange, chkRobots, btnExportCsv})
        control->setEnabled(!loading);
    btnCancel->setVisible(loading);
    // Export follows the table as it stands when the request ends; ShowHours and ShowMessage set
    // it again afterwards.
    if (!loading)
        btnExportCsv->setEnabled(!table_.rows.empty());
    lblStatus->setText(loading ? QStringLiteral("Getting data...") : QString());
}

bool TfrmHistory::LoadHistory()
{
    // The range and the clock are read before the request and stored in range_ and now_ only once
    // it has come back, so the bars match the moment asked for.
    const HistoryRange range = Range();
    const std::int64_t now = context_.clock();
    const HourSpan span = RequestSpan(range, now, context_.zone);
    SetLoading(true);
    const HistoryReply reply = RequestHistory(*context_.http, context_.site, PageCodesField(pages_), span);
    SetLoading(false);
    if (closing_)
        return false;
    range_ = range;
    now_ = now;
    // The robots and their kinds belong to the previous span, so they are dropped and fetched anew
    // below or by chkRobotsClick.
    robots_.reset();
    robotKinds_.reset();
    hours_ = reply.hours;
    switch (reply.outcome) {
    case HistoryReply::Outcome::Failed: ShowMessage(ToDisplay(counter::FailureSentence(reply.failure))); break;
    case HistoryReply::Outcome::NotKept: ShowMessage(QString::fromLatin1(kNoHistoryText)); break;
    case HistoryReply::Outcome::Hours:
        // The history start is asked at most once per window, on the first load that brings hours;
        // its result is kept even when it is nothing.
        if (!historyStartAsked_) {
            historyStartAsked_ = true;
            SetLoading(true);
            historyStart_ = RequestHistoryStart(*context_.http, context_.site);
            SetLoading(false);
            if (closing_)
                return false;
        }
        if (RobotsShown())
            LoadRobots();
        else
            ShowHours();
        break;
    }
    // A load that reaches here counts as ended, whatever it showed.
    loaded_ = !closing_;
    return reply.outcome == HistoryReply::Outcome::Hours;
}

void TfrmHistory::LoadRobots()
{
    SetLoading(true);
    // The robots are asked for over hours_.span, the same hours as the counted hits.
    const HistoryReply reply = RequestHistory(*context_.http, context_.site, counter::kRobots, hours_.span);
    SetLoading(false);
    if (closing_)
        return;
    if (reply.outcome == HistoryReply::Outcome::Hours) {
        robots_ = reply.hours;
        // The kinds of the hours the summary adds up: the range's own, not the period before.
        const HistoryBars bars = Bars(true);
        // Bars before previousCount belong to the period before; with 7 previous bars, bounds[7]
        // is where the range itself begins.
        const std::size_t first = static_cast<std::size_t>(bars.previousCount);
        if (first < bars.bounds.size()) {
            // Clipped to the counted hours: from the later of their start and the range's first
            // hour, to the earlier of their end and the last hour before the final bound, which
            // closes the last bar.
            const HourSpan span{std::max(hours_.span.fromHour, FirstHourFrom(bars.bounds[first])),
                std::min(hours_.span.toHour, FirstHourFrom(bars.bounds.back()) - kSecondsPerHour)};
            // An empty or reversed span asks nothing and leaves robotKinds_ empty.
            if (IsValidSpan(span)) {
                SetLoading(true);
                const RobotKindsReply kinds = RequestRobotKinds(*context_.http, context_.site, span);
                SetLoading(false);
                if (closing_)
                    return;
                if (kinds.outcome == RobotKindsReply::Outcome::Kinds)
                    robotKinds_ = kinds.kinds;
            }
        }
    }
    // The counted hits are shown whatever came for the robots.
    ShowHours();
    // Set after SetLoading(false) has cleared the status and after ShowHours, so the note stays.
    // An outcome that is neither hours nor a failure leaves robots_ empty and gives the access
    // note.
    if (reply.outcome == HistoryReply::Outcome::Failed)
        lblStatus->setText(QStringLiteral("Robots not shown. ") + ToDisplay(counter::FailureSentence(reply.failure)));
    else if (!robots_)
        lblStatus->setText(QString::fromLatin1(kAccessTroubleText));
    loaded_ = true;
}

void TfrmHistory::cbxRangeChange()
{
    LoadHistory();
}

void TfrmHistory::chkRobotsClick()
{
    // Nothing to add the robots to before the counted hits have come.
    if (hours_.hits.empty())
        return;
    // Robots already fetched for this load are reused; the counter is asked only when a check
    // follows a load that has none.
    if (RobotsShown() && !robots_)
        LoadRobots();
    else
        ShowHours();
}

void TfrmHistory::ShowMessage(const QString& text)
{
    // The table, chart and summary are all emptied, so nothing from an earlier range stays beside
    // the message.
    table_ = {};
    FillTable();
    chtHits->SetData({});
    lblSummary->clear();
    lblMessage->setText(text);
    pgcChart->setCurrentWidget(lblMessage);
    btnExportCsv->setEnabled(false);
}

HistoryBars TfrmHistory::Bars(bool withRobots) const
{
    std::optional<std::int64_t> firstHour;
    // Only the since-the-beginning range takes its first bar from the data: the earliest hour with
    // hits among the counted hours and, when included, the robots'.
    if (range_ == HistoryRange::SinceTheHistoryBegan) {
        for (const HourlyHits* hours : {&hours_, withRobots && robots_ ? &*robots_ : nullptr}) {
            // -1 stands for no hour with hits; value_or(first) lets the first hour found seed the
            // minimum, so counted hits from 7200 and robots from 3600 give 3600.
            const std::int64_t first = hours ? hours->FirstHourWithHits() : -1;
            if (first >= 0)
                firstHour = std::min(first, firstHour.value_or(first));
        }
    }
    return MakeBars(range_, now_, context_.zone, firstHour);
}

void TfrmHistory::ShowHours()
{
    const QLocale locale;
    // Robots count only when shown and fetched; otherwise robotSums is zeros of the same length,
    // so every bar can index it alike.
    const bool withRobots = RobotsShown() && robots_.has_value();
    const HistoryBars bars = Bars(withRobots);
    const std::vector<std::int64_t> sums = AddUpHours(hours_, bars.bounds);
    const std::vector<std::int64_t> robotSums
        = withRobots ? AddUpHours(*robots_, bars.bounds) : std::vector<std::int64_t>(sums.size(), 0);
    // sums holds the period before first, then the range. Bar b of the range compares with bar b -
    // previous, so with 7 previous bars, bar 9 is set against bar 2.
    const auto previous = static_cast<std::size_t>(bars.previousCount);

    // Rows start at index previous, so the table and the chart hold only the range's bars.
    table_ = {.hasPrevious = previous > 0, .hasRobots = withRobots, .rows = {}};
    BarChartData chart;
    chart.valuesName = previous > 0 ? QStringLiteral("This period") : QStringLiteral("Hits");
    chart.outlinesName = previous > 0 ? QStringLiteral("Previous period") : QString();
    chart.lineName = QString::fromLatin1(kRobotsCaption);
    for (std::size_t bar = previous; bar < sums.size(); ++bar) {
        const BarTexts texts = TextsOfBar(bars.unit, bars.bounds[bar], context_.zone, locale, bar == previous);
        HistoryRow row{.period = texts.period,
            .isoPeriod = texts.iso,
            .hits = sums[bar],
            .previousHits = previous > 0 ? sums[bar - previous] : 0,
            .robots = robotSums[bar]};
        QString tip = texts.period + QStringLiteral(": ") + HitsText(row.hits, locale);
        if (previous > 0)
            tip += QStringLiteral("\nPrevious period, ")
                + TextsOfBar(bars.unit, bars.bounds[bar - previous], context_.zone, locale, false).period
                + QStringLiteral(": ") + HitsText(row.previousHits, locale);
        if (withRobots)
            tip += QStringLiteral("\n") + QString::fromLatin1(kRobotsCaption) + QStringLiteral(": ")
                + locale.toString(static_cast<qint64>(row.robots));
        chart.values.push_back(row.hits);
        if (previous > 0)
            chart.outlines.push_back(row.previousHits);
        if (withRobots)
            chart.line.push_back(row.robots);
        chart.labels.push_back(texts.axis);
        chart.tips.push_back(tip);
        table_.rows.push_back(std::move(row));
    }
    FillTable();
    chtHits->SetData(std::move(chart));
    btnExportCsv->setEnabled(!table_.rows.empty());

    // The totals cover the range's bars alone, skipping the period before.
    const std::int64_t hits = Total(sums.begin() + static_cast<std::ptrdiff_t>(previous), sums.end());
    const std::int64_t robots = Total(robotSums.begin() + static_cast<std::ptrdiff_t>(previous), robotSums.end());
    // A counter that does not say when its history began: the first hour with hits it
    // answered stands for that.
    std::optional<HistoryStart> start;
    if (historyStart_)
        start = HistoryStart{*historyStart_, true};
    else if (const std::int64_t first = hours_.FirstHourWithHits(); first >= 0)
        start = HistoryStart{first, false};
    QString summary
        = table_.rows.empty() ? QString() : HistorySummaryFrom(range_, bars, hours_, now_, start, context_.zone, locale);
    // The robots' line opened into its kinds; the total alone from a counter that keeps none.
    if (withRobots && !table_.rows.empty())
        summary += QStringLiteral("\n") + RobotKindsText(robots, robotKinds_.value_or(std::vector<RobotKind>{}), locale);
    lblSummary->setText(summary);
    // With nothing counted, the chart gives way to the message while the table keeps its rows of
    // zeros.
    if (hits == 0 && robots == 0) {
        lblMessage->setText(QString::fromLatin1(kNoHitsText));
        pgcChart->setCurrentWidget(lblMessage);
    } else {
        pgcChart->setCurrentWidget(chtHits);
    }
}

void TfrmHistory::FillTable()
{
    const QLocale locale;
    // clear() drops the headers too, so they are set anew each time; the cells follow with the
    // period and the hits, then previous hits and robots only when table_ has them.
    model_->clear();
    QStringList header;
    for (const QString& title : HistoryHeader(table_))
        header.push_back(title);
    model_->setHorizontalHeaderLabels(header);
    for (const HistoryRow& row : table_.rows) {
        QList<QStandardItem*> items{new QStandardItem(row.period), CountItem(row.hits, locale)};
        if (table_.hasPrevious)
            items.push_back(CountItem(row.previousHits, locale));
        if (table_.hasRobots)
            items.push_back(CountItem(row.robots, locale));
        model_->appendRow(items);
    }
    // Without rows the message above has the room.
    tblBars->setVisible(!table_.rows.empty());
    tblBars->resizeColumnToContents(0);
    // The first column fits its text plus 24 pixels, at least 200, and the middle ones get 140;
    // the last is skipped because it stretches to the edge.
    tblBars->setColumnWidth(0, std::max(tblBars->columnWidth(0) + 24, 200));
    for (int column = 1; column + 1 < model_->columnCount(); ++column)
        tblBars->setColumnWidth(column, 140);
}

std::vector<int> TfrmHistory::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : tblBars->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows need not come in row order; sorting keeps the copied rows in table order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfrmHistory::tblBarsCopy()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    QApplication::clipboard()->setText(HistoryCopyText(table_, rows));
}

void TfrmHistory::btnExportCsvClick()
{
    // An empty chooseSaveFile makes export do nothing.
    if (table_.rows.empty() || !context_.chooseSaveFile)
        return;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Documents when the platform names one, the home folder otherwise.
    const std::string suggested = QDir(documents.isEmpty() ? QDir::homePath() : documents)
                                      .filePath(QStringLiteral("history.csv"))
                                      .toStdString();
    ExportToChosenFile(
        context_.chooseSaveFile, this, suggested, [this] { return HistoryCsv(table_); }, *context_.messages,
        "The history");
}
