#pragma once

// Asking every site's counter for its row of the all-sites table. A few sites are asked at
// once, each on a worker thread with an HTTP client of its own and a time limit for each
// request, so a dead site costs one slot for that long and never holds the others; each row
// is handed to the window's thread as soon as its answers are in.

#include "allsites/GlanceFigures.h"
#include "allsites/SiteAnswers.h"
#include "counter/CounterSite.h"
#include "net/HttpClient.h"

#include <QObject>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace allsites {

// A site as the table lists it: the owner's name for it and how its counter is reached.
struct SiteEntry {
    std::string name;
    counter::Site site;
    bool operator==(const SiteEntry&) const = default;
};

struct SiteRow {
    SiteEntry entry;
    SiteVerdict verdict; // Health::Asking until the answers are in
    std::optional<SiteFigures> figures; // when the counter gave its buckets
};

struct QueryOptions {
    int atOnce = 4; // sites asked at the same time
    std::chrono::milliseconds requestLimit{10000}; // each request, from its start to its answer
    net::HttpLimits limits{}; // of each worker's client (the certificates to trust, the size cap)
    std::function<std::int64_t()> clock; // Unix seconds; empty: this computer's
    QTimeZone zone = QTimeZone::systemTimeZone(); // whose midnights end the days
};

class TAllSitesQuery : public QObject {
    Q_OBJECT
public:
    explicit TAllSitesQuery(QueryOptions options = {}, QObject* parent = nullptr);
    // Ends the requests under way at once and waits for the workers.
    ~TAllSitesQuery() override;

    // Forgets any rows and asks every site afresh; rows come in by RowAnswered.
    void Start(const std::vector<SiteEntry>& sites);
    // Ends the requests under way; rows not answered stay Asking.
    void Cancel();
    bool Running() const { return pending_ > 0; }

    const std::vector<SiteRow>& Rows() const { return rows_; }

signals:
    void RowAnswered(int index);
    void Finished();

private:
    void Work(unsigned generation, GlanceBounds glance, std::int64_t now);
    void JoinWorkers();

    QueryOptions options_;
    std::vector<SiteRow> rows_;
    int pending_ = 0;
    std::vector<std::thread> workers_;
    std::vector<SiteEntry> sites_; // read by the workers; changed only while none runs
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> cancelled_{false};
    unsigned generation_ = 0;
};

} // namespace allsites
