#pragma once

// The all-sites window: every site in one sortable table, filled as the counters answer, with
// the totals row at the bottom. Double-click or Enter on a site's row asks for it to be opened.
// While it is shown it asks every counter again some time after the last answers came, each
// row keeping its figures until its new ones are in, so a window left open stays current.

#include "allsites/AllSitesQuery.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace allsites {

class TAllSitesModel;

class TfrmAllSites : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAllSites(QueryOptions options = {}, QWidget* parent = nullptr);
    ~TfrmAllSites() override;

    // Lists the sites and asks every counter afresh.
    void SetSites(const std::vector<SiteEntry>& sites);
    // Asks every counter of the sites listed again, every row asking; the selected site stays
    // selected.
    void Refresh();
    // How long after the last answers an open window asks again, asked anew each time (the
    // owner may change it meanwhile); 15 minutes unless set. Zero or less: never by itself.
    void SetRefreshInterval(std::function<std::chrono::milliseconds()> interval);
    // The refresh timer's tick: asks every counter again, the rows keeping their figures, sort
    // order and selection until their new answers come. Nothing when the window is not shown
    // or a refresh still runs (its end sets the next one).
    void RefreshOnTimer();
    // Whether a refresh is set to come by itself, and after how long it would now be set.
    bool RefreshPending() const;
    std::chrono::milliseconds RefreshInterval() const;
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
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowProgress();
    // Sets the next refresh, when the window is shown and no refresh runs.
    void ScheduleRefresh();
    // The site of the selected row; -1 when none or the totals row is selected.
    int SelectedSite() const;

    std::vector<SiteEntry> sites_;
    TAllSitesQuery* query_;
    TAllSitesModel* model_;
    QTableView* table_;
    QLabel* lblProgress_;
    QPushButton* btnRefresh_;
    QTimer* refreshTimer_;
    std::function<std::chrono::milliseconds()> refreshInterval_;
};

} // namespace allsites
