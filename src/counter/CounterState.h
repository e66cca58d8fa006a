#pragma once

// The counter's state (action 6): what waits in its spool and what was lost, when and why.
// An older counter answers BADREQUEST: it has no spool to tell of.

#include "counter/CounterSite.h"
#include "net/HttpClient.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace counter {

struct CounterState {
    std::int64_t now = 0; // the server's clock, Unix seconds
    std::int64_t waiting = 0; // views not yet in the database
    std::int64_t waitingSince = 0; // 0 when none waits
    std::string waitingWhy; // the error word that holds them back; empty: the next write takes them
    std::int64_t lost = 0; // views lost since the counter began
    std::int64_t lostRun = 0; // of them, in the latest run of losses
    std::int64_t lostFirst = 0; // the first and last loss of that run; 0 when none
    std::int64_t lostLast = 0;
    std::string lostWhy;
    std::int64_t historyFrom = 0; // the first hour with hits; 0 when none
    std::int64_t referersFrom = 0; // the first UTC day with referers by day; 0 when none or not kept
};

// The record of an action 6 answer; nothing for any other answer (an older counter's
// BADREQUEST, an error word, a record without the values this program knows).
std::optional<CounterState> ReadStateAnswer(std::string_view answer);

// Asks the counter; nothing when it cannot tell (an older counter) or the request failed.
std::optional<CounterState> RequestCounterState(net::HttpClient& client, const Site& site);

} // namespace counter
