#include "shell/FMain.h"

#include "branding/BannerPanel.h"
#include "branding/BrandingFile.h"
#include "branding/BrandingRotation.h"
#include "branding/BrandingView.h"
#include "branding/LinkPanel.h"
#include "branding/SkinFile.h"
#include "news/NewsCommands.h"
#include "news/StartupChecks.h"
#include "news/UpdateCheck.h"
#include "overview/OverviewPanel.h"
#include "platform/Launcher.h"
#include "allsites/AllSitesModel.h"
#include "shell/AllSitesCommand.h"
#include "shell/FAbout.h"
#include "shell/MainToolbar.h"
#include "shell/SiteChooser.h"
#include "shell/WatchSettingsBox.h"
#include "shell/UUtils.h"
#include "shell/Watching.h"
#include "shell/WelcomePage.h"
#include "site/FPrepare.h"
#include "site/FSettings.h"
#include "site/PagePreparationRun.h"
#include "site/SettingsFiles.h"
#include "stats/StatisticsPanel.h"
#include "watch/SiteWatcher.h"
#include "ui/CancelKey.h"
#include "ui/MessageHint.h"
#include "ui/Skin.h"
#include "ui/StatusBar.h"
#include "ui/Text.h"
#include "ui/UnexpectedError.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace {

std::string InProgramDirectory(const std::string& programDirectory, const std::string& name)
{
    return (std::filesystem::path(programDirectory) / name).string();
}

} // namespace

