#pragma once

// The main window's own page control and main page, found by the names they carry.

#include "shell/FMain.h"

#include <QStackedWidget>

inline QStackedWidget& Pages(TfrmMain& window)
{
    return *window.findChild<QStackedWidget*>(QStringLiteral("pgcPrinc"));
}

inline QWidget* MainPage(TfrmMain& window)
{
    return window.findChild<QWidget*>(QStringLiteral("stsMain"));
}
