/*
 * Turns the counter's history answer into one hit total per hour of a requested span.
 * ReadHistoryAnswer first checks for "OK" and a valid span. It then sizes the hits vector with
 * HourCount and passes each two-value record through ReadCountValue, adding the count to its
 * hour's slot with SaturatingAdd. The hour helpers round seconds down or up to whole hours for the
 * span and bar code that uses them.
 */
#include "history/HistoryAnswer.h"

#include "counter/CounterProtocol.h"
#include "text/TextRoutines.h"

#include <limits>
#include <optional>

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

} // namespace

std::optional<std::int64_t> ReadCountValue(std::string_view field)
{
    field = TrimControls(field);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = TrimControls(field.substr(1, field.size() - 2));
    if (field.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // The check comes before the multiply: value * 10 + digit stays within kLargest exactly
        // when value is at most (kLargest - digit) / 10. So 9223372036854775807 parses, and any
        // further digit returns nothing.
        if (value > (kLargest - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool IsValidSpan(HourSpan span)
{
    return span.fromHour % kSecondsPerHour == 0 && span.toHour % kSecondsPerHour == 0 && span.fromHour <= span.toHour
        && (span.toHour / kSecondsPerHour - span.fromHour / kSecondsPerHour) < kMaxHistoryHours;
}

std::int64_t HourCount(HourSpan span)
{
    return span.toHour / kSecondsPerHour - span.fromHour / kSecondsPerHour + 1;
}

std::int64_t HourOf(std::int64_t seconds)
{
    const std::int64_t hour = seconds / kSecondsPerHour * kSecondsPerHour;
    // Division truncates toward zero, so a negative second is rounded up. For -1 the product is 0,
    // which is past -1, so one hour is taken off to give -3600.
    return hour > seconds ? hour - kSecondsPerHour : hour;
}

std::int64_t FirstHourFrom(std::int64_t seconds)
{
    const std::int64_t hour = HourOf(seconds);
    // A second already on the hour stays as it is; 3601 gives HourOf 3600 and so 7200.
    return hour == seconds ? hour : hour + kSecondsPerHour;
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b)
{
    // The comparison is made against kLargest - b, so a sum that would pass the largest int64 is
    // never formed; counts here are zero or more.
    return a > kLargest - b ? kLargest : a + b;
}

std::int64_t HourlyHits::FirstHourWithHits() const
{
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (hits[i] > 0)
            return span.fromHour + static_cast<std::int64_t>(i) * kSecondsPerHour;
    return -1;
}

HourlyHits ReadHistoryAnswer(std::string_view answer, HourSpan span)
{
    HourlyHits result{.kept = counter::HoldsOk(answer), .span = span, .hits = {}};
    if (!result.kept || !IsValidSpan(span))
        return result;
    // There is one zero per hour, with both ends included: a span from 0 to 7200 gets three slots.
    result.hits.assign(static_cast<std::size_t>(HourCount(span)), 0);
    // Exactly the values of an hour record.
    static_assert(counter::At(counter::HourRecord::ValueCount) == 2);
    ForEachPairRecord(answer, [&](std::string_view first, std::string_view second) {
        const std::optional<std::int64_t> hour = ReadCountValue(first);
        const std::optional<std::int64_t> count = ReadCountValue(second);
        if (!hour || !count || *hour % kSecondsPerHour != 0 || *hour < span.fromHour || *hour > span.toHour)
            return;
        // The checks above keep the index between 0 and HourCount - 1. An hour repeated in the
        // answer lands in the same slot and adds up.
        std::int64_t& sum = result.hits[static_cast<std::size_t>((*hour - span.fromHour) / kSecondsPerHour)];
        sum = SaturatingAdd(sum, *count);
    });
    return result;
}