TfrmMain::TfrmMain(AppContext context, QWidget* parent)
    : QWidget(parent),
      msgMain(context.messageResponder ? context.messageResponder : DialogResponder(this)),
      IdHTTP1([this] { ProcessPendingEvents(); }, context.httpLimits),
      context_(std::move(context))
{
    if (!context_.launcher)
        context_.launcher = &platform::SystemLauncher();
    if (!context_.chooseFolder)
        context_.chooseFolder = DialogFolderChooser();
    if (!context_.chooseSaveFile)
        context_.chooseSaveFile = DialogCsvFileChooser();
    if (!context_.random)
        context_.random = SystemRandomPick();
    if (!context_.clock)
        context_.clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    if (!context_.readLastNewsId)
        context_.readLastNewsId = [this] { return ReadLastNewsId(context_.programDirectory); };
    if (!context_.trayAvailable)
        context_.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!context_.quit)
        context_.quit = [] { QCoreApplication::quit(); };
    if (!context_.writeLastNewsId)
        context_.writeLastNewsId = [this](const std::string& id) { WriteLastNewsId(context_.programDirectory, id); };
    sites_ = std::make_unique<SiteStore>(SettingsDirectory());
    BuildWindow();

    // The commands that run beside the panels, each given what it needs of the window.
    preparation_ = std::make_unique<TPagePreparation>(PreparationContext{.client = IdHTTP1,
        .settings = [this]() -> const ::ServerSettings& { return ServerSettings; },
        .messages = msgMain,
        .siteName =
            [this] {
                const bool several = Sites().size() > 1 && chosenSite_ < static_cast<int>(Sites().size());
                return several ? SiteDisplayName(Sites()[chosenSite_]) : std::string();
            },
        .folderChooser = context_.chooseFolder,
        .programDirectory = context_.programDirectory,
        .statusBar = *statusBar_,
        .parent = this,
        .pump = [this] { ProcessPendingEvents(); },
        .holdCommands = [this](bool hold) { SetCommandsEnabled(!hold); }});
    preparation_->SetShowModal([this](TfrmPrepare& window) { return ShowModal(window); });
    news_ = std::make_unique<TNewsCommands>(NewsContext{.http = IdHTTP1,
        .messages = msgMain,
        .readLastNewsId = context_.readLastNewsId,
        .writeLastNewsId = context_.writeLastNewsId,
        .hint = *LMDMessageHint1,
        .window = this,
        .launcher = *context_.launcher,
        .showModal = [this](QDialog& window) { return ShowModal(window); },
        .appVersion = kAppVersion});
    updates_ = std::make_unique<TUpdateCheck>(IdHTTP1, context_.programDirectory, context_.updateBaseUrl, kAppVersion,
        msgMain, *context_.launcher, [this] { Quit(); });
    watching_ = std::make_unique<TWatching>(WatchingContext{.http = IdHTTP1,
        .window = *this,
        .settingsDirectory = SettingsDirectory(),
        .sites = [this]() -> const std::vector<StoredSite>& { return Sites(); },
        .clock = context_.clock,
        .mayRequest = [this] { return commandsEnabled_ && !RequestUnderWay() && !QApplication::activeModalWidget(); },
        .trayAvailable = context_.trayAvailable,
        .busAddress = context_.sessionBusAddress,
        .applicationName = [this] { return BrandingInfo.ApplicationName.empty() ? std::string("Tallywick")
                                                                                : BrandingInfo.ApplicationName; },
        .showWindow = [this] { BringToFront(); },
        .openSite =
            [this](const std::string& siteId) {
                BringToFront();
                ChooseSite(sites_->IndexOf(siteId));
            },
        .quit = [this] { Quit(); },
        .watch = context_.watchSites});
    // Every site in the chooser's order; the watcher knows each by its id.
    allSites_ = std::make_unique<TAllSitesCommand>(AllSitesCommandContext{.owner = *this,
        .sites =
            [this] {
                std::vector<allsites::SiteEntry> entries;
                for (const StoredSite& site : Sites())
                    entries.push_back({SiteDisplayName(site), CounterSiteOf(site.settings)});
                return entries;
            },
        .alertWords =
            [this](int site) {
                const bool listed = site >= 0 && site < static_cast<int>(Sites().size());
                return allsites::AlertWords(listed ? watching_->Watcher().State(Sites()[site].id) : nullptr);
            },
        .openSite =
            [this](int site) {
                BringToFront();
                ChooseSite(site);
            },
        .refreshInterval
        = [this] { return std::chrono::milliseconds(std::chrono::minutes(watching_->Settings().intervalMinutes)); },
        .options = {.limits = context_.httpLimits, .clock = context_.clock}});
    connect(this, &TfrmMain::SitesChanged, allSites_.get(), &TAllSitesCommand::SitesChanged);
    watching_->Watcher().OnSiteChecked = [this](const std::string&) {
        if (allSites_)
            allSites_->AlertsChanged();
    };
    startupChecks_ = std::make_unique<TStartupChecks>(std::vector<TStartupChecks::Step>{
        [this] { news_->CheckForNewMessage(BrandingInfo, *toolbar_->btnNews); },
        [this] { CheckForUpdate(true); },
        [this] { statistics_->btnRevfreshSegmentsClick(); },
        // The site is watched from here on, its first check right after the ones above.
        [this] { watching_->Start(); },
    });
    // A running request can always be ended: by the status bar's Cancel, or Escape in any window.
    cancelKey_ = new TCancelKey([this] { IdHTTP1.Disconnect(); }, this);
    statusBar_->OnCancel = [this] { IdHTTP1.Disconnect(); };
    IdHTTP1.OnBusyChanged = [this](bool busy) {
        SetCommandsEnabled(!busy);
        statusBar_->SetCancellable(busy);
        cancelKey_->SetActive(busy);
    };
    FormCreate();
    RestoreWindowSize();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::BuildWindow()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tallywick"));
    // The page of the lists at its design height, and the overview above it.
    resize(832, 553 + kOverviewHeight);
    CenterOnScreen(*this);
    // The skin belongs to the main window, so a reseller's skin replaces it whole and every
    // window opened from here wears the one in force.
    setStyleSheet(BuiltInSkin());
    // Likewise the icon: the windows opened from here show the one in force.
    setWindowIcon(BuiltInIcon());

    pgcPrinc = new QStackedWidget(this);
    pgcPrinc->setObjectName(QStringLiteral("pgcPrinc"));
    // The welcome page and its HTML view come only with a welcome page to show (FormCreate).
    stsMain = BuildMainPage();
    pgcPrinc->addWidget(stsMain);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgcPrinc);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, Guarded(this, &TfrmMain::Timer1Timer));
    LMDMessageHint1 = new TMessageHint(this);
    LMDMessageHint1->setObjectName(QStringLiteral("LMDMessageHint1"));
    LMDMessageHint1->OnClick = Guarded(this, &TfrmMain::LMDMessageHint1Click);
}

