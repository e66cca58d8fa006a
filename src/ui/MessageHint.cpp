/*
 * Shows a balloon in the tool-tip colours whose pointer tip sits on a given screen point. The
 * balloon goes away at the next key press or mouse press anywhere in the application, or when the
 * application leaves the active state. ShowMessage hides any current balloon, lays the text out in
 * a Balloon created on first use, moves the window so its tip lands on the point, shows it and
 * installs an application-wide event filter. HideMessage removes the filter and hides the window,
 * which is kept for reuse. The filter never consumes an event; a press on the balloon itself
 * queues OnClick.
 */
#include "ui/MessageHint.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

constexpr int kPadding = 8;
constexpr int kPointerHeight = 14;
constexpr int kPointerWidth = 14;
constexpr int kPointerInset = 18; // from the body's right edge to the pointer's tip
constexpr int kCornerRadius = 6;
constexpr int kMaxLineWidth = 420;
// Example: 15 lines keep the first 12, and the 12th gets " …" added before being elided to
// kMaxLineWidth; exactly 12 lines show no ellipsis.
constexpr int kMaxLines = 12;
// Cutting a line to this many characters before elidedText measures it bounds the cost of a huge
// line.
constexpr int kMaxLineCharacters = 400; // a longer line is cut before it is measured

QFont HintFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    // The style hint lets font matching fall back to a sans-serif face when this family is not
    // installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

class TMessageHint::Balloon : public QWidget {
public:
    // A window without a parent, in the tool-tip window type, that takes no focus, so showing it
    // leaves the active window active.
    Balloon()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
          font_(HintFont())
    {
        setObjectName(QStringLiteral("LMDMessageHint"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

    // Lays the text out and returns where the pointer's tip lies inside the window.
    QPoint SetText(const QString& text)
    {
        const QFontMetrics metrics(font_);
        lines_.clear();
        // CR LF is the first alternative, so it counts as one break rather than two.
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        for (const QString& line : lines) {
            if (lines_.size() == kMaxLines) {
                lines_.back()
                    = metrics.elidedText(lines_.back() + QStringLiteral(" \u2026"), Qt::ElideRight, kMaxLineWidth);
                break;
            }
            lines_.push_back(metrics.elidedText(line.left(kMaxLineCharacters), Qt::ElideRight, kMaxLineWidth));
        }
        int textWidth = 0;
        for (const QString& line : lines_)
            textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
        // Example: the least width is 18 + 14 + 6 = 38 pixels, which keeps the pointer's 14-pixel
        // base clear of the rounded top-left corner.
        const int bodyWidth = std::max(textWidth + 2 * kPadding, kPointerInset + kPointerWidth + kCornerRadius);
        const int bodyHeight = static_cast<int>(lines_.size()) * metrics.lineSpacing() + 2 * kPadding;
        body_ = QRect(0, kPointerHeight, bodyWidth, bodyHeight);
        shape_ = Shape();
        const QRect bounds = shape_.boundingRect().toAlignedRect();
        // The shadow's offset copy needs kShadowDepth more pixels on each axis, plus one for the
        // path's right and bottom edges.
        resize(bounds.width() + kShadowDepth + 1, bounds.height() + kShadowDepth + 1);

        // Without a compositor, the mask is what makes the window take the balloon's shape.
        QBitmap mask(size());
        mask.fill(Qt::color0);
        QPainter painter(&mask);
        painter.setPen(Qt::color1);
        painter.setBrush(Qt::color1);
        painter.drawPath(shape_);
        // The mask also covers the shadow's offset copy, so the shadow is not clipped away.
        painter.drawPath(shape_.translated(kShadowDepth, kShadowDepth));
        painter.end();
        setMask(mask);
        update();
        return Tip();
    }

    // The tip is on the window's top row, kPointerInset pixels left of the body's right edge;
    // ShowMessage subtracts it from the screen point to place the window.
    QPoint Tip() const { return QPoint(body_.right() - kPointerInset, 0); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette colours = QToolTip::palette();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.color(QPalette::Shadow));
        painter.drawPath(shape_.translated(kShadowDepth, kShadowDepth));
        painter.setPen(colours.color(QPalette::ToolTipText));
        painter.setBrush(colours.color(QPalette::ToolTipBase));
        painter.drawPath(shape_);
        painter.setFont(font_);
        const QFontMetrics metrics(font_);
        int baseline = body_.top() + kPadding + metrics.ascent();
        for (const QString& line : lines_) {
            painter.drawText(body_.left() + kPadding, baseline, line);
            baseline += metrics.lineSpacing();
        }
    }

private:
    // The rounded body with the pointer rising from its top edge to the tip.
    QPainterPath Shape() const
    {
        QPainterPath body;
        body.addRoundedRect(QRectF(body_).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
        const QPointF tip = Tip();
        QPainterPath pointer;
        pointer.moveTo(tip.x() + 0.5, tip.y() + 0.5);
        // The pointer's base lies one pixel inside the body's top edge, so the union leaves no gap
        // between them.
        pointer.lineTo(tip.x() - kPointerWidth + 0.5, body_.top() + 1.5);
        pointer.lineTo(tip.x() + 0.5, body_.top() + 1.5);
        pointer.closeSubpath();
        return body.united(pointer);
    }

    QFont font_;
    std::vector<QString> lines_;
    QRect body_;
    QPainterPath shape_;
};

TMessageHint::TMessageHint(QObject* parent)
    : QObject(parent)
{
    // Any state other than active, such as inactive or suspended, hides the balloon.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            HideMessage();
    });
}

TMessageHint::~TMessageHint()
{
    HideMessage();
}

void TMessageHint::ShowMessage(const QString& text, const QPoint& screenPoint)
{
    // Hiding first also removes any installed filter, so the filter is never installed twice.
    HideMessage();
    if (!balloon_)
        balloon_ = std::make_unique<Balloon>();
    text_ = text;
    tip_ = screenPoint;
    const QPoint tipInWindow = balloon_->SetText(text);
    balloon_->move(screenPoint - tipInWindow);
    balloon_->show();
    qApp->installEventFilter(this);
    filtering_ = true;
}

void TMessageHint::HideMessage()
{
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    if (balloon_)
        balloon_->hide();
}

bool TMessageHint::IsShowing() const
{
    return balloon_ && balloon_->isVisible();
}

QWidget* TMessageHint::Window() const
{
    return balloon_.get();
}

bool TMessageHint::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress: {
        // The press goes on to where it was aimed; it only takes the balloon away, unless it
        // was aimed at the balloon, whose click then runs once this event is over.
        // The press reaches the balloon's native window before the widget, so where it lands
        // tells, not which object sees it first.
        const bool onBalloon = event->type() == QEvent::MouseButtonPress && IsShowing()
            && balloon_->frameGeometry().contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        HideMessage();
        if (onBalloon && OnClick)
            QMetaObject::invokeMethod(this, [this] { if (OnClick) OnClick(); }, Qt::QueuedConnection);
        break;
    }
    default: break;
    }
    // The base filter returns false, so the press still reaches the widget it was aimed at.
    return QObject::eventFilter(watched, event);
}
