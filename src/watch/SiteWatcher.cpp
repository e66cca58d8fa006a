/*
 * Checks each watched site as a chain of steps kept on a deque: one request per step. Each step is
 * started by a single-shot timer, so the event loop runs between steps, and it waits while
 * mayRequest says no. A site's first step asks for the counter's state. On Ok it pushes the hours
 * step to the front of the deque, and that step in turn pushes the page-list step, the per-page
 * steps and FinishCheck. One site's steps therefore run before the next site's. FinishCheck gives
 * the gathered SiteCheck to ApplyCheck, saves a changed entry and passes any notice on. Stop
 * changes generation_, so a request that returns afterwards drops its answer.
 */
#include "watch/SiteWatcher.h"

#include "counter/CounterRequests.h"
#include "stats/StatisticsRequests.h"
#include "ui/UnexpectedError.h"

#include <QTimer>

#include <algorithm>
#include <charconv>

namespace watch {
namespace {

// The page list changes slowly and can be long, so a check asks for it only this often.
constexpr std::int64_t kPageListAge = 6 * kSecondsPerHour;
// A request the window's own work holds back is tried again after this long.
constexpr std::chrono::milliseconds kWaitForClient{1000};

std::int64_t HitsOf(std::string_view text)
{
    std::int64_t hits = 0;
    // If the text is not a number or overflows, from_chars leaves hits at 0, and BusiestPages then
    // skips the row.
    std::from_chars(text.data(), text.data() + text.size(), hits);
    return hits;
}

// The `count` pages with most hits (ties in list order), pages without hits left out.
std::vector<HistoryPage> BusiestPages(const StatisticsAnswer& list, int count)
{
    struct Row {
        std::size_t index;
        std::int64_t hits;
    };
    std::vector<Row> rows;
    const CellTable& table = list.rows;
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        const std::int64_t hits = HitsOf(table.Cell(row, static_cast<std::size_t>(PageCell::Hits)));
        if (hits > 0 && !table.Cell(row, static_cast<std::size_t>(PageCell::PageCode)).empty())
            rows.push_back({row, hits});
    }
    // A negative count keeps nothing; a count larger than the number of rows keeps them all.
    const std::size_t kept = std::min(rows.size(), static_cast<std::size_t>(std::max(count, 0)));
    // partial_sort is not stable, so the index breaks ties: rows 2 and 7 with 5 hits each come out
    // as row 2 first.
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end(),
        [](const Row& a, const Row& b) { return a.hits != b.hits ? a.hits > b.hits : a.index < b.index; });
    std::vector<HistoryPage> pages;
    for (std::size_t i = 0; i < kept; ++i)
        pages.push_back({std::string(table.Cell(rows[i].index, static_cast<std::size_t>(PageCell::PageCode))),
            std::string(table.Cell(rows[i].index, static_cast<std::size_t>(PageCell::Url)))});
    return pages;
}

} // namespace

std::string SiteNameOf(const std::string& siteUrl)
{
    const std::size_t scheme = siteUrl.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t end = siteUrl.find_first_of("/?#", start);
    std::string host = siteUrl.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (const std::size_t at = host.rfind('@'); at != std::string::npos)
        host.erase(0, at + 1);
    return host.empty() ? siteUrl : host;
}

