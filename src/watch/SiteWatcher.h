#pragma once

// Watching sites while the program runs: every site's counter is asked for its state and its
// recent hours at the start and then every few minutes, and the rules decide whether the
// owner hears of it. The requests go one at a time through the window's one HTTP client, each
// started from the event loop only when nothing else needs the client, each with a time limit
// of its own, and site by site, so a dead site costs one short wait and never holds the rest.

#include "history/HistoryRequest.h"
#include "net/HttpClient.h"
#include "watch/WatchRules.h"
#include "watch/WatchSettings.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QTimer;

namespace watch {

struct WatchedSite {
    std::string id; // stays the same for the site across runs (today: its settings file's name)
    std::string name; // in the notices
    std::string siteUrl;

    bool operator==(const WatchedSite&) const = default;
};

// The name a site goes by in a notice: the host of its address, without a name and password.
std::string SiteNameOf(const std::string& siteUrl);

struct WatcherContext {
    net::HttpClient& http;
    std::function<std::int64_t()> clock; // Unix seconds
    // True when a request may start now: the client is free and no command of the window or
    // open window waits to use it. Asked before each request; a no is asked again shortly.
    std::function<bool()> mayRequest;
    std::function<void(const Notice&)> notify;
    // A site's entry changed (a notice went out, or a site came back): keep it for the next run.
    std::function<void(const std::string& siteId, const SiteEntry&)> saveEntry;
};

class TSiteWatcher : public QObject {
    Q_OBJECT
public:
    explicit TSiteWatcher(WatcherContext context, QObject* parent = nullptr);
    ~TSiteWatcher() override;

    // The sites to watch, each with what was kept of it (muted, what was noticed). A site
    // already watched keeps its state; one no longer listed is forgotten.
    void SetSites(const std::vector<std::pair<WatchedSite, SiteEntry>>& sites);
    void SetThresholds(const WatchThresholds& thresholds);
    void SetInterval(std::chrono::minutes interval);
    void SetMuted(const std::string& siteId, bool muted);

    // Checks every site at once, then every interval, until Stop.
    void Start();
    // No request starts any more; the answer of one running now is thrown away.
    void Stop();
    bool Running() const { return running_; }
    // A check of every site now, unless one is under way.
    void CheckNow();
    bool Checking() const { return !steps_.empty() || stepRunning_; }

    // How long one request may take before it is given up (the site counts as not answering).
    void SetRequestLimit(std::chrono::milliseconds limit) { requestLimit_ = limit; }

    // What the rules know of a site; null for a site not watched.
    const SiteWatchState* State(const std::string& siteId) const;
    // Called after each site's check, with its id.
    std::function<void(const std::string& siteId)> OnSiteChecked;

private:
    struct Site {
        WatchedSite site;
        SiteWatchState state{};
        std::vector<HistoryPage> pages{}; // the busiest pages, from the last page list
        std::int64_t pagesAt = 0; // when that list came; 0: never
        SiteCheck check{}; // the check under way
        bool hoursIncomplete = false; // a page's hours did not come
    };
    using Step = std::function<void()>;

    void QueueCheckOf(const std::string& siteId);
    void ScheduleNextStep(std::chrono::milliseconds delay);
    void RunNextStep();
    // Runs one request with the time limit; false when the watcher stopped meanwhile.
    bool Request(const std::function<void()>& request);
    void FinishCheck(const std::string& siteId);
    Site* Find(const std::string& siteId);

    WatcherContext context_;
    WatchThresholds thresholds_;
    std::vector<Site> sites_;
    std::deque<Step> steps_;
    QTimer* intervalTimer_;
    QTimer* stepTimer_;
    std::chrono::milliseconds requestLimit_{20000};
    bool running_ = false;
    bool stepRunning_ = false;
    // Changes with every Stop, so a request that returns afterwards knows its answer is void.
    unsigned generation_ = 0;
};

} // namespace watch
