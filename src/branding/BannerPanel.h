#pragma once

// The banner panel under the toolbar: the picked banner picture, still in `imgBanner` or
// animated in `gifBanner`, centred in `panBanner`; a click on either view goes to the window.

#include <QFrame>

#include <functional>
#include <string>

class QLabel;

// No Q_OBJECT: to the skin it stays the QFrame#panBanner it has always been.
class TBannerPanel : public QFrame {
public:
    explicit TBannerPanel(QWidget* parent = nullptr);

    QLabel* imgBanner;
    QLabel* gifBanner;

    // Shows the picture held in the banner file: animated in gifBanner when the display path
    // says GIF, else in imgBanner as the still format its extension names. The view takes the
    // picture's size and the panel its height plus 10. False, with nothing changed, when the
    // file is missing or its bytes do not decode that way.
    bool ShowPicture(const std::string& bannerPath, const std::string& displayPath);
    // A hand over the views, for a banner that leads somewhere.
    void SetClickable(bool clickable);
    // Both views in the middle of a panel `panelWidth` wide, whether they are shown or not.
    void CenterViews(int panelWidth);

    // Called after a left click on either view.
    std::function<void()> OnImageClick;
    std::function<void()> OnGifClick;
};
