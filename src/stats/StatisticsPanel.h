#pragma once

// The hit statistics of one site: the page list with its filter, its commands and its total,
// and below a splitter the referers of the selected page with their choices and total. The
// panel builds its controls, under the names the handlers and the tests know, and runs their
// commands; what it needs of the window it lives in comes through its context, so a window can
// hold more than one.

#include "counter/CounterState.h"
#include "history/HistoryAnswer.h"
#include "net/HttpClient.h"
#include "site/ServerSettings.h"
#include "stats/StatisticsRequests.h"
#include "ui/SaveFileChooser.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class TElidedLabel;
class TLinkListView;
class TListCommands;
class TMessageBox;
class TStatusBar;
struct HistoryPage;

namespace platform {
class Launcher;
}

// What a statistics panel takes from the window it lives in.
struct StatisticsContext {
    // The one client of the window: while it runs a request, the window holds the panel's
    // commands back (SetCommandsEnabled).
    net::HttpClient& http;
    // The settings of the site shown, looked up for every request.
    std::function<const ServerSettings&()> settings;
    TMessageBox& messages;
    // Says "Getting data..." while a list is fetched, and what the counter reports as wrong.
    TStatusBar& statusBar;
    // Opens link cells and, in the browser, pages and sites from the lists' menus.
    platform::Launcher& launcher;
    SaveFileChooser chooseSaveFile = {};
    // Shows the History window modally and gives its result.
    std::function<int(QDialog&)> showModal = {};
    // Seconds since the epoch (empty: the system clock), and the IANA name of the time zone
    // whose days the history shows (empty: this computer's), looked up when it opens.
    std::function<std::int64_t()> clock = {};
    std::string timeZone = {};
    // Lets pending window events be handled (the lists repaint after a fill).
    std::function<void()> processPendingEvents = {};
    // The hours of the period the owner chose, when the window shows one: the page list then
    // has the period's hits beside all-time ones, and with no page selected the referer list
    // shows the whole site's referers of the period. Empty: no period, as on a counter that
    // keeps none.
    std::function<std::optional<HourSpan>()> periodHours = {};
    // After a Refresh read the counter's state (nothing from a counter that tells none).
    std::function<void(const std::optional<counter::CounterState>&)> onCounterState = {};
};

inline constexpr const char* kClearFilterToDeleteAllText = "Clear the filter to delete all pages.";
// Above the referer list while it shows no page's referers.
inline constexpr const char* kNoPageSelectedText = "Select a page to see its referers.";
// Above the referer list while it shows those of the whole site.
inline constexpr const char* kSiteReferersText = "Referers of the whole site";
// With no page selected, from a counter whose scripts are older than the program.
inline constexpr const char* kSiteReferersNotSupportedText
    = "The site's referers need the new counter scripts: upload them to your site. Select a page to see its "
      "referers.";
// The page list's column of the period's hits.
inline constexpr const char* kPeriodHitsCaption = "Hits (period)";
// Delete with no page checked.
inline constexpr const char* kCheckPagesToDeleteText
    = "Choose the pages to delete with their check boxes, then press Delete.";
// Said in the status bar before why a request failed: what it means for what is shown.
inline constexpr const char* kPageListNotCurrentText = "Page list not current.";
inline constexpr const char* kReferersNotCurrentText = "Referers not current.";
inline constexpr const char* kDeletionNotConfirmedText = "Deletion not confirmed.";
// After a deletion whose request went out but brought no "OK".
inline constexpr const char* kMayHaveDeletedText
    = "The counter may have deleted them all the same: press Refresh to see.";
// While the server check runs.
inline constexpr const char* kCheckingText = "Checking the counter...";

// No Q_OBJECT: to a style sheet it is the plain widget the statistics area has always been.
class TStatisticsPanel : public QWidget {
public:
    explicit TStatisticsPanel(StatisticsContext context, QWidget* parent = nullptr);
    ~TStatisticsPanel() override;

    // The page list and its bar.
    QLineEdit* edtPageFilter;
    QLabel* lblPageFilter;
    TLinkListView* lvwPages;
    QPushButton* btnSSelectAll;
    QPushButton* btnSClearAll;
    QPushButton* btnDeleteSeg;
    QPushButton* bsSkinButton4;
    QPushButton* btnRevfreshSegments;
    QPushButton* btnHistory;
    QLabel* lblTotalHits;
    QSplitter* splitter;
    // The referer list, under a line that names the page whose referers it shows, and its bar.
    TElidedLabel* lblReferersOf;
    TLinkListView* lvwReferers;
    // Under the referer list: how many of the period's hits came without a referer.
    QLabel* lblReferersNote;
    QComboBox* cbxQueryType;
    QComboBox* cbxRefType;
    QLabel* lblRefersHits;

    // Page list. A new fill keeps the sort the user chose and the selected page, by its code,
    // when it is still listed; its referers then load again. The check passes while the
    // database works, views waiting or not; Refresh then says beside the list what waits and
    // what was lost (ReportCounterState), and whether anyone may read the statistics.
    bool CheckServer();
    bool RefreshPages();
    // After the owner chose another period: the page list and the referers shown, asked anew.
    bool RefreshPeriod();
    // Whether the counter answered the period's page list (else it is older: no period column).
    bool ShowsPeriod() const { return showsPeriod_; }
    bool FillPageList(const std::string& answer);
    void btnRevfreshSegmentsClick();
    // Another site is shown from now on: the lists and what was said of the last one go, so
    // nothing of it stands under the new site's name until Refresh fills them.
    void ShowOtherSite();
    // Asks the counter what waits and what was lost, and says it in the status bar with what
    // the check said; a loss once reported is not reported again. An older counter tells nothing.
    void ReportCounterState();
    void btnSSelectAllClick();
    void btnSClearAllClick();

