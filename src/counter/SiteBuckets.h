#pragma once

// The whole site's hits and robots in buckets of time (action 8): the overview's bars and the
// all-sites table ask for the current period and the one before in one request. The program
// chooses the bounds (local midnights, month starts, hours), so time zones stay its business.

#include "counter/CounterSite.h"
#include "net/HttpClient.h"
#include "net/Requests.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace counter {

// The most bounds one request may carry; the counter refuses more.
inline constexpr std::size_t kMaxBounds = 400;

struct Bucket {
    std::int64_t from = 0; // its first second
    std::int64_t hits = 0; // counted views
    std::int64_t robots = 0; // robots' views, counted nowhere else
    bool operator==(const Bucket&) const = default;
};

// Bounds the counter takes: 2 to kMaxBounds seconds, strictly ascending, none negative.
bool AreValidBounds(const std::vector<std::int64_t>& bounds);

// The buckets of an answer to `bounds`: exactly one record per bucket, in order, each starting
// at its bound. Nothing for an answer without "OK" or any record out of that form, so that a
// half-read answer never shows as a quiet day.
std::optional<std::vector<Bucket>> ReadSiteBucketsAnswer(std::string_view answer, const std::vector<std::int64_t>& bounds);

struct BucketsReply {
    enum class Outcome {
        Failed, // no answer, see failure
        NotSupported, // an answer without "OK": a counter of an earlier version
        Unreadable, // "OK", but not the buckets asked for
        Buckets,
    };
    Outcome outcome = Outcome::Failed;
    std::vector<Bucket> buckets;
    net::Reply reply; // the answer as received, or what failed
};

// Asks for the buckets between `bounds`, which must be valid.
BucketsReply RequestSiteBuckets(net::HttpClient& client, const Site& site, const std::vector<std::int64_t>& bounds);

} // namespace counter
