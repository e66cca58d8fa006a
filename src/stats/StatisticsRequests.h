#pragma once

// What the statistics ask of a counter, as values: the server check, the two lists and the
// deletion. Nothing here shows anything; the statistics panel shows what comes back.

#include "counter/CounterSite.h"
#include "net/HttpClient.h"
#include "stats/StatisticsAnswer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CounterCheck {
    bool ok = false; // the answer was exactly "OK"
    // What the owner can fix, when the counter answered one of its error or refusal words;
    // empty otherwise.
    std::string problem;
};
CounterCheck CheckCounter(net::HttpClient& client, const counter::Site& site);

// The referers of one page: the positions chosen in the two combo boxes, counted from 0.
struct RefererQuery {
    int queryType = 0; // none, domains, keywords
    int refererType = 0; // no advertising sites, advertising sites
    std::string pageCode;
    bool operator==(const RefererQuery&) const = default;
};

// The answer of a list request, read, when it holds "OK"; nothing when the request failed, the
// answer held no "OK" or reading it failed.
std::optional<StatisticsAnswer> RequestPageList(net::HttpClient& client, const counter::Site& site);
std::optional<StatisticsAnswer> RequestReferers(
    net::HttpClient& client, const counter::Site& site, const RefererQuery& query);

// True only when the counter answered exactly "OK".
bool RequestDeletion(net::HttpClient& client, const counter::Site& site, const std::string& deleteList);
// The page codes of the rows to delete, in list order, as "deleteids" takes them: joined by
// ","; a code goes in without a comma while the list is still empty, so empty codes in front
// add nothing, and later ones a bare comma.
std::string DeleteListOf(const std::vector<std::string_view>& pageCodes);
