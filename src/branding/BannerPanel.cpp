/*
 * Builds the banner frame with two labels, one for a still picture and one for an animation, and
 * shows a banner file in whichever fits its display path. Each label has an event filter that
 * turns a left click into a call, run through RunGuarded, of OnImageClick or OnGifClick.
 * ShowPicture reads and decodes the file, swaps which label is shown, and sets the panel height to
 * fit. CenterViews then places both labels.
 */
#include "branding/BannerPanel.h"

#include "branding/BrandingFile.h"
#include "branding/BrandingPictures.h"
#include "branding/BrandingRotation.h"
#include "platform/ReadFile.h"
#include "ui/UnexpectedError.h"

#include <QBuffer>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>

namespace {

// Calls a function on a left-button release over the watched widget; as that widget's child, it
// lives as long as the widget does.
class ClickFilter final : public QObject {
public:
    ClickFilter(QWidget* widget, std::function<void()> onClick)
        : QObject(widget),
          onClick_(std::move(onClick))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* widget = static_cast<QWidget*>(watched);
            // A release outside the label, as after dragging off it, does not count as a click.
            if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint()))
                onClick_();
        }
        // Returns false, so the label still gets every event.
        return false;
    }

private:
    std::function<void()> onClick_;
};

} // namespace

TBannerPanel::TBannerPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("panBanner"));
    setFixedHeight(65);
    imgBanner = new QLabel(this);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    // A starting place and size, until a picture sets the label's size.
    imgBanner->setGeometry(8, 8, 468, 49);
    gifBanner = new QLabel(this);
    gifBanner->setObjectName(QStringLiteral("gifBanner"));
    // The handler is looked up at click time, so OnImageClick may be set after construction.
    new ClickFilter(imgBanner, [this] {
        RunGuarded([this] {
            if (OnImageClick)
                OnImageClick();
        });
    });
    new ClickFilter(gifBanner, [this] {
        RunGuarded([this] {
            if (OnGifClick)
                OnGifClick();
        });
    });
}

bool TBannerPanel::ShowPicture(const std::string& bannerPath, const std::string& displayPath)
{
    const std::optional<std::string> file = platform::ReadFileContents(bannerPath, kMaxBannerFileSize);
    if (!file)
        return false;
    // The same decision the reseller's tool makes before it packs a picture.
    const std::optional<QImage> picture = DecodeBannerPicture(*file, displayPath);
    if (!picture)
        return false;
    if (IsAnimatedBannerPath(displayPath)) {
        auto* movie = new QMovie(gifBanner);
        // The buffer is a child of the movie and the movie of gifBanner, so the bytes outlive
        // `file` and go with the view.
        auto* buffer = new QBuffer(movie);
        buffer->setData(file->data(), static_cast<qsizetype>(file->size()));
        buffer->open(QIODevice::ReadOnly);
        movie->setDevice(buffer);
        movie->setFormat("gif");
        imgBanner->hide();
        gifBanner->show();
        gifBanner->setMovie(movie);
        gifBanner->resize(picture->size());
        movie->start();
        // The panel is 10 pixels taller than the view, which leaves 5 pixels above and below once
        // the view is centred.
        setFixedHeight(gifBanner->height() + 10);
        return true;
    }
    gifBanner->hide();
    imgBanner->show();
    imgBanner->setPixmap(QPixmap::fromImage(*picture));
    imgBanner->resize(picture->size());
    setFixedHeight(imgBanner->height() + 10);
    return true;
}

void TBannerPanel::SetClickable(bool clickable)
{
    // Both views get the same cursor, whichever of them is shown.
    for (QLabel* view : {imgBanner, gifBanner}) {
        if (clickable)
            view->setCursor(Qt::PointingHandCursor);
        else
            view->unsetCursor();
    }
}

void TBannerPanel::CenterViews(int panelWidth)
{
    for (QLabel* view : {imgBanner, gifBanner})
        view->move(panelWidth / 2 - view->width() / 2, height() / 2 - view->height() / 2);
}
