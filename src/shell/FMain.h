#pragma once

// The main window: its two pages, the state it keeps for the run, and which part of it does
// what. Each part builds and wires its own controls: the toolbar, the banner, the statistics,
// the links, the status bar and the welcome page. The window puts them together, keeps the
// state the commands share, and routes the commands that need that state.

#include "branding/BrandingInfo.h"
#include "net/HttpClient.h"
#include "shell/AppContext.h"
#include "shell/AppVersion.h"
#include "shell/WindowState.h"
#include "site/ServerSettings.h"
#include "site/SiteStore.h"
#include "ui/MessageBox.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QDialog;
class QStackedWidget;
class QTimer;
class TAllSitesCommand;
class TBannerPanel;
class TCancelKey;
class TLinkPanel;
class TMainToolbar;
class TMessageHint;
class TNewsCommands;
class TOverviewPanel;
class TPagePreparation;
class TSiteChooser;
class TStartupChecks;
class TStatisticsPanel;
class TStatusBar;
class TUpdateCheck;
class TWatching;
class TWelcomePage;
struct BrandingText;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(AppContext context, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // State kept for the whole run; the window's handlers change it.
    ::BrandingInfo BrandingInfo;
    std::string WelcomeText, BannerUrl, BannerImageName, FirstLinkCaption, FirstLinkUrl, SecondLinkCaption,
        SecondLinkUrl, IconFileName;
    // The chosen site's settings: every request, Prepare Web Pages and Settings use them.
    ::ServerSettings ServerSettings;
    std::vector<std::string> NewsList;
    std::vector<std::string> PageFiles;
    // Every message of the program is shown through it.
    TMessageBox msgMain;
    // The one HTTP client, shared by every window.
    net::HttpClient IdHTTP1;
    // Runs the deferred start-up checks once, 100 ms after it is enabled.
    QTimer* Timer1;
    // The balloon that tells of unread news at "Check News".
    TMessageHint* LMDMessageHint1;

    // The parts of the main page, each with its own controls.
    TMainToolbar& Toolbar() { return *toolbar_; }
    TBannerPanel& Banner() { return *banner_; }
    TStatisticsPanel& Statistics() { return *statistics_; }
    TOverviewPanel& Overview() { return *overview_; }
    TLinkPanel& Links() { return *links_; }
    TStatusBar& StatusBar() { return *statusBar_; }
    // The welcome page, when the window opened on one.
    TWelcomePage* Welcome() { return welcome_; }
    // Watching the sites, the notices and the tray icon.
    TWatching& Watching() { return *watching_; }
    // "Site:" and the combo box of the owner's sites, on the toolbar.
    TSiteChooser& SiteChooser() { return *siteChooser_; }

    // The owner's sites in the chooser's order; the first is the one in hsettings.dat.
    const std::vector<StoredSite>& Sites() const;
    // The index in Sites() of the site the window works on.
    int ChosenSite() const { return chosenSite_; }
    // Works on the site at this index from now on: the statistics (filled anew when no request
    // runs), History, Prepare Web Pages, Settings; remembered for the next start. An index out
    // of range changes nothing. While a request runs, the switch waits for its end.
    void ChooseSite(int index);
    // Every site in one table.
    TAllSitesCommand& AllSites() { return *allSites_; }

    // Handlers, by the control and event they belong to.
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    void bsSkinButton1Click();
    void btnHelpClick();
    void btnMakeMoneyClick();
    void btnAboutClick();
    void btnAllSitesClick();
    void btnUpdateClick();
    void btnNewsClick();
    // A click on the balloon that tells of a new item: the News window, on the newest item.
    void LMDMessageHint1Click();
    void Timer1Timer();
    void btnSimpleClick();
    void btnPrepareWebPagesClick();
    void imgBannerClick();
    void gifBannerClick();

    // Branding: reads dbsettings.dat and shows what it says and what this start picked.
    void LoadBranding();

    void LoadServerSettings();
    // Writes hsettings.dat and config.php from these settings: an empty text, or one plain
    // sentence that says what failed (the old files are then as they were).
    std::string SaveServerSettings(const std::string& siteId, const ::ServerSettings& settings);
    // Where hsettings.dat and config.php are read and written.
    const std::string& SettingsDirectory() const;

    // Back from the tray, or to the front (a second start asks for it).
    void BringToFront();

    // Holds back every command that could start a request or a run, and gives them back.
    void SetCommandsEnabled(bool enabled);

signals:
    // A site was added, renamed, removed or its settings saved: Sites() holds the new list.
    void SitesChanged();
    // The window works on the site at this index now.
    void SiteChosen(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildMainPage();
    void WireToolbar();
    void CenterBannerViews();
    // The welcome page, banner and link picks, the skin and the icon of a branded start.
    void SetUpRotation(const BrandingText& branding);
    // The size and splitter the user left at the last close, kept in the settings folder; the
    // size applies before the window shows, the splitter once its lists are laid out.
    void RestoreWindowSize();
    void RestoreSplitter();
    // The owner chose another period: the overview, the page list and the referers follow.
    void PeriodChanged();
    void SaveWindowState();
    int ShowModal(QDialog& dialog);
    void ProcessPendingEvents();
    // A request is under way, or a panel shows one answer of several and lets the window
    // breathe before it asks the next: the client is idle then, the command is not.
    bool RequestUnderWay() const;
    // Shows the site at this index, its settings in force; `refresh`: its page list is asked for.
    void ShowSite(int index, bool refresh);
    // The chooser's names, after the list or a name changed.
    void ShowSiteNames();
    // Writes watching.ini from the Settings window's watch section, with the mute of `siteId`
    // (empty: of no site).
    void SaveWatchSettings(const class TWatchSettingsBox& box, const std::string& siteId);
    // Ends the program, also from the tray.
    void Quit();
    // From the reseller's update folder and download page when his branding names them.
    void CheckForUpdate(bool silent);

    AppContext context_;
    QStackedWidget* pgcPrinc;
    QWidget* stsMain;
    TWelcomePage* welcome_ = nullptr; // built only for a welcome page to show
    TMainToolbar* toolbar_;
    TBannerPanel* banner_;
    TOverviewPanel* overview_;
    TStatisticsPanel* statistics_;
    TLinkPanel* links_;
    TStatusBar* statusBar_;
    // Escape in any window ends the running request.
    TCancelKey* cancelKey_;
    std::unique_ptr<TPagePreparation> preparation_;
    std::unique_ptr<TNewsCommands> news_;
    std::unique_ptr<TUpdateCheck> updates_;
    std::unique_ptr<TStartupChecks> startupChecks_;
    std::unique_ptr<TWatching> watching_;
    TSiteChooser* siteChooser_;
    std::unique_ptr<SiteStore> sites_;
    int chosenSite_ = 0;
    std::unique_ptr<TAllSitesCommand> allSites_;
    bool shown_ = false;
    MainWindowState keptState_; // as read at start, then as last saved
    bool commandsEnabled_ = true;
    int betweenRequests_ = 0;
    bool quitting_ = false;
};
