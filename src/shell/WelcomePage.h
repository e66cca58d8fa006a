#pragma once

// The welcome page a branded start may open on: the reseller's HTML page above a bar with the
// one way on, "Thanks, just show me the main application", which Enter presses too. It exists
// only while there is a welcome page to show.

#include <QWidget>

#include <functional>
#include <string>

class QPushButton;
class QTextBrowser;

// No Q_OBJECT: to a style sheet it is the plain widget the page has always been.
class TWelcomePage : public QWidget {
public:
    // `window` is the main window, whose Enter keys press the button while this page is the
    // one shown; `openLink` receives the address of a link clicked on the page.
    TWelcomePage(QWidget& window, std::function<void(const std::string&)> openLink);

    QTextBrowser* prfWelcome;
    QPushButton* bsSkinButton1;

    // Shows the page's HTML (bytes, as the branding gave them) and puts the focus on it.
    void ShowWelcome(const std::string& html);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsShown() const;

    std::function<void(const std::string&)> openLink_;
};
