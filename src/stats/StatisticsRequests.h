#pragma once

// What the statistics ask of a counter, as values: the server check, the two lists and the
// deletion. Nothing here shows anything; the statistics panel shows what comes back, and says
// what failed in the counter's words (counter::FailureSentence).

#include "counter/CounterSite.h"
#include "history/HistoryAnswer.h"
#include "net/HttpClient.h"
#include "stats/StatisticsAnswer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An action the counter confirms with exactly "OK": the server check and the deletion.
struct CounterConfirmation {
    bool ok = false; // the answer was exactly "OK"
    // Why not, when not ok: the request's failure, or the answer it brought (an error word of
    // the counter among them).
    net::RequestFailure failure;
};
CounterConfirmation CheckCounter(net::HttpClient& client, const counter::Site& site);

// The referers of one page: the positions chosen in the two combo boxes, counted from 0.
struct RefererQuery {
    int queryType = 0; // none, domains, keywords
    int refererType = 0; // no advertising sites, advertising sites
    std::string pageCode;
    bool operator==(const RefererQuery&) const = default;
};

// The answer of a list request, read, when it holds "OK"; nothing when the request failed, the
// answer held no "OK" or reading it failed, with why.
struct ListReply {
    std::optional<StatisticsAnswer> answer;
    net::RequestFailure failure;
    // The counter answered as one of an earlier version answers an action it does not know.
    bool notSupported = false;
};
ListReply RequestPageList(net::HttpClient& client, const counter::Site& site);
ListReply RequestReferers(net::HttpClient& client, const counter::Site& site, const RefererQuery& query);
// Every page with its hits of all time and of `hours` (action 9).
ListReply RequestPeriodPageList(net::HttpClient& client, const counter::Site& site, const HourSpan& hours);
// The referers of a page, or of the whole site for the page code counter::kAllPages, of the
// UTC days that overlap `hours`, or of all time without them (action 10).
ListReply RequestPeriodReferers(
    net::HttpClient& client, const counter::Site& site, const RefererQuery& query, const std::optional<HourSpan>& hours);
// Whether the referers of the UTC days that overlap `hours` can be set against the hits of
// `hours`: not for a day or less that does not run from UTC midnight to UTC midnight, whose
// referer days take in hours of another day (a local "today" off UTC).
bool ReferersMatchHours(const HourSpan& hours);

// Confirmed only when the counter answered exactly "OK".
CounterConfirmation RequestDeletion(net::HttpClient& client, const counter::Site& site, const std::string& deleteList);
// The page codes of the rows to delete, in list order, as "deleteids" takes them: joined by
// ","; a code goes in without a comma while the list is still empty, so empty codes in front
// add nothing, and later ones a bare comma.
std::string DeleteListOf(const std::vector<std::string_view>& pageCodes);
