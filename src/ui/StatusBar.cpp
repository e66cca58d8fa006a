#include "ui/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TStatusBar::TStatusBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    setMinimumHeight(17);
    MainStatusPanel = new QLabel(this);
    MainStatusPanel->setObjectName(QStringLiteral("MainStatusPanel"));
    // A long status text wraps instead of widening the window; the bar grows a line for it.
    MainStatusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    MainStatusPanel->setWordWrap(true);
    MainStatusPanel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("Ends the request that runs (Esc)"));
    btnCancel->setFocusPolicy(Qt::NoFocus);
    btnCancel->setFixedHeight(17);
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (OnCancel)
            OnCancel();
    });
    MainGauge = new QProgressBar(this);
    MainGauge->setObjectName(QStringLiteral("MainGauge"));
    MainGauge->setFixedWidth(130);
    MainGauge->setRange(0, 100);
    MainGauge->setValue(0);
    MainGauge->setTextVisible(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 2, 0);
    layout->addWidget(MainStatusPanel, 1);
    layout->addWidget(btnCancel, 0, Qt::AlignVCenter);
    layout->addWidget(MainGauge, 0, Qt::AlignVCenter);
}

void TStatusBar::SetText(const QString& text)
{
    // Plain text, whatever the server put into an address.
    MainStatusPanel->setTextFormat(Qt::PlainText);
    MainStatusPanel->setText(text);
    MainStatusPanel->setToolTip(text);
}

QString TStatusBar::Text() const
{
    return MainStatusPanel->text();
}

void TStatusBar::StartProgress(int steps)
{
    // A bar whose maximum is 0 would show the endless busy animation: keep it still instead.
    MainGauge->setRange(0, steps > 0 ? steps : 1);
    MainGauge->setValue(0);
}

void TStatusBar::SetProgress(int done)
{
    MainGauge->setValue(done);
}

void TStatusBar::SetCancellable(bool cancellable)
{
    btnCancel->setVisible(cancellable);
}
