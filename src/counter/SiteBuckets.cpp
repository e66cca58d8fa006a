/*
 * Asks the counter for the whole site's hits and robots between ascending bounds and reads the
 * answer back into one Bucket per gap. RequestSiteBuckets sends the bounds as one field and tells
 * an older counter's answer without OK from an unreadable one. ReadSiteBucketsAnswer checks every
 * record against the bounds it was asked for.
 */
#include "counter/SiteBuckets.h"

#include "counter/CounterProtocol.h"
#include "counter/CounterRequests.h"
#include "text/TextRoutines.h"

#include <charconv>
#include <string>

namespace counter {
namespace {

// A value of a record: digits in double quotes.
std::optional<std::int64_t> QuotedCount(std::string_view value)
{
    // Fewer than three characters cannot hold two quotes and a digit, so "" is refused rather than
    // read as 0.
    if (value.size() < 3 || value.front() != '"' || value.back() != '"')
        return std::nullopt;
    value = value.substr(1, value.size() - 2);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < 0)
        return std::nullopt;
    return number;
}

} // namespace

bool AreValidBounds(const std::vector<std::int64_t>& bounds)
{
    // A non-negative first bound followed by strictly rising ones keeps every bound non-negative;
    // {0, 3600, 7200} passes, while {0, 0} and {3600, 0} fail.
    if (bounds.size() < 2 || bounds.size() > kMaxBounds || bounds.front() < 0)
        return false;
    for (std::size_t i = 1; i < bounds.size(); ++i)
        if (bounds[i] <= bounds[i - 1])
            return false;
    return true;
}

std::optional<std::vector<Bucket>> ReadSiteBucketsAnswer(std::string_view answer, const std::vector<std::int64_t>& bounds)
{
    if (!AreValidBounds(bounds) || answer.size() < kEndMarker.size()
        || answer.substr(answer.size() - kEndMarker.size()) != kEndMarker)
        return std::nullopt;
    std::vector<std::string_view> records;
    SplitFields(kRecordSeparator, answer.substr(0, answer.size() - kEndMarker.size()), records);
    // n bounds enclose n - 1 buckets, so three bounds must give exactly two records; any other
    // count means a cut or foreign answer.
    if (records.size() != bounds.size() - 1)
        return std::nullopt;
    std::vector<Bucket> buckets;
    buckets.reserve(records.size());
    std::vector<std::string_view> values;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SplitFields(kValueSeparator, records[i], values);
        if (values.size() != At(BucketRecord::ValueCount))
            return std::nullopt;
        const std::optional<std::int64_t> from = QuotedCount(values[At(BucketRecord::From)]);
        const std::optional<std::int64_t> hits = QuotedCount(values[At(BucketRecord::Hits)]);
        const std::optional<std::int64_t> robots = QuotedCount(values[At(BucketRecord::Robots)]);
        // Each record must start at its own bound, so a record out of place is caught even when
        // the count matches.
        if (!from || !hits || !robots || *from != bounds[i])
            return std::nullopt;
        buckets.push_back({*from, *hits, *robots});
    }
    return buckets;
}

BucketsReply RequestSiteBuckets(net::HttpClient& client, const Site& site, const std::vector<std::int64_t>& bounds)
{
    std::string joined;
    // Bounds go as one field of decimal numbers separated by kValueSeparator, in the order given.
    for (std::int64_t bound : bounds) {
        if (!joined.empty())
            joined += kValueSeparator;
        joined += std::to_string(bound);
    }
    BucketsReply result;
    result.reply = PostActionAnswer(client, site, Action::SiteBuckets, {{field::kBounds, joined}});
    // No answer leaves the outcome at Failed, with reply holding what failed.
    if (!result.reply.answer)
        return result;
    if (!HoldsOk(*result.reply.answer)) {
        result.outcome = BucketsReply::Outcome::NotSupported;
        return result;
    }
    // Invalid bounds also come out as Unreadable, since the reader checks them before anything
    // else.
    std::optional<std::vector<Bucket>> buckets = ReadSiteBucketsAnswer(*result.reply.answer, bounds);
    if (!buckets) {
        result.outcome = BucketsReply::Outcome::Unreadable;
        return result;
    }
    result.outcome = BucketsReply::Outcome::Buckets;
    result.buckets = std::move(*buckets);
    return result;
}

} // namespace counter
