/*
 * Shows a read-only list over its own TLinkListModel in which whole rows are selected, and passes
 * header clicks, resizes, selection changes and link clicks through to it. Header clicks go
 * through ClickHeader to SortBy, which records the column and direction that CurrentSort reports
 * and SetRows forgets. Column 0 is refitted after every viewport or section resize. The busy_ flag
 * blocks mouse presses, key presses and selection commands together.
 */
#include "ui/LinkListView.h"

#include "ui/FoldedText.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

TLinkListView::TLinkListView(
    std::vector<Column> columns, bool checkBoxes, QAbstractItemView::SelectionMode selection, QWidget* parent)
    : QTreeView(parent),
      model_(new TLinkListModel(columns, checkBoxes, this)),
      checkBoxes_(checkBoxes)
{
    // setModel must come first, because the selectionModel() connected at the end of the
    // constructor is the one it creates.
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(selection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    for (size_t i = 0; i < columns.size(); ++i)
        header()->resizeSection(static_cast<int>(i), columns[i].width);
    // Each Column's width sizes its header section, and the first one also becomes the least width
    // FitFirstColumn keeps for column 0.
    firstColumnWidth_ = columns.empty() ? 0 : columns.front().width;
    connect(header(), &QHeaderView::sectionClicked, this, &TLinkListView::ClickHeader);
    connect(header(), &QHeaderView::sectionResized, this, &TLinkListView::OnSectionResized);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TLinkListView::OnSelectionChanged);
}

TLinkListView::~TLinkListView() = default;

void TLinkListView::SetRows(CellTable rows)
{
    // Forgetting the clicked column makes the next header click sort ascending, and CurrentSort
    // reports no sort.
    lastClickedColumn_ = -1;
    header()->setSortIndicatorShown(false);
    model_->SetRows(std::move(rows));
}

void TLinkListView::Clear()
{
    SetRows(CellTable());
}

void TLinkListView::SetFilter(const QString& text)
{
    filter_ = text;
    model_->SetFilter(FoldTyped(text));
}

std::optional<int> TLinkListView::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // With several rows selected this is the first in the selection model's list, which need not
    // be the topmost; SelectedRows sorts for that.
    return rows.first().row();
}

std::vector<int> TLinkListView::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TLinkListView::SelectRow(int index)
{
    const QModelIndex target = model_->index(index, 0);
    setCurrentIndex(target);
    selectionModel()->select(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TLinkListView::ClickHeader(int column)
{
    // Example: a first click on column 2 gives (2, ascending), a second gives descending and a
    // third gives ascending again; a click on column 3 in between starts over at ascending.
    SortBy({column,
        (column == lastClickedColumn_ && lastOrder_ == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                            : Qt::AscendingOrder});
}

std::optional<TLinkListView::Sort> TLinkListView::CurrentSort() const
{
    if (lastClickedColumn_ < 0)
        return std::nullopt;
    return Sort{lastClickedColumn_, lastOrder_};
}

void TLinkListView::SortBy(Sort sort)
{
    // A column out of range is ignored, leaving the previous sort and header indicator as they
    // were.
    if (sort.column < 0 || sort.column >= model_->columnCount())
        return;
    lastClickedColumn_ = sort.column;
    lastOrder_ = sort.order;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(sort.column, sort.order);
    model_->sort(sort.column, sort.order);
}

void TLinkListView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitFirstColumn();
}

void TLinkListView::OnSectionResized(int column, int, int newSize)
{
    // Resizes made by FitFirstColumn itself arrive here with fitting_ set and must not become the
    // user's width.
    if (fitting_)
        return;
    // The user's own width of the first column is the least it keeps; a change of any other
    // column gives or takes the free width.
    if (column == 0)
        firstColumnWidth_ = newSize;
    FitFirstColumn();
}

void TLinkListView::FitFirstColumn()
{
    QHeaderView& columns = *header();
    if (columns.count() == 0 || fitting_)
        return;
    int others = 0;
    for (int column = 1; column < columns.count(); ++column)
        if (!columns.isSectionHidden(column))
            others += columns.sectionSize(column);
    // Example: a 600-pixel viewport with visible columns of 150 and 100 gives column 0 350 pixels;
    // if its least width is 400, it keeps 400 and the columns overrun the viewport.
    const int width = std::max(firstColumnWidth_, viewport()->width() - others);
    if (columns.sectionSize(0) == width)
        return;
    // resizeSection emits sectionResized synchronously, so fitting_ keeps OnSectionResized from
    // taking this width as the user's own.
    fitting_ = true;
    columns.resizeSection(0, width);
    fitting_ = false;
}

QItemSelectionModel::SelectionFlags TLinkListView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    if (busy_)
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

bool TLinkListView::IsOnCheckBox(const QModelIndex& index, const QPoint& position)
{
    if (!checkBoxes_ || index.column() != 0)
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    // Only the right edge is tested, with two pixels of slack, so any point in column 0 left of
    // the indicator counts as on the box.
    return position.x() <= box.right() + 2;
}

void TLinkListView::mousePressEvent(QMouseEvent* event)
{
    // While busy, neither the selection nor the current row may move.
    if (busy_)
        return event->ignore();
    if (event->button() == Qt::RightButton && !rightClickSelects_)
        return event->accept();
    QTreeView::mousePressEvent(event);
}

void TLinkListView::keyPressEvent(QKeyEvent* event)
{
    if (busy_)
        return event->ignore();
    QTreeView::keyPressEvent(event);
}

void TLinkListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (busy_)
        return event->ignore();
    if (event->button() == Qt::RightButton && !rightClickSelects_)
        return event->accept();
    const QModelIndex index = indexAt(event->position().toPoint());
    QTreeView::mouseReleaseEvent(event);
    // Only a left release on a link cell opens the link; a release on column 0's check box is left
    // to the check box.
    if (event->button() != Qt::LeftButton || !model_->IsLinkCell(index)
        || IsOnCheckBox(index, event->position().toPoint()))
        return;
    if (OnOpenLink)
        OnOpenLink(std::string(model_->Cell(index.row(), index.column())));
}

void TLinkListView::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // A selection holds one index per column of each row, so testing for column 0 emits once per
    // row; deselections are reported before selections.
    for (const QModelIndex& index : deselected.indexes())
        if (index.column() == 0)
            emit RowSelectionChanged(index.row(), false);
    for (const QModelIndex& index : selected.indexes())
        if (index.column() == 0)
            emit RowSelectionChanged(index.row(), true);
}
