#pragma once

// Asking the counter for its hourly history: action 5 with the page codes, the first and the
// last hour.

#include "counter/CounterSite.h"
#include "history/HistoryAnswer.h"
#include "net/HttpClient.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A page as the page list knows it: the server's code and the address shown for it.
struct HistoryPage {
    std::string code;
    std::string url;
};

// What "pagecods" carries for these pages: their codes joined by ",", or "all" for none; for
// the robots the counter did not count it is counter::kRobots.
std::string PageCodesField(const std::vector<HistoryPage>& pages);

struct HistoryReply {
    enum class Outcome {
        Failed, // no answer: the server could not be reached, or answered with an error status
        NotKept, // an answer without "OK": a counter of an earlier version
        Hours,
    };
    Outcome outcome = Outcome::Failed;
    HourlyHits hours;
    net::RequestFailure failure; // why, when Failed
};

HistoryReply RequestHistory(
    net::HttpClient& client, const counter::Site& site, const std::string& pageCodes, HourSpan span);

// When the counter's hits over time begin, as its state record says: the first hour with hits,
// Unix seconds. Nothing when the counter does not say (an older one does not know the request),
// has no hits yet, or cannot be asked.
std::optional<std::int64_t> RequestHistoryStart(net::HttpClient& client, const counter::Site& site);
std::optional<std::int64_t> ReadHistoryStart(std::string_view answer);
