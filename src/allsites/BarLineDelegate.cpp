/*
 * Paints a cell's list of daily counts as a row of bars. The cell's usual background and selection
 * are drawn first, without its text. Then one bar is drawn for each entry of the model's DaysRole
 * list, scaled so that the largest entry fills the cell height inside a 3-pixel margin.
 */
#include "allsites/BarLineDelegate.h"

#include "allsites/AllSitesModel.h"

#include <QPainter>

#include <algorithm>

namespace allsites {

void TBarLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The background and the selection as any cell, without text.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);

    const QList<qint64> days = index.data(TAllSitesModel::DaysRole).value<QList<qint64>>();
    if (days.isEmpty())
        return;
    // The top is at least 1, so a row with no hits divides by 1 and draws every day as a 1-pixel
    // hairline.
    const qint64 top = std::max<qint64>(1, *std::max_element(days.begin(), days.end()));
    const QRectF area = QRectF(option.rect).adjusted(3, 3, -3, -3);
    const double step = area.width() / static_cast<double>(days.size());
    // On a selected row the bars take the highlighted text colour, so they stay visible on the
    // highlight.
    const QColor colour = (option.state & QStyle::State_Selected) ? option.palette.highlightedText().color()
                                                                  : option.palette.highlight().color();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (qsizetype day = 0; day < days.size(); ++day) {
        // With a top of 200 and an area 40 pixels high, a day of 50 gets 10 pixels and a day of 0
        // gets the 1-pixel minimum.
        const double height = std::max(1.0, area.height() * static_cast<double>(days[day]) / static_cast<double>(top));
        // Each bar is one pixel narrower than its step, leaving a gap between days, but never
        // narrower than 1 pixel in a tight cell.
        const QRectF bar(area.left() + step * static_cast<double>(day), area.bottom() - height,
            std::max(1.0, step - 1.0), height);
        painter->fillRect(bar, colour);
    }
    painter->restore();
}

QSize TBarLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize text = QStyledItemDelegate::sizeHint(option, index);
    // 4 pixels for each of 30 days plus 3 pixels of margin on each side; the height stays the
    // text's.
    return {std::max(text.width(), 4 * 30 + 6), text.height()};
}

} // namespace allsites
