/*
 * Presents a CellTable through three vectors. order_ holds every table row in sort order, shown_
 * is order_ filtered on the caption, and checked_ is indexed by table row. View positions
 * therefore reach table rows only through shown_. SetRows resets the model, while sort and
 * SetFilter go through ChangeShownRows, which moves persistent indexes to their rows' new
 * positions. Filtering searches folded captions, which are built once per fill on the first
 * filter.
 */
#include "ui/LinkListModel.h"

#include "text/TextRoutines.h"
#include "ui/FoldedText.h"
#include "ui/Text.h"

#include <QFont>
#include <QPalette>

namespace {

// No column is wider than a few hundred characters, but laying out a cell's text costs more
// than its length: a record of 30 MB held the window for over a minute. A cell is shown and
// hinted up to this many bytes, cut where no UTF-8 character is split; Copy and Export keep it whole.
constexpr std::size_t kShownCellBytes = 4096;

QString ShownCell(std::string_view cell)
{
    if (cell.size() <= kShownCellBytes)
        return ToDisplay(std::string(cell));
    std::size_t cut = kShownCellBytes;
    // Backs up while the byte at the cut is a UTF-8 continuation byte, so the character that would
    // be split is dropped whole. For example, a three-byte character starting at byte 4095 gives a
    // cut of 4095.
    while (cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80)
        --cut;
    return ToDisplay(std::string(cell.substr(0, cut))) + QChar(0x2026);
}

} // namespace

TLinkListModel::TLinkListModel(std::vector<LinkListColumn> columns, bool checkBoxes, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(std::move(columns)),
      checkBoxes_(checkBoxes)
{ }

TLinkListModel::~TLinkListModel() = default;

template <class Change>
void TLinkListModel::ChangeShownRows(QAbstractItemModel::LayoutChangeHint hint, const Change& change)
{
    emit layoutAboutToBeChanged({}, hint);
    // Records the table row behind each persistent index before change() replaces shown_, because
    // positions mean something else afterwards.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    rowsBefore.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        rowsBefore.push_back(shown_[static_cast<size_t>(index.row())]);
    change();
    if (!before.isEmpty()) {
        // The inverse of shown_: for each table row, its new position, or -1 when it is no longer
        // shown, which turns its index invalid.
        RowOrder positionOf(table_.RowCount(), -1);
        for (size_t i = 0; i < shown_.size(); ++i)
            positionOf[static_cast<size_t>(shown_[i])] = static_cast<int>(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int position = positionOf[static_cast<size_t>(rowsBefore[static_cast<size_t>(i)])];
            after.append(position < 0 ? QModelIndex() : index(position, before[i].column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, hint);
}

int TLinkListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int TLinkListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TLinkListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal headers have text; rows carry no header.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < static_cast<int>(columns_.size()))
        return columns_[static_cast<size_t>(section)].title;
    return {};
}

QVariant TLinkListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    // The tool-tip is cut the same way as the cell, so a huge cell costs the same to hover.
    case Qt::ToolTipRole:
        // Converted when painted: only the rows on screen ever pay for it.
        return ShownCell(Cell(index.row(), index.column()));
    case Qt::CheckStateRole:
        if (checkBoxes_ && index.column() == 0)
            return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (IsLinkCell(index))
            return QPalette().color(QPalette::Link);
        return {};
    case Qt::FontRole:
        if (IsLinkCell(index)) {
            QFont font;
            font.setUnderline(true);
            return font;
        }
        return {};
    default: return {};
    }
}

bool TLinkListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !checkBoxes_ || index.column() != 0)
        return false;
    // Stored by table row through shown_, so the check stays with its row through sorting and
    // filtering.
    checked_[TableRow(index.row())] = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TLinkListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checkBoxes_ && index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void TLinkListModel::sort(int column, Qt::SortOrder order)
{
    ChangeShownRows(QAbstractItemModel::VerticalSortHint, [&] {
        const auto at = static_cast<size_t>(column);
        // A column beyond columns_ sorts as text.
        const bool numeric = at < columns_.size() && columns_[at].numeric;
        order_ = numeric ? NumberOrder(table_, order_, at, order) : TextOrder(table_, order_, at, order);
        // With a filter set, the rows already shown are kept in the new order without searching
        // again.
        if (needle_.empty()) {
            shown_ = order_;
            return;
        }
        std::vector<bool> isShown(table_.RowCount(), false);
        for (int row : shown_)
            isShown[static_cast<size_t>(row)] = true;
        RowOrder shown;
        shown.reserve(shown_.size());
        for (int row : order_)
            if (isShown[static_cast<size_t>(row)])
                shown.push_back(row);
        shown_ = std::move(shown);
    });
}

