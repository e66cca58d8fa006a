// The main window's controls: built once, named as the handlers know them, and wired to them.

#include "shell/FMainBuild.h"
#include "shell/FMain.h"

#include "branding/BrandingView.h"
#include "history/HistoryPeriods.h"
#include "platform/Launcher.h"
#include "shell/UUtils.h"
#include "stats/StatisticsPanel.h"
#include "ui/MessageHint.h"
#include "ui/NamedControls.h"
#include "ui/Skin.h"
#include "ui/StatusBar.h"
#include "ui/Text.h"
#include "ui/UnexpectedError.h"
#include "ui/WindowPlacement.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Name of the dynamic property in which SetLink keeps a label's real address; LinkAddress reads
// the same name back, so the two stay paired through this one constant.
constexpr const char* kAddressProperty = "address";

// The caption and address put on both link labels when the main page is built.
constexpr const char* kDesignLinkCaption = "Google";
constexpr const char* kDesignLinkUrl = "https://www.google.com/";

// A round badge with one sign on it, drawn here so the toolbar looks the same everywhere.
QIcon BadgeIcon(const QString& sign, const QColor& colour)
{
    // Drawn on a 48-pixel square and shown at 24 pixels by PictureButton, so it is scaled down by
    // half. The circle, 42 across, sits 3 pixels in from every edge, and the sign is centred in
    // the same rectangle.
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(3, 3, 42, 42));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(3, 3, 42, 42), Qt::AlignCenter, sign);
    return QIcon(picture);
}

// The fixed 41 by 34 size leaves a margin around the 24-pixel icon, and auto-raise draws the
// button flat until the pointer is over it.
QToolButton* PictureButton(const char* name, const char* hint, const QIcon& picture, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(hint));
    button->setIcon(picture);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(41, 34);
    button->setAutoRaise(true);
    return button;
}

// Enter and the keypad's Enter on the welcome page press its button. The main window is no
// dialog, so the default button alone would never see Enter while the HTML view has the
// focus; the keys reach the window itself once the view has passed them on, or when nothing
// has the focus, as in a window not yet activated.
class WelcomeEnterFilter final : public QObject {
public:
    // Parented to the window, so the window deletes it. It sees only events sent to the window
    // itself, not those its child widgets handle.
    explicit WelcomeEnterFilter(TfrmMain* window)
        : QObject(window),
          window_(window)
    {
        window->installEventFilter(this);
    }

protected:
    // Every event passes except a Return or Enter key press while a welcome page exists and is the
    // page on show. stsWelcome stays null when no welcome page was built, and that test comes
    // before the page comparison.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || window_->stsWelcome == nullptr
            || window_->pgcPrinc->currentWidget() != window_->stsWelcome)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // click() emits clicked, so the key takes the same Guarded path to bsSkinButton1Click as a
        // mouse press; returning true keeps the key from going further.
        window_->bsSkinButton1->click();
        return true;
    }

private:
    // Not owned: the filter is a child of this window and so never outlives it.
    TfrmMain* window_;
};

} // namespace

void SetLink(QLabel* label, const std::string& caption, const std::string& address)
{
    // The anchor's href is only "#", so the address never appears in the label's HTML, and
    // linkActivated hands over nothing usable; handlers read the stored address with LinkAddress.
    // The caption is HTML-escaped, so a caption such as "R&D" shows as written instead of being
    // read as markup.
    label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(ToDisplay(caption).toHtmlEscaped()));
    label->setProperty(kAddressProperty, QByteArray::fromStdString(address));
}

std::string LinkAddress(const QLabel& label)
{
    // A label SetLink never saw has no such property; the empty variant converts to an empty byte
    // array, so the result is an empty string.
    return label.property(kAddressProperty).toByteArray().toStdString();
}