TSiteWatcher::TSiteWatcher(WatcherContext context, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      intervalTimer_(new QTimer(this)),
      stepTimer_(new QTimer(this))
{
    // Used until SetInterval changes it.
    intervalTimer_->setInterval(std::chrono::minutes(15));
    connect(intervalTimer_, &QTimer::timeout, this, [this] { CheckNow(); });
    stepTimer_->setSingleShot(true);
    connect(stepTimer_, &QTimer::timeout, this, [this] { RunNextStep(); });
}

TSiteWatcher::~TSiteWatcher() = default;

void TSiteWatcher::SetSites(const std::vector<std::pair<WatchedSite, SiteEntry>>& sites)
{
    std::vector<Site> kept;
    for (const auto& [site, entry] : sites) {
        // Find searches the old list, which stays in place until the assignment at the end; the
        // entries moved out of it are discarded with it.
        Site* known = Find(site.id);
        if (known && known->site.siteUrl == site.siteUrl) {
            kept.push_back(std::move(*known));
            kept.back().site = site;
            // Only muted is taken from the given entry. The noticed flags and counts of the
            // running state are kept.
            kept.back().state.entry.muted = entry.muted;
        } else {
            // A new address is another counter: what was known of the old one does not hold.
            kept.push_back({.site = site, .state = {.entry = entry}});
        }
    }
    // A site left out is forgotten; a step still queued for it finds no site and returns.
    sites_ = std::move(kept);
}

void TSiteWatcher::SetThresholds(const WatchThresholds& thresholds)
{
    thresholds_ = thresholds;
}

void TSiteWatcher::SetInterval(std::chrono::minutes interval)
{
    intervalTimer_->setInterval(interval);
}

void TSiteWatcher::SetMuted(const std::string& siteId, bool muted)
{
    Site* site = Find(siteId);
    if (!site || site->state.entry.muted == muted)
        return;
    SiteEntry& entry = site->state.entry;
    entry.muted = muted;
    // A muted site is not checked; unmuted, what is still wrong with it is told anew.
    entry.dropNoticed = entry.spikeNoticed = false;
    if (context_.saveEntry)
        context_.saveEntry(siteId, entry);
}

void TSiteWatcher::Start()
{
    running_ = true;
    intervalTimer_->start();
    // The first check starts right away, not one interval later.
    CheckNow();
}

void TSiteWatcher::Stop()
{
    running_ = false;
    ++generation_;
    intervalTimer_->stop();
    stepTimer_->stop();
    steps_.clear();
}

void TSiteWatcher::CheckNow()
{
    // A timeout that comes during a long check is skipped, not queued.
    if (Checking())
        return;
    for (const Site& site : sites_)
        if (!site.state.entry.muted && !site.site.siteUrl.empty())
            QueueCheckOf(site.site.id);
    // Zero delay still runs the first step from the event loop, not inside CheckNow.
    ScheduleNextStep(std::chrono::milliseconds(0));
}

const SiteWatchState* TSiteWatcher::State(const std::string& siteId) const
{
    for (const Site& site : sites_)
        if (site.site.id == siteId)
            return &site.state;
    return nullptr;
}

TSiteWatcher::Site* TSiteWatcher::Find(const std::string& siteId)
{
    for (Site& site : sites_)
        if (site.site.id == siteId)
            return &site;
    return nullptr;
}

void TSiteWatcher::ScheduleNextStep(std::chrono::milliseconds delay)
{
    // With the deque empty the chain ends until the next CheckNow.
    if (!steps_.empty())
        stepTimer_->start(delay);
}

void TSiteWatcher::RunNextStep()
{
    // This guard keeps a second step from starting while another step's request is still in
    // progress.
    if (steps_.empty() || stepRunning_)
        return;
    // With no mayRequest, a request may always start. A no leaves the step at the front and
    // retries after one second.
    if (context_.mayRequest && !context_.mayRequest()) {
        ScheduleNextStep(kWaitForClient);
        return;
    }
    // The step is popped before it runs, so the steps it pushes to the front run next.
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    RunGuarded(step);
    // Back to the event loop between two requests, so the window's own work comes first.
    ScheduleNextStep(std::chrono::milliseconds(0));
}

bool TSiteWatcher::Request(const std::function<void()>& request)
{
    const unsigned generation = generation_;
    // The deadline fires only if events are processed while request() runs. It then disconnects
    // the client, so one request costs at most requestLimit_.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] {
        if (stepRunning_)
            context_.http.Disconnect();
    });
    deadline.start(requestLimit_);
    stepRunning_ = true;
    request();
    stepRunning_ = false;
    deadline.stop();
    // False when Stop ran during the request. Callers then return without touching any state.
    return generation == generation_;
}