    // Referers of the selected page, and only of it: with no page selected the list is empty,
    // or, with a period, shows the whole site's (the page code counter::kAllPages).
    bool LoadReferers(int queryType, int refererType, const std::string& pageCode);
    bool FillRefererList(const std::string& answer);
    void lvwPagesSelectItem(int row, bool selected);
    void cbxQueryTypeChange();
    void cbxRefTypeChange();

    // Deleting page records; the question names how many pages with how many hits.
    std::string DeleteList() const;
    bool DeletePages(const std::string& deleteList);
    void btnDeleteSegClick();
    void bsSkinButton4Click();

    // The page filter: shows the matching pages at once, with their count beside the field.
    void edtPageFilterChange();

    // The History window over the checked pages, else the selected one, else the whole site.
    // A row without a page code (left by a broken answer) is no page the counter knows and is
    // passed over.
    void btnHistoryClick();
    std::vector<HistoryPage> PagesForHistory() const;
    // No pages: the whole site.
    void ShowHistory(const std::vector<HistoryPage>& pages);

    // Copying, exporting, the lists' menus and keys.
    TListCommands& ListCommands() { return *listCommands_; }

    // Holds back every command that could start a request (and the page list's selection), or
    // gives them back; Delete All also stays held back while the filter hides pages.
    void SetCommandsEnabled(bool enabled);

private:
    QWidget* BuildPagesBlock();
    QWidget* BuildReferersBlock();
    void Wire();
    // The counter of the site shown, with the key that signs its requests.
    counter::Site Counter() const;
    // After the list was read: when anyone could have read it, the words that say so; empty
    // otherwise.
    QString OpenNotice(const counter::Site& site);
    // Fetches a list while the status bar says so, and shows what came; a failure leaves the
    // list as it was and says why, after `notCurrent`.
    bool LoadList(
        const std::function<ListReply()>& request, TLinkListView& list, QLabel& totalLabel, const char* notCurrent);
    // Says in the status bar why a request failed, after what that means for the lists.
    void ShowFailure(const char* meaning, const net::RequestFailure& failure);
    // Deletes on the server and says why not, when not.
    CounterConfirmation Delete(const std::string& deleteList);
    // A failure the user asked for gets no message box on top of the status bar's sentence.
    bool LastRequestCancelled() const { return lastFailure_.cause == net::FailureCause::Cancelled; }
    // Shows a read answer: its rows, and its total when every line made a row.
    bool ShowAnswer(StatisticsAnswer answer, TLinkListView& list, QLabel& totalLabel);
    void LoadReferersOfSelectedPage();
    // Fills the page list through `fill`, then sorts and selects as before it.
    bool KeepingSortAndSelection(const std::function<bool()>& fill);
    // Empties the referer list when no page is selected.
    // With a period, loads the site's referers then, unless they show already (`reload` asks
    // again all the same).
    void ShowReferersOfSelection(bool reload = false);
    // The line under the referer list, for the referers shown.
    void ShowReferersNote();
    // The period's hours, when the window has one and the counter keeps periods.
    std::optional<HourSpan> PeriodHours() const;
    void ClearReferers();
    // After the referer list was filled: names its page, and starts a new page or grouping at the top.
    void ShowReferersCaption();
    std::string UrlOfPage(const std::string& pageCode) const;
    // The hidden page code of a page-list row; a row left by a short answer line may have none.
    std::string PageCodeOf(int row) const;
    void ShowFilterState();
    // Every command's enabled state, set in this one place.
    void ShowCommandStates();

    StatisticsContext context_;
    std::unique_ptr<TListCommands> listCommands_;
    net::RequestFailure lastFailure_; // of the last request that failed, until the next one starts
    QString checkNotice_; // what the last check said of a counter that works: views waiting, say
    std::int64_t lostSeen_ = -1; // the counter's count of lost views when a loss was last reported
    bool commandsEnabled_ = true;
    // The referers a fill is asked for, and those the list shows; none: no page's.
    struct ReferersOf {
        RefererQuery query;
        std::string url;
    };
    std::optional<ReferersOf> referersAsked_;
    std::optional<ReferersOf> referersShown_;
    // While the page list is refilled, its lost selection does not empty the referers yet.
    bool refillingPages_ = false;
    // Whether the page list shows the period's hits, and the site whose counter answered
    // without period sums (asked again at the next Refresh).
    bool showsPeriod_ = false;
    bool periodNotSupported_ = false;
    std::int64_t periodTotal_ = 0;
    std::int64_t referredTotal_ = 0;
    std::int64_t referersFrom_ = 0; // the first UTC day the counter keeps referers of; 0 unknown
    // The counter and key a stranger's check was last refused by.
    std::optional<counter::Site> closedSite_;
    // What the last Refresh said of a counter anyone may read; empty when it may not.
    QString openNotice_;
};
