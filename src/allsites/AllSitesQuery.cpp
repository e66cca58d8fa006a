/*
 * Spreads the sites over up to atOnce worker threads that share one atomic cursor; each worker
 * takes the next site index, asks that site through its own client, and posts the finished row
 * back to this object's thread by a queued call. A generation number carried with each posted row
 * lets Cancel and Start discard rows from an earlier run. pending_ counts the rows still due, and
 * Finished fires when it reaches zero or when a cancel leaves some undone. Start always cancels
 * and joins first, so sites_ is never replaced while a worker reads it.
 */
#include "allsites/AllSitesQuery.h"

#include <QDateTime>
#include <QMetaObject>

namespace allsites {

TAllSitesQuery::TAllSitesQuery(QueryOptions options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
{
    if (!options_.clock)
        options_.clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    // At least one worker, so a non-empty list is always asked.
    options_.atOnce = std::max(options_.atOnce, 1);
}

TAllSitesQuery::~TAllSitesQuery()
{
    cancelled_ = true;
    JoinWorkers();
}

void TAllSitesQuery::JoinWorkers()
{
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

void TAllSitesQuery::Cancel()
{
    // Set before joining, so each worker's pump ends its request and the worker stops taking
    // sites.
    cancelled_ = true;
    JoinWorkers();
    ++generation_; // rows still on their way to this thread are dropped
    if (pending_ > 0) {
        pending_ = 0;
        emit Finished();
    }
}

void TAllSitesQuery::Start(const std::vector<SiteEntry>& sites)
{
    Cancel();
    cancelled_ = false;
    sites_ = sites;
    rows_.clear();
    for (const SiteEntry& site : sites)
        rows_.push_back({site, {Health::Asking, QStringLiteral("Asking..."), {}}, std::nullopt});
    pending_ = static_cast<int>(sites.size());
    next_ = 0;
    if (sites.empty()) {
        emit Finished();
        return;
    }
    const std::int64_t now = options_.clock();
    const GlanceBounds glance = MakeGlanceBounds(now, options_.zone);
    const int workers = std::min<int>(options_.atOnce, static_cast<int>(sites.size()));
    for (int i = 0; i < workers; ++i)
        workers_.emplace_back(&TAllSitesQuery::Work, this, generation_, glance, now);
}

void TAllSitesQuery::Work(unsigned generation, GlanceBounds glance, std::int64_t now)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::time_point::max();
    bool timedOut = false;
    net::HttpClient* self = nullptr;
    // The client's own limits only notice a silent server; the request limit bounds the whole
    // request, a trickling answer included.
    net::HttpClient http(
        [&] {
            // Runs on the worker during its request; a cancel or a passed deadline disconnects
            // this worker's client.
            if (cancelled_ || Clock::now() > deadline) {
                // A cancel is not reported as a timeout.
                timedOut = !cancelled_;
                self->Disconnect();
            }
        },
        options_.limits);
    // The pump reaches the client through self, which can only be set once the client exists.
    self = &http;
    for (;;) {
        // The atomic increment hands each index to one worker only.
        const std::size_t index = next_++;
        if (index >= sites_.size() || cancelled_)
            return;
        // Each request gets the whole limit: AskSite makes two, one after the other.
        SiteAnswers answers = AskSite(http, sites_[index].site, glance, [&] {
            timedOut = false;
            deadline = Clock::now() + options_.requestLimit;
        });
        if (cancelled_)
            return;
        if (timedOut) {
            // The request given up was the last one made: the check, or the buckets after it.
            net::RequestFailure& failure
                = answers.check.answer ? answers.buckets.reply.failure : answers.check.failure;
            failure.cause = net::FailureCause::NoData;
            failure.limit = options_.requestLimit.count();
        }
        SiteRow row{sites_[index], VerdictOf(answers, now), FiguresOf(glance, answers)};
        QMetaObject::invokeMethod(
            this,
            [this, generation, index, row = std::move(row)]() mutable {
                // Rows from a run that has since been cancelled or restarted carry an older
                // generation and are dropped.
                if (generation != generation_ || index >= rows_.size())
                    return;
                rows_[index] = std::move(row);
                emit RowAnswered(static_cast<int>(index));
                if (--pending_ == 0)
                    emit Finished();
            },
            Qt::QueuedConnection);
    }
}

} // namespace allsites