// From top to bottom: the toolbar, the banner, the statistics, the links and the status bar.
QWidget* TfrmMain::BuildMainPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("stsMain"));
    toolbar_ = new TMainToolbar(page);
    siteChooser_ = new TSiteChooser(toolbar_);
    toolbar_->AddBeforePictureButtons(siteChooser_);
    banner_ = new TBannerPanel(page);
    banner_->OnImageClick = [this] { imgBannerClick(); };
    banner_->OnGifClick = [this] { gifBannerClick(); };
    links_ = new TLinkPanel(*context_.launcher, page);
    statusBar_ = new TStatusBar(page);
    overview_ = new TOverviewPanel({.http = IdHTTP1,
                                       .site = [this] { return CounterSiteOf(ServerSettings); },
                                       .clock = context_.clock,
                                       .timeZone = context_.timeZone},
        page);
    overview_->OnPeriodChanged = [this](HistoryRange) { PeriodChanged(); };
    // Last, so that Tab reaches the lists after the toolbar, as it always has.
    statistics_ = new TStatisticsPanel({.http = IdHTTP1,
                                           .settings = [this]() -> const ::ServerSettings& { return ServerSettings; },
                                           .messages = msgMain,
                                           .statusBar = *statusBar_,
                                           .launcher = *context_.launcher,
                                           .chooseSaveFile = context_.chooseSaveFile,
                                           .showModal = [this](QDialog& dialog) { return ShowModal(dialog); },
                                           .clock = context_.clock,
                                           .timeZone = context_.timeZone,
                                           .processPendingEvents =
                                               [this] {
                                                   // The client is idle, the refresh is not: its
                                                   // commands stay held as during its requests.
                                                   struct Mark {
                                                       TfrmMain& window;
                                                       bool held;
                                                       ~Mark()
                                                       {
                                                           --window.betweenRequests_;
                                                           if (held && !window.IdHTTP1.Busy())
                                                               window.SetCommandsEnabled(true);
                                                       }
                                                   } mark{*this, commandsEnabled_};
                                                   ++betweenRequests_;
                                                   if (mark.held)
                                                       SetCommandsEnabled(false);
                                                   ProcessPendingEvents();
                                               },
                                           .periodHours = [this] { return std::optional<HourSpan>(overview_->Hours()); },
                                           // The overview asks after the state, whose first hour
                                           // decides whether its change can be said.
                                           .onCounterState =
                                               [this](const std::optional<counter::CounterState>& state) {
                                                   overview_->Refresh(state ? state->historyFrom : 0);
                                               }},
        page);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(banner_);
    layout->addWidget(overview_);
    layout->addWidget(statistics_, 1);
    layout->addWidget(links_);
    layout->addWidget(statusBar_);
    WireToolbar();
    return page;
}

void TfrmMain::WireToolbar()
{
    connect(toolbar_->btnSimple, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnSimpleClick));
    connect(
        toolbar_->btnPrepareWebPages, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnPrepareWebPagesClick));
    connect(toolbar_->btnMakeMoney, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnMakeMoneyClick));
    connect(toolbar_->btnAbout, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnAboutClick));
    connect(toolbar_->btnAllSites, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnAllSitesClick));
    connect(toolbar_->btnNews, &QToolButton::clicked, this, Guarded(this, &TfrmMain::btnNewsClick));
    connect(toolbar_->bsSkinSpeedButton1, &QToolButton::clicked, this, Guarded(this, &TfrmMain::btnUpdateClick));
    connect(toolbar_->bsSkinSpeedButton2, &QToolButton::clicked, this, Guarded(this, &TfrmMain::btnHelpClick));
    siteChooser_->OnChoose = Guarded(this, &TfrmMain::ChooseSite);
}