void TLinkListModel::SetRows(CellTable rows)
{
    // Every fill starts in ascending caption order, whatever column was sorted before.
    RowOrder order = TextOrder(rows, 0, Qt::AscendingOrder);
    beginResetModel();
    table_ = std::move(rows);
    order_ = std::move(order);
    checked_.assign(order_.size(), false);
    // The folded captions belong to the old table and are built again on the next filter.
    foldedCaptions_.reset();
    // Applies the current filter to the new rows.
    ShowMatching(order_);
    endResetModel();
}

void TLinkListModel::SetFilter(std::string needle)
{
    // Same filter, so there is no layout change and the selection is untouched.
    if (needle == needle_)
        return;
    ChangeShownRows(QAbstractItemModel::NoLayoutChangeHint, [&] {
        // Typing on only narrows: the rows a longer text can match are among those shown.
        const bool narrowing = !needle_.empty() && needle.find(needle_) != std::string::npos;
        needle_ = std::move(needle);
        ShowMatching(narrowing ? shown_ : order_);
    });
}

std::string_view TLinkListModel::Cell(int row, int column) const
{
    // TableRow uses at(), so a position past shown_ throws std::out_of_range.
    return table_.Cell(TableRow(row), static_cast<size_t>(column));
}

int TLinkListModel::CellCount(int row) const
{
    return static_cast<int>(table_.CellCount(TableRow(row)));
}

bool TLinkListModel::IsChecked(int row) const
{
    return checked_[TableRow(row)];
}

void TLinkListModel::SetChecked(int row, bool checked)
{
    setData(index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TLinkListModel::SetAllChecked(bool checked)
{
    // Only the shown rows change, so one dataChanged over positions 0 to n-1 of column 0 covers
    // all of them.
    for (int row : shown_)
        checked_[static_cast<size_t>(row)] = checked;
    if (!shown_.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(shown_.size()) - 1, 0), {Qt::CheckStateRole});
}

bool TLinkListModel::IsLinkCell(const QModelIndex& index) const
{
    return index.isValid() && index.column() < static_cast<int>(columns_.size())
        && IsLinkText(Cell(index.row(), index.column()));
}

bool TLinkListModel::IsLinkText(std::string_view text)
{
    return IsWebOrMailAddress(text);
}

void TLinkListModel::ShowMatching(const RowOrder& candidates)
{
    if (needle_.empty()) {
        shown_ = candidates;
        return;
    }
    if (!foldedCaptions_) {
        // Folded once, on the first filter after a fill: every keystroke then only searches.
        foldedCaptions_ = std::make_unique<FoldedTexts>();
        for (size_t row = 0; row < table_.RowCount(); ++row)
            foldedCaptions_->AddShownBytes(table_.Cell(row, 0));
    }
    RowOrder shown;
    // Fewer candidates than a sixteenth of the table are checked one by one. For example, 50 of
    // 1000 rows gives 800 < 1000, so each is checked; 100 of 1000 gives 1600, so Holding makes one
    // pass.
    if (candidates.size() * 16 < table_.RowCount()) {
        // A few rows left: looking at each costs less than a pass over all of them.
        for (int row : candidates)
            if (foldedCaptions_->Holds(static_cast<size_t>(row), needle_))
                shown.push_back(row);
    } else {
        // One flag per table row, read for each candidate in order.
        const std::vector<bool> holding = foldedCaptions_->Holding(needle_);
        for (int row : candidates)
            if (holding[static_cast<size_t>(row)])
                shown.push_back(row);
    }
    shown_ = std::move(shown);
}
