#pragma once

// The main window's status bar: the text panel `MainStatusPanel` and, at its right, the
// progress gauge `MainGauge` with its percentage. Whatever runs long says here what it does
// and how far it got; a request that runs can be cancelled here, and one that failed says why.

#include <QFrame>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TStatusBar : public QFrame {
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    QLabel* MainStatusPanel;
    // Shown only while something can be cancelled; a click calls OnCancel.
    QPushButton* btnCancel;
    QProgressBar* MainGauge;

    std::function<void()> OnCancel;

    // A long text wraps onto a second line rather than being cut at the window's edge.
    void SetText(const QString& text);
    QString Text() const;
    // The gauge at the start of work of `steps` steps; SetProgress moves it on.
    void StartProgress(int steps);
    void SetProgress(int done);
    // Shows or hides the Cancel control.
    void SetCancellable(bool cancellable);
};