void TfrmMain::FormCreate()
{
    banner_->gifBanner->setGeometry(banner_->imgBanner->geometry());
    LoadBranding();
    if (!context_.welcomeText.empty())
        WelcomeText = context_.welcomeText;
    // With a welcome page the deferred checks wait until the user leaves it.
    if (WelcomeText.empty()) {
        Timer1->start();
    } else {
        welcome_ = new TWelcomePage(
            *this, [this](const std::string& address) { OpenContentLink(address, *context_.launcher); });
        connect(welcome_->bsSkinButton1, &QPushButton::clicked, this, Guarded(this, &TfrmMain::bsSkinButton1Click));
        pgcPrinc->insertWidget(0, welcome_);
    }
    NewsList.clear();
    LoadServerSettings();
    PageFiles.clear();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    // Every page is laid out once before the first one is shown.
    for (int index = 0; index < pgcPrinc->count(); ++index) {
        pgcPrinc->setCurrentIndex(index);
        ProcessPendingEvents();
    }
    pgcPrinc->setCurrentIndex(0);
    if (welcome_)
        welcome_->ShowWelcome(WelcomeText);
    CenterBannerViews();
    RestoreSplitter();
    watching_->ShowTrayIcon();
    // Told once the window is there to be read over, never in a box before it.
    if (!sites_->Problems().empty()) {
        std::string problems;
        for (const std::string& problem : sites_->Problems())
            problems += (problems.empty() ? "" : "\n") + problem;
        QTimer::singleShot(0, this, [this, problems] {
            msgMain.Show(problems + "\nThe other sites are shown; mend or remove that file and start again to see it.",
                MessageKind::Warning, MessageButtons::Ok);
        });
    }
}

void TfrmMain::RestoreWindowSize()
{
    keptState_ = LoadMainWindowState(SettingsDirectory());
    if (keptState_.width > 0 && keptState_.height > 0) {
        QSize size(keptState_.width, keptState_.height);
        // A screen smaller than the last one still shows the whole window.
        if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size());
        resize(size);
        CenterOnScreen(*this);
    }
    if (keptState_.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (const std::optional<HistoryRange> period = PeriodOfKey(keptState_.period))
        overview_->SetPeriod(*period);
}

void TfrmMain::PeriodChanged()
{
    // Before there is a site there is nothing to ask; the choice is kept all the same.
    if (!ServerSettings.siteUrl.empty()) {
        // Both, whatever the first gives: neither may show another period than the box.
        statistics_->RefreshPeriod();
        overview_->RefreshPeriod();
    }
    // Kept at once: the choice is the owner's, whatever happens to this run.
    if (shown_)
        SaveWindowState();
}

void TfrmMain::RestoreSplitter()
{
    QSplitter& splitter = *statistics_->splitter;
    if (keptState_.splitter.size() == static_cast<std::size_t>(splitter.count()))
        splitter.setSizes(QList<int>(keptState_.splitter.begin(), keptState_.splitter.end()));
}

