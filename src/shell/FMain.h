#pragma once

// The main window: its two pages, its state, and the table of what each command runs.
// The work of each command lives in its own folder; this file only wires it up.

#include "branding/BrandingInfo.h"
#include "net/HttpClient.h"
#include "shell/AppContext.h"
#include "shell/AppVersion.h"
#include "site/ServerSettings.h"
#include "ui/MessageBox.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTextBrowser;
class QTimer;
class QToolButton;
class TMessageHint;
class TNewsCommands;
class TStartupChecks;
class TStatisticsPanel;
class TStatusBar;
class TPagePreparation;
class TUpdateCheck;
struct BrandingText;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(AppContext context, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // State kept for the whole run.
    ::BrandingInfo BrandingInfo;
    std::string WelcomeText, BannerUrl, BannerImageName, FirstLinkCaption, FirstLinkUrl, SecondLinkCaption,
        SecondLinkUrl, IconFileName;
    ::ServerSettings ServerSettings;
    std::vector<std::string> NewsList;
    std::vector<std::string> PageFiles;

    // Pages.
    QStackedWidget* pgcPrinc;
    // The welcome page's controls exist only while there is a welcome page to show.
    QWidget* stsWelcome = nullptr;
    QWidget* stsMain;
    QTextBrowser* prfWelcome = nullptr;
    QPushButton* bsSkinButton1 = nullptr;
    // Toolbar.
    QPushButton* btnSimple;
    QPushButton* btnPrepareWebPages;
    QPushButton* btnMakeMoney;
    QPushButton* btnAbout;
    QToolButton* btnNews;
    QToolButton* bsSkinSpeedButton1;
    QToolButton* bsSkinSpeedButton2;
    // Banner.
    QFrame* panBanner;
    QLabel* imgBanner;
    QLabel* gifBanner;
    // Links and status bar.
    QFrame* panLinks;
    QLabel* lblLink1URL;
    QLabel* lblLink2URL;
    QTimer* Timer1;
    TMessageHint* LMDMessageHint1;

    TMessageBox msgMain;
    net::HttpClient IdHTTP1;

    const AppContext& Context() const { return context_; }

    // The hit statistics of the site, with their own controls.
    TStatisticsPanel& Statistics() { return *statistics_; }
    // The status bar, where long work says what it does.
    TStatusBar& StatusBar() { return *statusBar_; }

    // Handlers, by the control and event they belong to.
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    void bsSkinButton1Click();
    void btnHelpClick();
    void btnMakeMoneyClick();
    void btnAboutClick();
    void btnUpdateClick();
    void btnNewsClick();
    void Timer1Timer();
    void btnSimpleClick();
    void btnPrepareWebPagesClick();

    void imgBannerClick();
    void gifBannerClick();

    // Branding: reads dbsettings.dat and shows what it says and what this start picked.
    void LoadBranding();

    void LoadServerSettings();
    void SaveServerSettings();
    // Where hsettings.dat and config.php are read and written.
    const std::string& SettingsDirectory() const;

    // Holds back every command that could start a request or a run, and gives them back.
    void SetCommandsEnabled(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildMainPage();
    QWidget* BuildWelcomePage();
    void CenterBannerViews();
    // The welcome page, banner and link picks, the skin and the icon of a branded start.
    void SetUpRotation(const BrandingText& branding);
    void OpenLinkLabel(const QLabel* label);
    int ShowModal(class QDialog& dialog);
    void ProcessPendingEvents();

    AppContext context_;
    TStatusBar* statusBar_;
    TStatisticsPanel* statistics_;
    std::unique_ptr<TPagePreparation> preparation_;
    std::unique_ptr<TNewsCommands> news_;
    std::unique_ptr<TUpdateCheck> updates_;
    std::unique_ptr<TStartupChecks> startupChecks_;
    bool shown_ = false;
};
