/*
 * Keeps one Line per site in the order given to SetSites, plus a separate order_ permutation that
 * maps view rows to those sites, so updates can address a site by its index while the view sees
 * the sorted order. SetSites rebuilds both. SetRow and SetAlert change one Line, signal its cells,
 * and re-sort when a sort column is set. data sends each cell to SiteData or, for the view row
 * just past the last site, to TotalsData, which recomputes its sums over every Line on each call.
 * Resort reorders only order_, keeping persistent indexes on the same site and the totals row
 * last.
 */
#include "allsites/AllSitesModel.h"

#include "history/HistoryAnswer.h"
#include "ui/TextOrder.h"
#include "watch/WatchRules.h"

#include <QFont>

#include <algorithm>

namespace allsites {
namespace {

// Indexed by the value of Column, so its order must match the enum; headerData bounds the index
// with columnCount.
const char* const kHeaders[] = {"Site", "Today", "7 days", "30 days", "Last 30 days", "State", "Alert"};

// Only the three hit columns map to a period; Days and the text columns give nullopt, which
// callers use to tell period cells from the rest.
std::optional<Period> PeriodOf(Column column)
{
    switch (column) {
    case Column::Today: return Period::Today;
    case Column::Last7Days: return Period::Last7Days;
    case Column::Last30Days: return Period::Last30Days;
    default: return std::nullopt;
    }
}

QList<qint64> DaysList(const std::vector<std::int64_t>& days)
{
    return QList<qint64>(days.begin(), days.end());
}

} // namespace

// The checks run in order of precedence: a muted site reads "Muted" even when its findings show a
// counter down or a spike, a down counter outranks a drop, and a drop outranks a spike.
QString AlertWords(const watch::SiteWatchState* state)
{
    if (!state)
        return QStringLiteral("Not watched");
    if (state->entry.muted)
        return QStringLiteral("Muted");
    if (state->findings.counterDown)
        return QStringLiteral("Counter down");
    if (state->findings.Dropped())
        return QStringLiteral("Drop");
    if (state->findings.spike)
        return QStringLiteral("Spike");
    return QStringLiteral("Normal");
}

TAllSitesModel::TAllSitesModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Every new row starts as Asking with no figures, and the order starts as the identity; an active
// sort is reapplied after the reset, so the sort column and direction survive a new list.
void TAllSitesModel::SetSites(const std::vector<SiteEntry>& sites)
{
    beginResetModel();
    rows_.clear();
    order_.clear();
    for (const SiteEntry& site : sites) {
        order_.push_back(static_cast<int>(rows_.size()));
        rows_.push_back({SiteRow{site, {Health::Asking, QStringLiteral("Asking..."), {}}, std::nullopt}, {}});
    }
    endResetModel();
    if (sortColumn_ >= 0)
        Resort();
}

void TAllSitesModel::SetRow(int site, const SiteRow& row)
{
    // An out-of-range site index is ignored without any signal.
    if (site < 0 || site >= SiteCount())
        return;
    rows_[site].row = row;
    const int viewRow = ViewRowOf(site);
    emit dataChanged(index(viewRow, 0), index(viewRow, columnCount() - 1));
    // The totals row sums every site, so any row change also repaints it; it is always the last
    // view row, rowCount() - 1.
    const int totals = rowCount() - 1;
    emit dataChanged(index(totals, 0), index(totals, columnCount() - 1));
    if (sortColumn_ >= 0)
        Resort();
}

void TAllSitesModel::SetAlert(int site, const QString& words)
{
    // Unchanged words return early, which spares the signal and the re-sort.
    if (site < 0 || site >= SiteCount() || rows_[site].alert == words)
        return;
    rows_[site].alert = words;
    const QModelIndex cell = index(ViewRowOf(site), static_cast<int>(Column::Alert));
    emit dataChanged(cell, cell);
    // Only the Alert column sorts by these words, so any other sort column needs no re-sort here.
    if (sortColumn_ == static_cast<int>(Column::Alert))
        Resort();
}

int TAllSitesModel::ViewRowOf(int site) const
{
    // A linear search over order_; -1 means the site is not in the table.
    const auto at = std::find(order_.begin(), order_.end(), site);
    return at == order_.end() ? -1 : static_cast<int>(at - order_.begin());
}

int TAllSitesModel::SiteAt(int viewRow) const
{
    // The totals row (a view row equal to SiteCount()) and any out-of-range row both give -1.
    return viewRow >= 0 && viewRow < SiteCount() ? order_[viewRow] : -1;
}

int TAllSitesModel::rowCount(const QModelIndex& parent) const
{
    // The totals row is there even before any site, so the table never looks broken.
    return parent.isValid() ? 0 : SiteCount() + 1;
}

int TAllSitesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Column::Count);
}

QVariant TAllSitesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return QString::fromLatin1(kHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant TAllSitesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const auto column = static_cast<Column>(index.column());
    // Alignment is decided before the site lookup, so the period cells of the totals row are
    // right-aligned too.
    if (role == Qt::TextAlignmentRole && PeriodOf(column))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    const int site = SiteAt(index.row());
    // Answered before the totals branch, so the totals row gives -1 for this role.
    if (role == SiteRole)
        return site;
    if (site < 0)
        return TotalsData(column, role);
    return SiteData(rows_[site], column, role);
}

