#include "ui/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

TStatusBar::TStatusBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    setFixedHeight(17);
    MainStatusPanel = new QLabel(this);
    MainStatusPanel->setObjectName(QStringLiteral("MainStatusPanel"));
    // A long status text is cut at the window's edge instead of widening the window.
    MainStatusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    MainGauge = new QProgressBar(this);
    MainGauge->setObjectName(QStringLiteral("MainGauge"));
    MainGauge->setFixedWidth(130);
    MainGauge->setRange(0, 100);
    MainGauge->setValue(0);
    MainGauge->setTextVisible(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 2, 0);
    layout->addWidget(MainStatusPanel, 1);
    layout->addWidget(MainGauge);
}

void TStatusBar::SetText(const QString& text)
{
    MainStatusPanel->setText(text);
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