void TfrmMain::BuildWindow()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tallywick"));
    // The window is resized first, so the window handed to CenterOnScreen already has the size it
    // opens at.
    resize(832, 553);
    CenterOnScreen(*this);
    // The skin belongs to the main window, so a reseller's skin replaces it whole and every
    // window opened from here wears the one in force.
    setStyleSheet(BuiltInSkin());
    // Likewise the icon: the windows opened from here show the one in force.
    setWindowIcon(BuiltInIcon());

    // Only the main page goes into the stack here. The Enter filter compares the stack's current
    // page with stsWelcome, which stays null while no welcome page exists.
    pgcPrinc = new QStackedWidget(this);
    pgcPrinc->setObjectName(QStringLiteral("pgcPrinc"));
    // The welcome page and its HTML view come only with a welcome page to show (FormCreate).
    stsMain = BuildMainPage();
    pgcPrinc->addWidget(stsMain);

    // With no margins, the stack fills the whole window.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgcPrinc);

    // The timer is created stopped. Once started, its 100 ms interval runs Timer1Timer about ten
    // times a second, through Guarded like every handler wired here.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, Guarded(this, &TfrmMain::Timer1Timer));
    LMDMessageHint1 = new TMessageHint(this);
    LMDMessageHint1->setObjectName(QStringLiteral("LMDMessageHint1"));
    // Owned by the window through its QObject parent, so the pointer needs no keeping. It is made
    // after pgcPrinc because it reads pgcPrinc on every key press.
    new WelcomeEnterFilter(this);
}

QWidget* TfrmMain::BuildWelcomePage()
{
    // Built without a parent; the page is the caller's to place.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("stsWelcome"));
    prfWelcome = new QTextBrowser(page);
    prfWelcome->setObjectName(QStringLiteral("prfWelcome"));
    prfWelcome->setReadOnly(true);
    // With link opening off, a click never navigates inside the view. anchorClicked sends the
    // address to OpenContentLink instead, which starts the browser only for a web or mail address;
    // its false result for anything else is dropped, so such a click does nothing.
    prfWelcome->setOpenLinks(false);
    connect(prfWelcome, &QTextBrowser::anchorClicked, this, [this](const QUrl& address) {
        RunGuarded([&] { OpenContentLink(FromUser(address.toString()), *context_.launcher); });
    });

    auto* bottom = Bar("bottomBar", 39, page);
    bsSkinButton1 = TextButton("bsSkinButton1", "Thanks, just show me the main application", bottom);
    bsSkinButton1->setDefault(true);
    bsSkinButton1->setAutoDefault(true);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 4, 6, 4);
    // The stretches on both sides keep the button centred on the bar.
    bottomLayout->addStretch();
    bottomLayout->addWidget(bsSkinButton1);
    bottomLayout->addStretch();
    // WelcomeEnterFilter reaches this same connection through click(), so Enter and a mouse press
    // run the one handler.
    connect(bsSkinButton1, &QPushButton::clicked, this, Guarded(this, &TfrmMain::bsSkinButton1Click));

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The view comes first with no spacing and takes whatever height the bottom bar leaves.
    layout->addWidget(prfWelcome);
    layout->addWidget(bottom);
    return page;
}

