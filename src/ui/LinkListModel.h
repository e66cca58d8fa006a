#pragma once

// The rows of a link-cell list: byte texts in a CellTable, the first cells shown in columns and
// further cells riding along hidden (a record code, say), a check box per row where asked, the
// rows in ascending text order of their caption until a column is sorted, and a filter on the
// caption. The rows stay where the table put them: sorting and filtering only change which
// rows are shown, and in which order; checks belong to the rows, not to their places.
// A cell whose text is a web or mail address is shown as a link.

#include "text/CellTable.h"
#include "ui/TextOrder.h"

#include <QAbstractTableModel>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class FoldedTexts;

// A column shown: its title, its width on screen, and whether a click on its header sorts it
// by the numbers it holds rather than by text.
struct LinkListColumn {
    QString title;
    int width;
    bool numeric = false;
};

class TLinkListModel final : public QAbstractTableModel {
public:
    TLinkListModel(std::vector<LinkListColumn> columns, bool checkBoxes, QObject* parent = nullptr);
    ~TLinkListModel() override;

    const std::vector<LinkListColumn>& Columns() const { return columns_; }

    // Replaces every row (caption first, then the sub-items); rows come out in ascending
    // caption order, unchecked, and filtered as before.
    void SetRows(CellTable rows);
    // Shows only the rows whose caption holds `needle`, folded as FoldTyped folds what the user
    // typed; empty shows every row. Rows shown before stay selected and current.
    void SetFilter(std::string needle);
    // Every row, shown or hidden by the filter.
    int TotalRowCount() const { return static_cast<int>(order_.size()); }

    // Rows are numbered in the order the list shows them, top to bottom. A cell's text stays
    // valid until the rows are replaced; a cell the row was not given is empty. A row the list
    // does not show throws std::out_of_range.
    std::string_view Cell(int row, int column) const;
    // A cell by the name its list gives its column.
    template <class Column>
    requires std::is_enum_v<Column> std::string_view Cell(int row, Column column)
    const { return Cell(row, static_cast<int>(column)); }
    int CellCount(int row) const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    // Sets the check box of every row shown; hidden rows keep theirs.
    void SetAllChecked(bool checked);

    // Whether the cell is drawn as a link and opens on a click.
    bool IsLinkCell(const QModelIndex& index) const;
    // Visitors choose what lands in these cells (a referring domain, a keyword): only web and
    // mail addresses may open, never a file, a share or another program's scheme.
    static bool IsLinkText(std::string_view text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Every row is sorted, hidden ones too, so that clearing the filter shows this order.
    void sort(int column, Qt::SortOrder order) override;

private:
    // The table row shown at a position; throws for a position the list does not have.
    size_t TableRow(int row) const { return static_cast<size_t>(shown_.at(static_cast<size_t>(row))); }
    // Runs `change`, which rearranges the rows shown, and moves the selection and the current
    // row along with their rows; one that is no longer shown drops out.
    template <class Change> void ChangeShownRows(QAbstractItemModel::LayoutChangeHint hint, const Change& change);
    // Shows those of `candidates` (table rows, in the order to show them) whose caption holds
    // the filter text.
    void ShowMatching(const RowOrder& candidates);

    std::vector<LinkListColumn> columns_;
    bool checkBoxes_;
    CellTable table_;
    RowOrder order_; // every table row, in the order the list sorts them
    RowOrder shown_; // the table row at each position of the list, top to bottom: order_ filtered
    std::vector<bool> checked_; // by table row, so that sorting leaves the checks alone
    std::string needle_; // the filter, folded
    std::unique_ptr<FoldedTexts> foldedCaptions_; // by table row
};
