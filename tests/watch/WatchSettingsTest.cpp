#include "support/TempDir.h"
#include "watch/WatchSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace watch;

TEST(WatchSettings, MissingOrBadValuesReadAsTheirDefaults)
{
    const WatchSettings defaults;
    EXPECT_EQ(ReadWatchSettingsText(""), defaults);
    EXPECT_EQ(ReadWatchSettingsText("[Watching]\r\ninterval=0\r\ndrophours=25\r\nusualweeks=x\r\nspikefactor=0.5\r\n"
                                    "spikemargin=-1\r\nfailedchecks=\r\nwatchedpages=101\r\nenabled=yes\r\n"
                                    "dropminimum=0.25\r\n"),
        defaults);
    EXPECT_EQ(defaults.intervalMinutes, 15);
    EXPECT_EQ(defaults.thresholds.dropHours, 2);
    EXPECT_EQ(defaults.thresholds.usualWeeks, 4);
    EXPECT_EQ(defaults.thresholds.spikeFactor, 3);
    EXPECT_EQ(defaults.thresholds.spikeMargin, 50);
    EXPECT_EQ(defaults.thresholds.failedChecks, 2);
}

TEST(WatchSettings, ValuesAndSitesComeBackAsWritten)
{
    WatchSettings settings;
    settings.enabled = false;
    settings.intervalMinutes = 5;
    settings.thresholds = {.dropHours = 3,
        .usualWeeks = 6,
        .dropMinimumUsual = 2.5,
        .spikeFactor = 2.5,
        .spikeMargin = 120,
        .failedChecks = 4,
        .watchedPages = 0};
    const SiteEntry site{.muted = true, .dropNoticed = true, .spikeNoticed = false, .lastNoticeAt = 1700000000};
    // What the file held of its own stays, in its place.
    const std::string foreign = "; kept by hand\r\n[Other]\r\nkey=value\r\n";
    std::string text = WriteWatchSettingsText(foreign, settings);
    text = WriteSiteEntry(text, "hsettings.dat", site);
    EXPECT_TRUE(text.starts_with(foreign));
    EXPECT_EQ(ReadWatchSettingsText(text), settings);
    EXPECT_EQ(ReadSiteEntry(text, "hsettings.dat"), site);
    EXPECT_EQ(ReadSiteEntry(text, "other.dat"), SiteEntry{});
    // Written again, nothing changes.
    EXPECT_EQ(WriteSiteEntry(WriteWatchSettingsText(text, settings), "hsettings.dat", site), text);
}

TEST(WatchSettings, TheFileLivesInTheSettingsFolder)
{
    TempDir folder;
    const std::string inner = (folder.Path() / "not-yet").string();
    EXPECT_EQ(ReadWatchFile(inner), "");
    ASSERT_EQ(WriteWatchFile(inner, "[Watching]\r\ninterval=5\r\n"), "");
    EXPECT_EQ(ReadWatchSettingsText(ReadWatchFile(inner)).intervalMinutes, 5);
    EXPECT_EQ(std::filesystem::status(std::filesystem::path(inner) / kWatchFileName).permissions()
            & std::filesystem::perms::others_read,
        std::filesystem::perms::none);
}
