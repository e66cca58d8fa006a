#pragma once

// How the sites are watched: how often their counters are asked, when a notice is due, and
// which sites are muted. Kept as INI text in watching.ini beside hsettings.dat, so an older
// program, which never reads it, loses nothing; a value that is missing or out of its range
// reads as its default.

#include <cstdint>
#include <string>

namespace watch {

inline constexpr const char* kWatchFileName = "watching.ini";

struct WatchThresholds {
    int dropHours = 2; // hours in a row without a view before a drop
    int usualWeeks = 4; // the same hour of that many weeks before makes the usual (median)
    // A drop needs a usual of at least this many views an hour, so a quiet hour of a small
    // site is no alarm.
    double dropMinimumUsual = 1;
    double spikeFactor = 3; // a spike is at least this many times the usual...
    std::int64_t spikeMargin = 50; // ...and at least this many views above it
    int failedChecks = 2; // checks in a row the counter answered with an error or not at all
    int watchedPages = 10; // the busiest pages watched one by one besides the whole site

    bool operator==(const WatchThresholds&) const = default;
};

// What the watcher keeps of one site: whether the owner muted it, and the notices that went
// out, so that a restart repeats none of them.
struct SiteEntry {
    bool muted = false;
    bool dropNoticed = false; // a drop notice went out and the site is not back yet
    bool spikeNoticed = false;
    std::int64_t lastNoticeAt = 0; // Unix seconds; 0: never

    bool operator==(const SiteEntry&) const = default;
};

struct WatchSettings {
    bool enabled = true; // the sites are watched while the program runs, in the tray too
    int intervalMinutes = 15;
    WatchThresholds thresholds;
    // The owner has been told once that closing the window keeps the program in the tray.
    bool toldOfTray = false;

    bool operator==(const WatchSettings&) const = default;
};

WatchSettings ReadWatchSettingsText(const std::string& iniText);
// The file's new text with these values set, everything else it holds kept.
std::string WriteWatchSettingsText(const std::string& existingText, const WatchSettings& settings);

// A site's entry, by the site's id (today the name of its settings file).
SiteEntry ReadSiteEntry(const std::string& iniText, const std::string& siteId);
std::string WriteSiteEntry(const std::string& existingText, const std::string& siteId, const SiteEntry& entry);

// The file's text; empty when the folder holds none or it cannot be read.
std::string ReadWatchFile(const std::string& settingsDirectory);
// Replaces the file whole (the old one stays whole when that fails); an empty text on
// success, else what failed.
std::string WriteWatchFile(const std::string& settingsDirectory, const std::string& text);

} // namespace watch
