/*
 * Builds the main page's toolbar as a frame of its own: text buttons at the left, a stretch, then
 * picture buttons whose round badges are drawn here in code. The window reads the public button
 * pointers to wire each one to its handler. SetCommandsEnabled switches only the buttons that
 * start a request or a run. AddBeforePictureButtons slips the window's own controls in ahead of
 * the picture buttons and relies on the row layout the constructor sets up.
 */
#include "shell/MainToolbar.h"

#include "ui/NamedControls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// A round badge with one sign on it, drawn here so the toolbar looks the same everywhere.
QIcon BadgeIcon(const QString& sign, const QColor& colour)
{
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(3, 3, 42, 42));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(3, 3, 42, 42), Qt::AlignCenter, sign);
    return QIcon(picture);
}

QToolButton* PictureButton(const char* name, const char* hint, const QIcon& picture, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(hint));
    button->setIcon(picture);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(41, 34);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TMainToolbar::TMainToolbar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("toolbar"));
    // The height is fixed at 43 pixels, whatever size the buttons ask for.
    setFixedHeight(43);
    btnSimple = TextButton("btnSimple", "Settings", this);
    btnPrepareWebPages = TextButton("btnPrepareWebPages", "Prepare Web Pages", this);
    btnMakeMoney = TextButton("btnMakeMoney", "Make Money", this);
    btnAbout = TextButton("btnAbout", "About", this);
    btnAllSites = TextButton("btnAllSites", "All Sites", this);
    btnNews = PictureButton("btnNews", "Check News", BadgeIcon(QStringLiteral("!"), QColor(0xd9, 0x7b, 0x29)), this);
    bsSkinSpeedButton1 = PictureButton(
        "bsSkinSpeedButton1", "Check Updates", BadgeIcon(QString(QChar(0x2193)), QColor(0x4a, 0x9a, 0x5c)), this);
    bsSkinSpeedButton2
        = PictureButton("bsSkinSpeedButton2", "Help", BadgeIcon(QStringLiteral("?"), QColor(0x3d, 0x6e, 0x9f)), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    // The list order is the order on screen, so btnAllSites sits between btnPrepareWebPages and
    // btnMakeMoney; the stretch then pushes the picture buttons to the right edge.
    for (QPushButton* button : {btnSimple, btnPrepareWebPages, btnAllSites, btnMakeMoney, btnAbout})
        layout->addWidget(button);
    layout->addStretch();
    for (QToolButton* button : {btnNews, bsSkinSpeedButton1, bsSkinSpeedButton2})
        layout->addWidget(button);
}

void TMainToolbar::SetCommandsEnabled(bool enabled)
{
    // Only these four change; btnMakeMoney, btnAbout, btnAllSites and bsSkinSpeedButton2 keep
    // whatever state they had.
    for (QWidget* command : std::initializer_list<QWidget*>{btnSimple, btnPrepareWebPages, btnNews, bsSkinSpeedButton1})
        command->setEnabled(enabled);
}

void TMainToolbar::AddBeforePictureButtons(QWidget* control)
{
    // The static_cast relies on the row the constructor set as this frame's layout.
    auto* row = static_cast<QHBoxLayout*>(layout());
    // The index of btnNews is looked up again after each insert. With five text buttons and the
    // stretch, btnNews starts at index 6: the control takes 6 and moves btnNews to 7, and the
    // 8-pixel gap goes in at 7, between the two. A second control then lands after the first gap,
    // just before btnNews.
    row->insertWidget(row->indexOf(btnNews), control);
    row->insertSpacing(row->indexOf(btnNews), 8);
}
