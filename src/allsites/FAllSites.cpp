#include "allsites/FAllSites.h"

#include "allsites/AllSitesModel.h"
#include "allsites/BarLineDelegate.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace allsites {

TfrmAllSites::TfrmAllSites(QueryOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , query_(new TAllSitesQuery(std::move(options), this))
    , model_(new TAllSitesModel(this))
    , table_(new QTableView(this))
    , lblProgress_(new QLabel(this))
    , btnRefresh_(new QPushButton(QStringLiteral("Refresh"), this))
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
    connect(query_, &TAllSitesQuery::Finished, this, &TfrmAllSites::ShowProgress);
    connect(btnRefresh_, &QPushButton::clicked, this, &TfrmAllSites::Refresh);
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
    sites_ = sites;
    Refresh();
}

void TfrmAllSites::Refresh()
{
    model_->SetSites(sites_);
    query_->Start(sites_);
    ShowProgress();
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

void TfrmAllSites::closeEvent(QCloseEvent* event)
{
    // A closed window asks nobody; the rows come afresh when it opens again.
    query_->Cancel();
    event->accept();
}

} // namespace allsites