QWidget* TfrmMain::BuildMainPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("stsMain"));

    auto* toolbar = Bar("toolbar", 43, page);
    btnSimple = TextButton("btnSimple", "Settings", toolbar);
    btnPrepareWebPages = TextButton("btnPrepareWebPages", "Prepare Web Pages", toolbar);
    btnMakeMoney = TextButton("btnMakeMoney", "Make Money", toolbar);
    btnAbout = TextButton("btnAbout", "About", toolbar);
    // The picture buttons carry no text, so each is told apart by the sign and colour of its
    // badge, with its tool-tip as its name.
    btnNews = PictureButton("btnNews", "Check News", BadgeIcon(QStringLiteral("!"), QColor(0xd9, 0x7b, 0x29)), toolbar);
    bsSkinSpeedButton1 = PictureButton(
        "bsSkinSpeedButton1", "Check Updates", BadgeIcon(QString(QChar(0x2193)), QColor(0x4a, 0x9a, 0x5c)), toolbar);
    bsSkinSpeedButton2 = PictureButton(
        "bsSkinSpeedButton2", "Help", BadgeIcon(QStringLiteral("?"), QColor(0x3d, 0x6e, 0x9f)), toolbar);
    auto* toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(6, 4, 6, 4);
    // The list order is the order on screen; the stretch added after the text buttons pushes the
    // picture buttons to the right edge.
    for (QPushButton* button : {btnSimple, btnPrepareWebPages, btnMakeMoney, btnAbout})
        toolbarLayout->addWidget(button);
    toolbarLayout->addStretch();
    for (QToolButton* button : {btnNews, bsSkinSpeedButton1, bsSkinSpeedButton2})
        toolbarLayout->addWidget(button);

    panBanner = Bar("panBanner", 65, page);
    imgBanner = new QLabel(panBanner);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    // Only the still banner gets a fixed place, 468 by 49 pixels at 8,8 in the panel.
    imgBanner->setGeometry(8, 8, 468, 49);
    gifBanner = new QLabel(panBanner);
    gifBanner->setObjectName(QStringLiteral("gifBanner"));
    // Labels have no click signal, so OnClick supplies one for each banner, and RunGuarded wraps
    // the handler.
    OnClick(imgBanner, [this] { RunGuarded([this] { imgBannerClick(); }); });
    OnClick(gifBanner, [this] { RunGuarded([this] { gifBannerClick(); }); });

    panLinks = Bar("panLinks", 36, page);
    lblLink1URL = new QLabel(panLinks);
    lblLink1URL->setObjectName(QStringLiteral("lblLink1URL"));
    lblLink2URL = new QLabel(panLinks);
    lblLink2URL->setObjectName(QStringLiteral("lblLink2URL"));
    lblLink2URL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {lblLink1URL, lblLink2URL}) {
        SetLink(label, kDesignLinkCaption, kDesignLinkUrl);
        // Only the mouse can activate the link, and the text cannot be selected.
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        // The label is captured by value, so the inner lambda's reference to it stays valid for
        // the call. OpenLinkLabel is given the label itself because the link's href holds only
        // "#".
        connect(label, &QLabel::linkActivated, this, [this, label] { RunGuarded([&] { OpenLinkLabel(label); }); });
    }
    auto* linksLayout = new QHBoxLayout(panLinks);
    linksLayout->setContentsMargins(10, 0, 10, 0);
    linksLayout->addWidget(lblLink1URL);
    linksLayout->addStretch();
    linksLayout->addWidget(lblLink2URL);

    // Made before the statistics panel, which is given a reference to it.
    statusBar_ = new TStatusBar(page);
    // The settings entry returns a reference to the window's ServerSettings member, read on each
    // call, so the panel sees later changes instead of a copy made at build time. The member hides
    // the type of the same name, hence the leading :: on the return type. The time zone is looked
    // up once, here, from context_.timeZone.
    statistics_ = new TStatisticsPanel({.http = IdHTTP1,
                                           .settings = [this]() -> const ::ServerSettings& { return ServerSettings; },
                                           .messages = msgMain,
                                           .statusBar = *statusBar_,
                                           .launcher = *context_.launcher,
                                           .chooseSaveFile = context_.chooseSaveFile,
                                           .showModal = [this](QDialog& dialog) { return ShowModal(dialog); },
                                           .clock = context_.clock,
                                           .zone = TimeZoneNamed(context_.timeZone),
                                           .processPendingEvents = [this] { ProcessPendingEvents(); }},
        page);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(panBanner);
    // Stretch factor 1 gives the statistics panel all the spare height; the bars around it keep
    // their own.
    layout->addWidget(statistics_, 1);
    layout->addWidget(panLinks);
    layout->addWidget(statusBar_);

    connect(btnSimple, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnSimpleClick));
    connect(btnPrepareWebPages, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnPrepareWebPagesClick));
    connect(btnMakeMoney, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnMakeMoneyClick));
    connect(btnAbout, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnAboutClick));
    connect(btnNews, &QToolButton::clicked, this, Guarded(this, &TfrmMain::btnNewsClick));
    // bsSkinSpeedButton1 runs btnUpdateClick and bsSkinSpeedButton2 runs btnHelpClick; as with the
    // others, each clicked signal goes through Guarded.
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, Guarded(this, &TfrmMain::btnUpdateClick));
    connect(bsSkinSpeedButton2, &QToolButton::clicked, this, Guarded(this, &TfrmMain::btnHelpClick));
    return page;
}
