#pragma once

// The all-sites table as a model: one row a site, in the order the owner sorts them, and the
// totals row, which stays last whichever way and by whichever column the rows are sorted.

#include "allsites/AllSitesQuery.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <vector>

namespace watch {
struct SiteWatchState;
}

namespace allsites {

enum class Column { Site, Today, Last7Days, Last30Days, Days, State, Alert, Count };

class TAllSitesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The last 30 days' hits of a row, oldest first, as a QList<qint64> (empty before they came).
    static constexpr int DaysRole = Qt::UserRole + 1;
    // The site's index in the list given to SetSites; -1 for the totals row.
    static constexpr int SiteRole = Qt::UserRole + 2;

    explicit TAllSitesModel(QObject* parent = nullptr);

    // A row for each site, every one still asking; the order sorted by stays.
    void SetSites(const std::vector<SiteEntry>& sites);
    // The row of the site at `site` (its index in the list) as it is now.
    void SetRow(int site, const SiteRow& row);
    // The words of the watcher for the site's alerts.
    void SetAlert(int site, const QString& words);

    int SiteCount() const { return static_cast<int>(rows_.size()); }
    // The view row of a site and the site of a view row (-1 for the totals row).
    int ViewRowOf(int site) const;
    int SiteAt(int viewRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    struct Line {
        SiteRow row;
        QString alert;
    };
    QVariant SiteData(const Line& line, Column column, int role) const;
    QVariant TotalsData(Column column, int role) const;
    void Resort();

    std::vector<Line> rows_;
    std::vector<int> order_; // view row -> site
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QLocale locale_;
};

// The words for a site's alert state as the watcher keeps it: "Normal", "Drop", "Spike",
// "Counter down", "Muted"; "Not watched" for a site it does not watch (null).
QString AlertWords(const watch::SiteWatchState* state);

} // namespace allsites