QVariant TAllSitesModel::SiteData(const Line& line, Column column, int role) const
{
    const SiteRow& row = line.row;
    // An empty QVariant until the counter's buckets have come.
    if (role == DaysRole)
        return row.figures ? QVariant::fromValue(DaysList(row.figures->days)) : QVariant();
    if (role == Qt::ToolTipRole) {
        if (column == Column::State && !row.verdict.detail.isEmpty())
            return row.verdict.detail;
        if (column == Column::Site)
            return QString::fromStdString(row.entry.site.url);
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    if (const std::optional<Period> period = PeriodOf(column))
        return row.figures ? FigureText(row.figures->Of(*period), locale_) : QString();
    switch (column) {
    case Column::Site: return QString::fromStdString(row.entry.name);
    case Column::State: return row.verdict.words;
    case Column::Alert: return line.alert;
    default: return {};
    }
}

QVariant TAllSitesModel::TotalsData(Column column, int role) const
{
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // Adds the days of every site that has figures, position by position from the start, growing
    // the list with zeros for the longest one; for example [1,2] and [3,4,5] give [4,6,5].
    if (role == DaysRole) {
        std::vector<std::int64_t> days;
        for (const Line& line : rows_) {
            if (!line.row.figures)
                continue;
            const std::vector<std::int64_t>& own = line.row.figures->days;
            days.resize(std::max(days.size(), own.size()), 0);
            for (std::size_t i = 0; i < own.size(); ++i)
                days[i] = SaturatingAdd(days[i], own[i]);
        }
        return days.empty() ? QVariant() : QVariant::fromValue(DaysList(days));
    }
    if (role != Qt::DisplayRole)
        return {};
    if (const std::optional<Period> period = PeriodOf(column)) {
        // The change is that of the sites that can be compared; a young site adds its hits
        // to the total but nothing to the change.
        std::int64_t hits = 0;
        // Example: site A with 10 hits and 8 before, and site B with 5 hits and no before, show
        // 15, with the change worked from A's 10 against 8 only.
        PeriodFigure comparable{0, std::nullopt};
        bool any = false;
        for (const Line& line : rows_) {
            if (!line.row.figures)
                continue;
            any = true;
            const PeriodFigure& figure = line.row.figures->Of(*period);
            hits = SaturatingAdd(hits, figure.hits);
            if (figure.before) {
                comparable.hits = SaturatingAdd(comparable.hits, figure.hits);
                comparable.before = SaturatingAdd(comparable.before.value_or(0), *figure.before);
            }
        }
        // While no site has figures yet, the cell is empty rather than 0.
        if (!any)
            return QString();
        const QString change = ChangeText(comparable);
        return locale_.toString(static_cast<qint64>(hits))
            + (change.isEmpty() ? QString() : QStringLiteral(" (") + change + QLatin1Char(')'));
    }
    switch (column) {
    case Column::Site:
        return SiteCount() == 1 ? QStringLiteral("Total (1 site)") : QStringLiteral("Total (%1 sites)").arg(SiteCount());
    case Column::State: {
        // Counts only rows whose health is Working; Asking rows and every other health are left
        // out.
        const auto working = std::count_if(rows_.begin(), rows_.end(), [](const Line& line) {
            return line.row.verdict.health == Health::Working;
        });
        return QStringLiteral("%1 working").arg(working);
    }
    default: return {};
    }
}

void TAllSitesModel::sort(int column, Qt::SortOrder order)
{
    // Kept so that later SetSites, SetRow and SetAlert calls re-sort the same way.
    sortColumn_ = column;
    sortOrder_ = order;
    Resort();
}

void TAllSitesModel::Resort()
{
    // A column of -1 (never sorted) or one out of range leaves the order as it is.
    if (sortColumn_ < 0 || sortColumn_ >= columnCount())
        return;
    const auto column = static_cast<Column>(sortColumn_);
    // Rows without a figure go after those with one, whichever the direction.
    auto number = [&](int site) -> std::int64_t {
        const SiteRow& row = rows_[site].row;
        if (!row.figures)
            return -1;
        if (const std::optional<Period> period = PeriodOf(column))
            return row.figures->Of(*period).hits;
        // Columns without a period, Days among them, sort by the 30-day hits.
        return row.figures->last30Days.hits;
    };
    auto less = [&](int a, int b) -> bool {
        switch (column) {
        case Column::Site:
            return CompareTexts(rows_[a].row.entry.name, rows_[b].row.entry.name) < 0;
        case Column::State:
            return rows_[a].row.verdict.health < rows_[b].row.verdict.health;
        case Column::Alert:
            return CompareTexts(rows_[a].alert.toStdString(), rows_[b].alert.toStdString()) < 0;
        default: {
            const std::int64_t x = number(a), y = number(b);
            if ((x < 0) != (y < 0))
                return false; // decided below, apart from the direction
            return x < y;
        }
        }
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are read as sites before the order changes, then mapped to each site's
    // new view row afterwards.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sites;
    for (const QModelIndex& index : before)
        sites.push_back(SiteAt(index.row()));
    // Only these columns can hold rows without figures that must sink to the bottom.
    const bool numeric = PeriodOf(column) || column == Column::Days;
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        // Rows without figures go after the others in both directions: ascending by Today with 5,
        // none and 3 gives 3, 5, none, and descending gives 5, 3, none.
        if (numeric && (number(a) < 0) != (number(b) < 0))
            return number(b) < 0;
        if (less(a, b) || less(b, a))
            return sortOrder_ == Qt::AscendingOrder ? less(a, b) : less(b, a);
        // Equals in the column keep the order of their names, whichever the direction.
        return CompareTexts(rows_[a].row.entry.name, rows_[b].row.entry.name) < 0;
    });
    QModelIndexList after;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        // A persistent index on the totals row (site -1) stays on the last row.
        const int row = sites[i] < 0 ? rowCount() - 1 : ViewRowOf(sites[i]);
        after.push_back(index(row, before[static_cast<int>(i)].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace allsites
