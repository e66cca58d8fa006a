#pragma once

// Asking the counter for its hourly history: action 5 with the page codes, the first and the
// last hour.

#include "history/HistoryAnswer.h"
#include "net/HttpClient.h"

#include <string>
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
    net::HttpClient& client, const std::string& siteUrl, const std::string& pageCodes, HourSpan span);
