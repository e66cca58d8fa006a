#pragma once

// The link panel along the bottom of the main page: two link labels, the first at the left and
// the second right-aligned at the right. Each keeps its address apart from its caption, as the
// original bytes, and a click hands that address to the system shell. Until the branding says
// otherwise both read "Google" and lead to that search engine.

#include <QFrame>

#include <string>

class QLabel;

namespace platform {
class Launcher;
}

// No Q_OBJECT: to the skin it stays the QFrame#panLinks it has always been.
class TLinkPanel : public QFrame {
public:
    TLinkPanel(platform::Launcher& launcher, QWidget* parent = nullptr);

    QLabel* lblLink1URL;
    QLabel* lblLink2URL;

    static void SetLink(QLabel& label, const std::string& caption, const std::string& address);
    static std::string LinkAddress(const QLabel& label);

private:
    platform::Launcher& launcher_;
};