void TfrmMain::SaveWindowState()
{
    MainWindowState state;
    const QSize size = (isMaximized() || isFullScreen() || isMinimized()) ? normalGeometry().size() : this->size();
    if (size.isValid() && !size.isEmpty()) {
        state.width = size.width();
        state.height = size.height();
    }
    state.maximized = isMaximized();
    for (int height : statistics_->splitter->sizes())
        state.splitter.push_back(height);
    state.period = PeriodKey(overview_->Period());
    if (state == keptState_)
        return;
    if (SettingsDirectory() != context_.programDirectory) {
        std::error_code error;
        std::filesystem::create_directories(SettingsDirectory(), error);
    }
    // Nothing else depends on it: a file that cannot be written only means the next start
    // opens at the design size.
    if (SaveMainWindowState(SettingsDirectory(), state).empty())
        keptState_ = state;
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TfrmMain::FormResize()
{
    CenterBannerViews();
}

void TfrmMain::CenterBannerViews()
{
    // The panel's layout has not run yet before the first show; its width follows the window.
    banner_->CenterViews(banner_->isVisible() ? banner_->width() : width());
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // With the site watched, the window goes to the tray and the program stays.
    if (!quitting_ && watching_->KeepRunningOnClose()) {
        hide();
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    // A window hidden in the tray is closed without the last window closing on screen.
    context_.quit();
}

void TfrmMain::Quit()
{
    quitting_ = true;
    close();
}

void TfrmMain::BringToFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TfrmMain::FormClose()
{
    // Only a window that was shown has a size the user chose.
    if (shown_)
        SaveWindowState();
    // A request still waiting ends at once; nothing may ask the user anything any more.
    msgMain.Silence();
    Timer1->stop();
    startupChecks_->Stop();
    watching_->Stop();
    LMDMessageHint1->HideMessage();
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            IdHTTP1.Disconnect();
        } catch (...) { }
    }
    ProcessPendingEvents();
}

void TfrmMain::bsSkinButton1Click()
{
    pgcPrinc->setCurrentWidget(stsMain);
    if (!WelcomeText.empty())
        Timer1->start();
}

void TfrmMain::btnHelpClick()
{
    OpenUrl(BrandingInfo.AppHelpURL, *context_.launcher);
}

void TfrmMain::btnMakeMoneyClick()
{
    OpenUrl(BrandingInfo.AffiliateURL, *context_.launcher);
}

void TfrmMain::btnAboutClick()
{
    TfrmAbout window(BrandingInfo, this);
    ShowModal(window);
}

void TfrmMain::btnAllSitesClick()
{
    allSites_->Open();
}

void TfrmMain::imgBannerClick()
{
    if (!BannerUrl.empty())
        OpenUrl(BannerUrl, *context_.launcher);
}

void TfrmMain::gifBannerClick()
{
    imgBannerClick();
}

void TfrmMain::LoadBranding()
{
    const std::optional<BrandingFileContents> file = ReadBrandingFile(context_.programDirectory);
    if (!file)
        return;
    const BrandingText branding = ReadBrandingText(BrandingLines(file->plain));
    BrandingInfo = branding.BrandingInfo;
    setWindowTitle(ToDisplay(BrandingInfo.ApplicationName + " v" + kAppVersion));
    toolbar_->btnNews->setVisible(NewsButtonVisible(BrandingInfo));
    toolbar_->btnMakeMoney->setText(ToDisplay(MakeMoneyCaption(BrandingInfo)));
    SetUpRotation(branding);
}

void TfrmMain::SetUpRotation(const BrandingText& branding)
{
    const std::string& folder = context_.programDirectory;
    const Rotation picked = PickRotation(branding.welcomePages, branding.banners, branding.links, context_.random);
    WelcomeText = picked.WelcomeText;
    BannerImageName = picked.BannerImageName;
    BannerUrl = picked.BannerUrl;
    FirstLinkCaption = picked.FirstLinkCaption;
    FirstLinkUrl = picked.FirstLinkUrl;
    SecondLinkCaption = picked.SecondLinkCaption;
    SecondLinkUrl = picked.SecondLinkUrl;

    banner_->SetClickable(!BannerUrl.empty());
    // The banner file is read where it lies; its display name only tells the picture format.
    if (BannerImageName.empty()
        || !banner_->ShowPicture(InProgramDirectory(folder, BannerFileName(picked.bannerNumber)),
            InProgramDirectory(folder, BannerDisplayName(BannerImageName))))
        banner_->hide();

    links_->setVisible(!FirstLinkCaption.empty());
    TLinkPanel::SetLink(*links_->lblLink1URL, FirstLinkCaption, FirstLinkUrl);
    TLinkPanel::SetLink(*links_->lblLink2URL, SecondLinkCaption, SecondLinkUrl);

    if (const std::optional<QString> skin = LoadSkinStyleSheet(InProgramDirectory(folder, kSkinFileName)))
        setStyleSheet(*skin);
    IconFileName = "main.ico";
    if (const std::optional<QIcon> icon = LoadIconFile(InProgramDirectory(folder, IconFileName)))
        setWindowIcon(*icon);
}

