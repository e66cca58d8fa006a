#include "watch/WatchRules.h"

#include "counter/CounterErrors.h"
#include "counter/CounterProtocol.h"
#include "watch/NoticeTexts.h"

#include <algorithm>

namespace watch {
namespace {

struct Hours {
    std::int64_t current; // the hour running at the check, its views so far
    std::int64_t last; // the last whole hour
};

Hours HoursAt(std::int64_t now)
{
    const std::int64_t current = HourOf(now);
    return {current, current - kSecondsPerHour};
}

// The first hour the counter is known to have kept: its first hour with hits in what it sent.
std::int64_t FirstKnownHour(const SiteCheck& check, const HourSeries& series)
{
    const std::int64_t site = check.site ? check.site->hours.FirstHourWithHits() : -1;
    return site >= 0 ? site : series.hours.FirstHourWithHits();
}

// No view in each of the last `dropHours` whole hours, each of which usually has views, and
// none so far in this one.
bool DropStarts(const HourSeries& series, const Hours& at, const WatchThresholds& t, std::int64_t firstKnown,
    double& usualOfFirst)
{
    if (HitsAt(series.hours, at.current) > 0)
        return false;
    for (int back = 1; back <= t.dropHours; ++back) {
        const std::int64_t hour = at.current - back * kSecondsPerHour;
        if (HitsAt(series.hours, hour) > 0)
            return false;
        const std::optional<double> usual = UsualHits(series.hours, hour, t.usualWeeks, firstKnown);
        if (!usual || *usual < t.dropMinimumUsual)
            return false;
        if (back == t.dropHours)
            usualOfFirst = *usual;
    }
    return true;
}

// A drop goes on until a view is counted again; a quiet hour does not end it.
bool DropGoesOn(const HourSeries& series, const Hours& at)
{
    return HitsAt(series.hours, at.current) == 0 && HitsAt(series.hours, at.last) == 0;
}

void FindSpike(const HourSeries& site, const Hours& at, const WatchThresholds& t, std::int64_t firstKnown, Findings& f)
{
    // The hour running counts too: its views so far only grow, so a spike shows before it ends.
    for (const std::int64_t hour : {at.last, at.current}) {
        const std::optional<double> usual = UsualHits(site.hours, hour, t.usualWeeks, firstKnown);
        const std::int64_t hits = HitsAt(site.hours, hour);
        if (usual && hits >= t.spikeFactor * *usual && hits >= *usual + static_cast<double>(t.spikeMargin)
            && (!f.spike || hits > f.spikeHits)) {
            f.spike = true;
            f.spikeHits = hits;
            f.spikeUsual = *usual;
            f.spikeThisHour = hour == at.current;
        }
    }
}

// Reads the check's hours into the findings and the state's list of series that dropped.
void FindInHours(SiteWatchState& state, const SiteCheck& check, const WatchThresholds& t, Findings& f)
{
    if (!check.site) {
        // Hours unknown this time: what was found in them stands until a check brings them.
        const Findings counter = f;
        f = state.findings;
        f.counterDown = counter.counterDown;
        f.lastAnswer = counter.lastAnswer;
        return;
    }
    const Hours at = HoursAt(check.now);
    std::set<std::string> dropped;
    const auto look = [&](const HourSeries& series, bool isSite) {
        const std::int64_t firstKnown = FirstKnownHour(check, series);
        double usual = 0;
        const bool was = state.dropped.contains(series.page);
        if (!(was ? DropGoesOn(series, at) : DropStarts(series, at, t, firstKnown, usual)))
            return;
        dropped.insert(series.page);
        if (was) // the usual it was noticed with
            usual = isSite ? state.findings.siteUsual : state.findings.pageUsual;
        if (isSite) {
            f.siteDropped = true;
            f.siteUsual = usual;
        } else {
            if (f.droppedPages.empty())
                f.pageUsual = usual;
            f.droppedPages.push_back(series.page);
        }
    };
    look(*check.site, true);
    for (const HourSeries& page : check.pages)
        look(page, false);
    state.dropped = std::move(dropped);
    FindSpike(*check.site, at, t, FirstKnownHour(check, *check.site), f);
}

} // namespace

CounterAnswer ClassifyCounterAnswer(const std::optional<std::string>& answer)
{
    if (!answer)
        return {.kind = CounterAnswer::Kind::NoAnswer};
    if (*answer == counter::kOk)
        return {.kind = CounterAnswer::Kind::Ok};
    if (counter::CounterErrorText(*answer))
        return {.kind = CounterAnswer::Kind::ErrorWord, .text = *answer};
    return {.kind = CounterAnswer::Kind::Other};
}

HourSpan HoursWanted(std::int64_t now, const WatchThresholds& thresholds)
{
    const std::int64_t current = HourOf(now);
    const std::int64_t oldest = current - thresholds.dropHours * kSecondsPerHour - thresholds.usualWeeks * kSecondsPerWeek;
    return {oldest, current};
}

std::int64_t HitsAt(const HourlyHits& series, std::int64_t hour)
{
    if (series.hits.empty() || hour < series.span.fromHour || hour > series.span.toHour)
        return 0;
    return series.hits[static_cast<std::size_t>((hour - series.span.fromHour) / kSecondsPerHour)];
}

std::optional<double> UsualHits(const HourlyHits& series, std::int64_t hour, int weeks, std::int64_t firstKnownHour)
{
    std::vector<std::int64_t> same;
    for (int week = 1; week <= weeks; ++week) {
        const std::int64_t earlier = hour - week * kSecondsPerWeek;
        if (earlier < series.span.fromHour || firstKnownHour < 0 || earlier < firstKnownHour)
            break;
        same.push_back(HitsAt(series, earlier));
    }
    if (same.empty())
        return std::nullopt;
    std::sort(same.begin(), same.end());
    const std::size_t middle = same.size() / 2;
    if (same.size() % 2 == 1)
        return static_cast<double>(same[middle]);
    return (static_cast<double>(same[middle - 1]) + static_cast<double>(same[middle])) / 2;
}

std::optional<Notice> ApplyCheck(SiteWatchState& state, const std::string& siteId, const std::string& siteName,
    const SiteCheck& check, const WatchThresholds& thresholds)
{
    Findings f;
    state.failedChecksInRow = check.counter.kind == CounterAnswer::Kind::Ok ? 0 : state.failedChecksInRow + 1;
    f.counterDown = state.failedChecksInRow >= thresholds.failedChecks;
    f.lastAnswer = check.counter;
    FindInHours(state, check, thresholds, f);
    state.findings = f;

    SiteEntry& entry = state.entry;
    if (entry.muted) {
        // Unmuted again, a site that is still not normal is told of anew.
        entry.dropNoticed = entry.spikeNoticed = false;
        return std::nullopt;
    }
    const bool drop = f.Dropped();
    std::optional<NoticeKind> due;
    if (drop && !entry.dropNoticed)
        due = NoticeKind::Drop;
    else if (f.spike && !entry.spikeNoticed)
        due = NoticeKind::Spike;
    else if (!drop && !f.spike && (entry.dropNoticed || entry.spikeNoticed))
        due = NoticeKind::Back;
    if (!due) {
        // One kind over while the other goes on: the site is not back yet, so nothing to say.
        entry.dropNoticed = entry.dropNoticed && drop;
        entry.spikeNoticed = entry.spikeNoticed && f.spike;
        return std::nullopt;
    }
    if (entry.lastNoticeAt != 0 && check.now - entry.lastNoticeAt < kSecondsPerHour)
        return std::nullopt;

    Notice notice{.siteId = siteId, .kind = *due};
    NoticeText text;
    switch (*due) {
    case NoticeKind::Drop:
        text = DropText(siteName, f, thresholds);
        entry.dropNoticed = true;
        entry.spikeNoticed = entry.spikeNoticed && f.spike;
        break;
    case NoticeKind::Spike:
        text = SpikeText(siteName, f);
        entry.spikeNoticed = true;
        entry.dropNoticed = entry.dropNoticed && drop;
        break;
    case NoticeKind::Back:
        text = BackText(siteName, entry.dropNoticed);
        entry.dropNoticed = entry.spikeNoticed = false;
        break;
    }
    notice.summary = std::move(text.summary);
    notice.body = std::move(text.body);
    entry.lastNoticeAt = check.now;
    return notice;
}

} // namespace watch
