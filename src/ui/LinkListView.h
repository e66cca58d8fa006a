#pragma once

// A report-style list of byte texts over its own TLinkListModel (see there for the rows, the
// order and the filter): a header click sorts by that column and a second click reverses; a
// link cell opens on a click; while busy, the selection stays where it is. The first column
// takes the width the others leave free, never less than its own.

#include "ui/LinkListModel.h"

#include <QTreeView>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TLinkListView : public QTreeView {
    Q_OBJECT
public:
    using Column = LinkListColumn;
    TLinkListView(std::vector<Column> columns, bool checkBoxes, QAbstractItemView::SelectionMode selection,
        QWidget* parent = nullptr);
    ~TLinkListView() override;

    // The rows, their checks and their filter.
    TLinkListModel& Model() { return *model_; }
    const TLinkListModel& Model() const { return *model_; }

    // Replaces every row; the header shows no sort any more.
    void SetRows(CellTable rows);
    void Clear();
    // The rows shown.
    int RowCount() const { return model_->rowCount(); }
    // Rows are numbered in the order the list shows them, top to bottom (TLinkListModel::Cell).
    std::string_view Cell(int row, int column) const { return model_->Cell(row, column); }
    template <class Column>
    requires std::is_enum_v<Column> std::string_view Cell(int row, Column column)
    const { return model_->Cell(row, column); }
    int CellCount(int row) const { return model_->CellCount(row); }
    bool IsChecked(int row) const { return model_->IsChecked(row); }
    // Sets the check box of every row shown; hidden rows keep theirs.
    void SetAllChecked(bool checked) { model_->SetAllChecked(checked); }
    void SetChecked(int row, bool checked) { model_->SetChecked(row, checked); }
    std::optional<int> SelectedRow() const;
    // Every selected row, top to bottom.
    std::vector<int> SelectedRows() const;
    void SelectRow(int index);
    // Sorts as a click on that column's header does.
    void ClickHeader(int column);
    // The sort the header shows, when a column was sorted since the rows were set; and sorting
    // by a column in a given direction, as clicks on its header would.
    struct Sort {
        int column;
        Qt::SortOrder order;
    };
    std::optional<Sort> CurrentSort() const;
    void SortBy(Sort sort);

    // Shows only the rows whose caption contains `text`, both compared as the list shows them
    // and without regard to case; an empty text shows every row. Rows set later are filtered
    // the same way. Rows shown before stay selected, checked and current.
    void SetFilter(const QString& text);
    const QString& Filter() const { return filter_; }
    // Every row, shown or hidden by the filter.
    int TotalRowCount() const { return model_->TotalRowCount(); }

    // Whether a right click selects the row under it, as a left click does (the default).
    void SetRightClickSelects(bool selects) { rightClickSelects_ = selects; }

    // While busy, the selection stays where it is (keyboard focus is kept).
    void SetBusy(bool busy) { busy_ = busy; }
    bool IsBusy() const { return busy_; }

    // Receives the text of a clicked link cell.
    std::function<void(const std::string&)> OnOpenLink;

signals:
    // A row became selected (true) or lost its selection (false).
    void RowSelectionChanged(int row, bool selected);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The viewport's size: the first column follows it.
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gives the first column the width the other columns leave free in the viewport, but not
    // less than its own width (as built, or as the user last dragged it).
    void FitFirstColumn();
    void OnSectionResized(int column, int oldSize, int newSize);
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    bool IsOnCheckBox(const QModelIndex& index, const QPoint& position);

    TLinkListModel* model_;
    bool checkBoxes_;
    bool busy_ = false;
    bool rightClickSelects_ = true;
    QString filter_;
    int lastClickedColumn_ = -1;
    Qt::SortOrder lastOrder_ = Qt::AscendingOrder;
    int firstColumnWidth_ = 0;
    bool fitting_ = false;
};