void TfrmMain::btnUpdateClick()
{
    CheckForUpdate(false);
}

void TfrmMain::CheckForUpdate(bool silent)
{
    updates_->UseResellerAddresses(BrandingInfo.UpdateBaseURL, BrandingInfo.DownloadPageURL);
    updates_->CheckForUpdate(silent);
}

void TfrmMain::btnNewsClick()
{
    news_->btnNewsClick(BrandingInfo, NewsList);
}

void TfrmMain::LMDMessageHint1Click()
{
    // The balloon shows while the start-up checks still ask their servers; the news window
    // waits for the request running then, as the News button, disabled meanwhile, would, and
    // for the rest of a refresh whose panel lets the window breathe between its requests.
    if (RequestUnderWay()) {
        QTimer::singleShot(100, this, Guarded(this, &TfrmMain::LMDMessageHint1Click));
        return;
    }
    btnNewsClick();
}

void TfrmMain::Timer1Timer()
{
    Timer1->stop();
    startupChecks_->Run();
}

void TfrmMain::btnSimpleClick()
{
    const StoredSite site = Sites()[chosenSite_];
    std::string addedId;
    // The window saves before it closes, so a file that cannot be written keeps it open.
    TfrmSettings window(ServerSettings,
        {.save = [this, &site](const ::ServerSettings& settings) { return SaveServerSettings(site.id, settings); },
            .messages = &msgMain,
            .http = &IdHTTP1,
            .siteName = site.name,
            .unnamedSite = SiteDisplayName({.id = site.id, .name = {}, .settings = site.settings}),
            .rename = [this, &site](const std::string& name) { return sites_->Rename(site.id, name); },
            .add =
                [this, &addedId](const ::ServerSettings& settings, const std::string& name) {
                    return sites_->Add(name, settings, &addedId);
                },
            .remove = Sites().size() < 2 ? std::function<std::string()>()
                                         : [this, &site] {
                                               // The next site takes the first's place, and its mute with it.
                                               const bool nextMuted = site.id == kFirstSiteId
                                                   && watching_->SiteMuted(Sites()[1].id);
                                               std::string leftOver;
                                               const std::string failure = sites_->Remove(site.id, &leftOver);
                                               if (failure.empty() && site.id == kFirstSiteId)
                                                   watching_->SetSiteMuted(kFirstSiteId, nextMuted);
                                               // Removed all the same: the window closes once it is read.
                                               if (!leftOver.empty())
                                                   msgMain.Show(leftOver, MessageKind::Warning, MessageButtons::Ok);
                                               return failure;
                                           }},
        this);
    auto* watchBox = new TWatchSettingsBox(watching_->Settings(), watching_->SiteMuted(site.id));
    window.AddSection(watchBox);
    // A new site starts unmuted, whatever the site the window opened on was.
    if (window.btnAddSite)
        connect(window.btnAddSite, &QPushButton::clicked, watchBox, [watchBox] { watchBox->chkMuteSite->setChecked(false); });
    if (ShowModal(window) != QDialog::Accepted)
        return;
    if (window.SiteRemoved()) {
        // The first place is taken by the next site; any other goes and the first is shown.
        sites_->Choose(kFirstSiteId);
        ShowSite(0, true);
    } else if (window.AddingSite()) {
        ShowSite(sites_->IndexOf(addedId), true);
    } else {
        ShowSiteNames();
    }
    watching_->SitesChanged();
    // The mute shown was of the site the window opened on, or of the one it added; none once
    // removed.
    SaveWatchSettings(*watchBox, window.SiteRemoved() ? std::string() : window.AddingSite() ? addedId : site.id);
    emit SitesChanged();
}

