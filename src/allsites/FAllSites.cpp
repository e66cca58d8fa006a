#include "allsites/FAllSites.h"

#include "allsites/AllSitesModel.h"
#include "allsites/BarLineDelegate.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace allsites {

TfrmAllSites::TfrmAllSites(QueryOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , query_(new TAllSitesQuery(std::move(options), this))
    , model_(new TAllSitesModel(this))
    , table_(new QTableView(this))
    , lblProgress_(new QLabel(this))
    , btnRefresh_(new QPushButton(QStringLiteral("Refresh"), this))
    , refreshTimer_(new QTimer(this))
    , refreshInterval_([] { return std::chrono::minutes(15); })
{
    setWindowTitle(QStringLiteral("All Sites"));
    setObjectName(QStringLiteral("frmAllSites"));
    table_->setObjectName(QStringLiteral("tblAllSites"));
    table_->setModel(model_);
    table_->setItemDelegateForColumn(static_cast<int>(Column::Days), new TBarLineDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSortingEnabled(true);
    table_->sortByColumn(-1, Qt::AscendingOrder); // the order given until the owner picks a column
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(static_cast<int>(Column::Site), QHeaderView::Stretch);
    table_->setWordWrap(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblProgress_, 1);
    bottom->addWidget(btnRefresh_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);
    resize(900, 480);

    connect(query_, &TAllSitesQuery::RowAnswered, this, [this](int site) {
        model_->SetRow(site, query_->Rows()[site]);
        ShowProgress();
    });
    connect(query_, &TAllSitesQuery::Finished, this, [this] {
        ShowProgress();
        ScheduleRefresh();
    });
    connect(btnRefresh_, &QPushButton::clicked, this, &TfrmAllSites::Refresh);
    // Counted from the end of the last refresh, so a slow one never runs into the next.
    refreshTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, &TfrmAllSites::RefreshOnTimer);
    // Enter and a double click both activate a row (a single click only where the style says so).
    connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        const int site = model_->SiteAt(index.row());
        if (site >= 0)
            emit OpenSite(site);
    });
    ShowProgress();
}

TfrmAllSites::~TfrmAllSites() = default;

void TfrmAllSites::SetSites(const std::vector<SiteEntry>& sites)
{
    // A row's index means another site in another list.
    if (sites != sites_)
        table_->clearSelection();
    sites_ = sites;
    Refresh();
}

void TfrmAllSites::Refresh()
{
    const int selected = SelectedSite();
    // The run given up here would set the next refresh as it ends.
    query_->Cancel();
    refreshTimer_->stop();
    model_->SetSites(sites_);
    if (selected >= 0 && selected < model_->SiteCount())
        table_->selectRow(model_->ViewRowOf(selected));
    query_->Start(sites_);
    ShowProgress();
}

void TfrmAllSites::SetRefreshInterval(std::function<std::chrono::milliseconds()> interval)
{
    refreshInterval_ = std::move(interval);
    if (refreshTimer_->isActive()) {
        refreshTimer_->stop();
        ScheduleRefresh();
    }
}

void TfrmAllSites::RefreshOnTimer()
{
    if (!isVisible() || query_->Running())
        return;
    refreshTimer_->stop();
    // The model keeps every row as it is; each is replaced as its answers come.
    query_->Start(sites_);
    ShowProgress();
}

bool TfrmAllSites::RefreshPending() const
{
    return refreshTimer_->isActive();
}

std::chrono::milliseconds TfrmAllSites::RefreshInterval() const
{
    return refreshInterval_ ? refreshInterval_() : std::chrono::milliseconds(0);
}

void TfrmAllSites::ScheduleRefresh()
{
    if (!isVisible() || query_->Running())
        return;
    const std::chrono::milliseconds interval = RefreshInterval();
    if (interval.count() > 0)
        refreshTimer_->start(interval);
}

int TfrmAllSites::SelectedSite() const
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : model_->SiteAt(rows.front().row());
}

void TfrmAllSites::SetAlert(int site, const QString& words)
{
    model_->SetAlert(site, words);
}

QString TfrmAllSites::Progress() const
{
    int answered = 0;
    for (const SiteRow& row : query_->Rows())
        if (row.verdict.health != Health::Asking)
            ++answered;
    return QStringLiteral("%1 of %2 sites answered").arg(answered).arg(sites_.size());
}

void TfrmAllSites::ShowProgress()
{
    lblProgress_->setText(Progress());
}

void TfrmAllSites::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!refreshTimer_->isActive())
        ScheduleRefresh();
}

void TfrmAllSites::closeEvent(QCloseEvent* event)
{
    // A closed window asks nobody; the rows come afresh when it opens again.
    query_->Cancel();
    refreshTimer_->stop();
    event->accept();
}

} // namespace allsites
