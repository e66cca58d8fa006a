/*
 * Keeps the full text apart from the text shown, and elides it again whenever the text or the
 * label's width changes.
 */
#include "ui/ElidedLabel.h"

#include <QFontMetrics>

#include <algorithm>

TElidedLabel::TElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void TElidedLabel::SetFullText(const QString& text)
{
    fullText_ = text;
    setToolTip(text);
    ShowFitting();
}

void TElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    ShowFitting();
}

void TElidedLabel::ShowFitting()
{
    // The room is the contents width less the margin and indent on both sides; with no room yet,
    // the whole text is set.
    const int room = contentsRect().width() - 2 * margin() - 2 * std::max(indent(), 0);
    const QString shown = room > 0 ? fontMetrics().elidedText(fullText_, Qt::ElideMiddle, room) : fullText_;
    if (shown != text())
        setText(shown);
}
