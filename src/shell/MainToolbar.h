#pragma once

// The main page's toolbar: four text buttons at the left, three picture buttons with tool-tips
// at the right. The window routes each button to its handler.

#include <QFrame>

class QPushButton;
class QToolButton;

class TMainToolbar : public QFrame {
public:
    explicit TMainToolbar(QWidget* parent = nullptr);

    QPushButton* btnSimple;
    QPushButton* btnPrepareWebPages;
    QPushButton* btnMakeMoney;
    QPushButton* btnAbout;
    QPushButton* btnAllSites; // opens a window, starts no request of the main window's
    QToolButton* btnNews;
    QToolButton* bsSkinSpeedButton1;
    QToolButton* bsSkinSpeedButton2;

    // Holds back the buttons that start a request or a run, or gives them back; the others
    // only open a window, a page or the browser.
    void SetCommandsEnabled(bool enabled);
    // Puts a control of the window's own at the right, before the picture buttons.
    void AddBeforePictureButtons(QWidget* control);
};