// One check of a site: the counter's state, then its hours, then its busiest pages' hours.
// Each request is a step of its own; a site whose counter fails is not asked further.
void TSiteWatcher::QueueCheckOf(const std::string& siteId)
{
    steps_.push_back([this, siteId] {
        Site* site = Find(siteId);
        if (!site)
            return;
        const counter::Site url{site->site.siteUrl, site->site.key}; // signed with its key
        std::optional<std::string> answer;
        if (!Request([&] { answer = counter::PostActionAnswer(context_.http, url, counter::Action::Check).answer; }))
            return;
        // The pointer taken before the request is not reused, because sites_ may have been
        // replaced meanwhile.
        if (!(site = Find(siteId)))
            return;
        site->check = SiteCheck{.now = context_.clock(), .counter = ClassifyCounterAnswer(answer)};
        // When the answer is not Ok, the check has no hours, and ApplyCheck keeps the hour
        // findings from earlier checks.
        if (site->check.counter.kind != CounterAnswer::Kind::Ok) {
            FinishCheck(siteId);
            return;
        }
        steps_.push_front([this, siteId, url] {
            HistoryReply reply;
            // check.now comes from the counter step, so every request of one check asks for the
            // same span.
            const HourSpan span = HoursWanted(Find(siteId) ? Find(siteId)->check.now : context_.clock(), thresholds_);
            if (!Request([&] { reply = RequestHistory(context_.http, url, counter::kAllPages, span); }))
                return;
            Site* site = Find(siteId);
            if (!site)
                return;
            if (reply.outcome != HistoryReply::Outcome::Hours) {
                // A counter of an earlier version keeps no hours; its state is watched alone.
                FinishCheck(siteId);
                return;
            }
            // An empty page marks the whole-site series.
            site->check.site = HourSeries{.page = {}, .hours = std::move(reply.hours)};
            steps_.push_front([this, siteId, url, span] {
                Site* site = Find(siteId);
                if (!site)
                    return;
                const std::int64_t now = site->check.now;
                // A list taken at 10:00 is reused by a check at 15:45 and asked for again at
                // 16:00.
                if (thresholds_.watchedPages > 0 && (site->pagesAt == 0 || now - site->pagesAt >= kPageListAge)) {
                    std::optional<StatisticsAnswer> list;
                    if (!Request([&] { list = RequestPageList(context_.http, url).answer; }))
                        return;
                    if (!(site = Find(siteId)))
                        return;
                    // With no list, pages and pagesAt stay as they were, so the next check asks
                    // again.
                    if (list) {
                        site->pages = BusiestPages(*list, thresholds_.watchedPages);
                        site->pagesAt = now;
                    }
                }
                std::vector<HistoryPage> pages = site->pages;
                // watchedPages may have been lowered since the list came: of 10 cached pages, a
                // limit of 3 keeps the first 3.
                if (pages.size() > static_cast<std::size_t>(thresholds_.watchedPages))
                    pages.resize(static_cast<std::size_t>(thresholds_.watchedPages));
                // FinishCheck is pushed first and the pages in reverse, so the run order is the
                // first page, the second, and so on, then FinishCheck.
                steps_.push_front([this, siteId] { FinishCheck(siteId); });
                for (auto page = pages.rbegin(); page != pages.rend(); ++page)
                    steps_.push_front([this, siteId, url, span, page = *page] {
                        HistoryReply reply;
                        if (!Request([&] { reply = RequestHistory(context_.http, url, page.code, span); }))
                            return;
                        Site* site = Find(siteId);
                        if (!site)
                            return;
                        // One missing page reply marks the check, and FinishCheck then drops every
                        // hour series this check gathered.
                        if (reply.outcome == HistoryReply::Outcome::Hours)
                            site->check.pages.push_back({.page = page.url, .hours = std::move(reply.hours)});
                        else
                            site->hoursIncomplete = true;
                    });
            });
        });
    });
}

void TSiteWatcher::FinishCheck(const std::string& siteId)
{
    Site* site = Find(siteId);
    if (!site)
        return;
    if (site->hoursIncomplete) {
        // Hours of some pages only would read as the others being back: none count this time.
        site->check.site.reset();
        site->check.pages.clear();
    }
    // This snapshot lets the entry be saved only when ApplyCheck changed it.
    const SiteEntry before = site->state.entry;
    const std::optional<Notice> notice
        = ApplyCheck(site->state, site->site.id, site->site.name, site->check, thresholds_);
    const SiteEntry after = site->state.entry;
    // The check is cleared for the site's next round.
    site->check = {};
    site->hoursIncomplete = false;
    if (after != before && context_.saveEntry)
        context_.saveEntry(siteId, after);
    // The notice goes out after the changed entry has been saved.
    if (notice && context_.notify)
        context_.notify(*notice);
    if (OnSiteChecked)
        OnSiteChecked(siteId);
}

} // namespace watch