void TfrmMain::SaveWatchSettings(const TWatchSettingsBox& box, const std::string& siteId)
{
    if (!siteId.empty())
        watching_->SetSiteMuted(siteId, box.SiteMuted());
    if (box.Values() == watching_->Settings())
        return;
    if (const std::string failure = watching_->ChangeSettings(box.Values()); !failure.empty())
        msgMain.Show("The watch settings are in force until the program ends, but they were not kept: " + failure + ".",
            MessageKind::Warning, MessageButtons::Ok);
}

void TfrmMain::LoadServerSettings()
{
    sites_->Load();
    ShowSite(std::max(0, sites_->IndexOf(sites_->ChosenId())), false);
    watching_->SitesChanged();
}

std::string TfrmMain::SaveServerSettings(const std::string& siteId, const ::ServerSettings& settings)
{
    // The user's own folder may not exist yet; the program's folder is never made.
    if (SettingsDirectory() != context_.programDirectory) {
        std::error_code error;
        std::filesystem::create_directories(SettingsDirectory(), error);
    }
    return sites_->Save(siteId, settings);
}

const std::vector<StoredSite>& TfrmMain::Sites() const
{
    return sites_->Sites();
}

void TfrmMain::ChooseSite(int index)
{
    if (index < 0 || index >= static_cast<int>(Sites().size()) || index == chosenSite_)
        return;
    if (RequestUnderWay() || QApplication::activeModalWidget()) {
        // The answer under way belongs to the site shown, and a window such as Settings works on
        // it until it closes: the switch waits. By id, as that window may add or remove sites.
        QTimer::singleShot(100, this, [this, id = Sites()[index].id] { ChooseSite(sites_->IndexOf(id)); });
        return;
    }
    // A choice that cannot be kept only means the next start opens on the first site.
    sites_->Choose(Sites()[index].id);
    ShowSite(index, true);
}

void TfrmMain::ShowSite(int index, bool refresh)
{
    const bool other = index != chosenSite_ || ServerSettings != Sites()[index].settings;
    chosenSite_ = index;
    ServerSettings = Sites()[index].settings;
    ShowSiteNames();
    if (other) {
        PageFiles.clear();
        statistics_->ShowOtherSite();
        overview_->Clear();
        if (refresh && commandsEnabled_ && !RequestUnderWay())
            statistics_->btnRevfreshSegmentsClick();
    }
    emit SiteChosen(index);
}

void TfrmMain::ShowSiteNames()
{
    std::vector<std::string> names;
    for (const StoredSite& site : Sites())
        names.push_back(SiteDisplayName(site));
    siteChooser_->ShowSites(names, chosenSite_);
}

const std::string& TfrmMain::SettingsDirectory() const
{
    return context_.settingsDirectory.empty() ? context_.programDirectory : context_.settingsDirectory;
}

void TfrmMain::btnPrepareWebPagesClick()
{
    preparation_->Run(PageFiles);
}

void TfrmMain::SetCommandsEnabled(bool enabled)
{
    commandsEnabled_ = enabled;
    toolbar_->SetCommandsEnabled(enabled);
    overview_->SetCommandsEnabled(enabled);
    siteChooser_->setEnabled(enabled);
    statistics_->SetCommandsEnabled(enabled);
}

int TfrmMain::ShowModal(QDialog& dialog)
{
    if (context_.showModal)
        return context_.showModal(dialog);
    return dialog.exec();
}

void TfrmMain::ProcessPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TfrmMain::RequestUnderWay() const
{
    return IdHTTP1.Busy() || betweenRequests_ > 0;
}
