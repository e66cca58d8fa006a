#pragma once

// When a watched site deserves a notice. Each check of a site brings the counter's answer to
// the server check and, when it works, the recent hours of the whole site and of its busiest
// pages; the rules compare them with the usual for that hour of the week and decide whether
// the owner is told of a drop, a spike, or the site being back to normal. Values in, a notice
// or none out; the clock is the check's own time.

#include "history/HistoryAnswer.h"
#include "watch/WatchSettings.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace watch {

inline constexpr std::int64_t kSecondsPerWeek = 7 * 24 * kSecondsPerHour;

// How the counter answered the server check of one watch check.
struct CounterAnswer {
    enum class Kind {
        Ok, // exactly "OK": views can be stored
        ErrorWord, // one of the counter's own error words, in `text`
        Other, // something else (a web page, say): the address holds no counter of ours
        NoAnswer, // no connection, an error status, no answer in time
    };
    Kind kind = Kind::Ok;
    std::string text{}; // the error word
};
CounterAnswer ClassifyCounterAnswer(const std::optional<std::string>& answer);

// The hours of the whole site (an empty `page`) or of one page.
struct HourSeries {
    std::string page{}; // the page's address; empty for the whole site
    HourlyHits hours{};
};

// What one check of a site brought.
struct SiteCheck {
    std::int64_t now = 0; // when the check ran, Unix seconds
    CounterAnswer counter{};
    // The site's hours, when the counter gave them: the last `usualWeeks` weeks and the hours
    // since (HoursWanted). Absent when it did not, the hours rules then wait for a check that does.
    std::optional<HourSeries> site{};
    std::vector<HourSeries> pages{};
};

// The span a check asks for: every hour the rules read at `now`.
HourSpan HoursWanted(std::int64_t now, const WatchThresholds& thresholds);

// The usual hits of the hour that starts at `hour`: the median of the same hour of each of the
// last `weeks` weeks that lie inside the series and not before `firstKnownHour` (the hours
// before the counter kept any are unknown, not empty). Nothing when no such week exists.
std::optional<double> UsualHits(const HourlyHits& series, std::int64_t hour, int weeks, std::int64_t firstKnownHour);

// The hits of one hour of the series; 0 outside it.
std::int64_t HitsAt(const HourlyHits& series, std::int64_t hour);

enum class NoticeKind { Drop, Spike, Back };

// Why a site is not normal, for the notice's words.
struct Findings {
    bool counterDown = false; // the counter failed `failedChecks` checks in a row
    CounterAnswer lastAnswer; // its answer to the last of them
    bool siteDropped = false;
    double siteUsual = 0; // the site's usual for the first empty hour of its drop
    std::vector<std::string> droppedPages; // in the order the check listed them
    double pageUsual = 0; // the first dropped page's
    bool spike = false;
    std::int64_t spikeHits = 0;
    double spikeUsual = 0;
    bool spikeThisHour = false; // in the hour still running, not the last whole one

    bool Dropped() const { return counterDown || siteDropped || !droppedPages.empty(); }
};

struct Notice {
    std::string siteId;
    NoticeKind kind = NoticeKind::Drop;
    std::string summary{}; // one line
    std::string body{};
};

// What the rules remember of a site between checks.
struct SiteWatchState {
    SiteEntry entry; // muted, what was noticed, when the last notice went out
    int failedChecksInRow = 0;
    // The series ("" the site, else the page's address) whose drop goes on: it ends only when
    // a view is counted again, not when the hour becomes a quiet one.
    std::set<std::string> dropped{};
    // What the last check found, for a view of every site's state.
    Findings findings{};
};

// Applies one check to the site's state and gives the notice it calls for, if any: a drop or a
// spike once until the site is back, then one that it is back; never two within an hour; none
// for a muted site. A notice held back by the hour is reconsidered at the next check.
std::optional<Notice> ApplyCheck(SiteWatchState& state, const std::string& siteId, const std::string& siteName,
    const SiteCheck& check, const WatchThresholds& thresholds);

} // namespace watch
