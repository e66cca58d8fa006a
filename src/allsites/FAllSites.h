#pragma once

// The all-sites window: every site in one sortable table, filled as the counters answer, with
// the totals row at the bottom. Double-click or Enter on a site's row asks for it to be opened.

#include "allsites/AllSitesQuery.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace allsites {

class TAllSitesModel;

class TfrmAllSites : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAllSites(QueryOptions options = {}, QWidget* parent = nullptr);
    ~TfrmAllSites() override;

    // Lists the sites and asks every counter afresh.
    void SetSites(const std::vector<SiteEntry>& sites);
    // Asks every counter of the sites listed again.
    void Refresh();
    // The watcher's words for the site's alerts (AlertWords).
    void SetAlert(int site, const QString& words);

    TAllSitesModel& Model() { return *model_; }
    QTableView& Table() { return *table_; }
    TAllSitesQuery& Query() { return *query_; }
    // "12 of 50 sites answered".
    QString Progress() const;

signals:
    // The site at this index of the list given to SetSites, to be opened in the main window.
    void OpenSite(int site);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowProgress();

    std::vector<SiteEntry> sites_;
    TAllSitesQuery* query_;
    TAllSitesModel* model_;
    QTableView* table_;
    QLabel* lblProgress_;
    QPushButton* btnRefresh_;
};

} // namespace allsites
