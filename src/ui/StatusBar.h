#pragma once

// The main window's status bar: the text panel `MainStatusPanel` and, at its right, the
// progress gauge `MainGauge` with its percentage. Whatever runs long says here what it does
// and how far it got.

#include <QFrame>

class QLabel;
class QProgressBar;

class TStatusBar : public QFrame {
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    QLabel* MainStatusPanel;
    QProgressBar* MainGauge;

    void SetText(const QString& text);
    QString Text() const;
    // The gauge at the start of work of `steps` steps; SetProgress moves it on.
    void StartProgress(int steps);
    void SetProgress(int done);
};
