#pragma once

// Draws a row's last 30 days as a small bar line in its cell: one thin bar a day, the
// busiest day of the row filling the cell's height, a day without hits a hairline.

#include <QStyledItemDelegate>

namespace allsites {

class TBarLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace allsites
