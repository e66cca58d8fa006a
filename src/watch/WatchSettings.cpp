/*
 * Reads and writes the watch settings and each site's entry as INI text, and loads or replaces the
 * file that holds them. Global values sit in one section and each site's in a section named after
 * its id. Reading asks for each key on its own and falls back to the default-constructed value
 * when the text is missing, not wholly a number, or outside its range. Writing sets each key in
 * turn on the text it was given, so a caller reads the file, parses it, changes the values, writes
 * the text and then the file.
 */
#include "watch/WatchSettings.h"

#include "platform/ReadFile.h"
#include "platform/ReplaceFile.h"
#include "text/IniText.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace watch {
namespace {

constexpr const char* kSection = "Watching";

std::string SiteSection(const std::string& siteId)
{
    return "Site " + siteId;
}

// The number the text holds whole, when it lies in [low, high]; else `fallback`.
template <class Number> Number InRange(const std::string& text, Number low, Number high, Number fallback)
{
    // from_chars must use up the whole text: "12x", " 12" and "" all fall back, and so does "30"
    // for drophours, whose range is 1 to 24.
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The range test is written negated so that a parsed NaN, which fails both comparisons, also
    // takes the fallback.
    if (error != std::errc() || end != text.data() + text.size() || !(value >= low && value <= high))
        return fallback;
    return value;
}

template <class Number> std::string NumberText(Number value)
{
    // 64 bytes hold any 64-bit integer and the shortest round-trip form of any double, so reading
    // the text back gives the same value.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool Flag(const std::string& text, bool fallback)
{
    // Only the exact texts "1" and "0" count; "true", "yes" or " 1" keep the fallback.
    if (text == "1")
        return true;
    if (text == "0")
        return false;
    return fallback;
}

std::string FlagText(bool value)
{
    return value ? "1" : "0";
}

std::string WatchFilePath(const std::string& settingsDirectory)
{
    return (std::filesystem::path(settingsDirectory) / kWatchFileName).string();
}

} // namespace

WatchSettings ReadWatchSettingsText(const std::string& iniText)
{
    const auto value = [&](const char* key) { return ReadIniValue(iniText, kSection, key); };
    // The fallbacks come from default-constructed structs, so the defaults in the header are the
    // only ones.
    const WatchSettings defaults;
    const WatchThresholds& usual = defaults.thresholds;
    WatchSettings settings;
    settings.enabled = Flag(value("enabled"), defaults.enabled);
    // Between one minute and one day.
    settings.intervalMinutes = InRange(value("interval"), 1, 24 * 60, defaults.intervalMinutes);
    WatchThresholds& t = settings.thresholds;
    t.dropHours = InRange(value("drophours"), 1, 24, usual.dropHours);
    t.usualWeeks = InRange(value("usualweeks"), 1, 12, usual.usualWeeks);
    // Ranges of doubles compare the parsed value: "0.25" is below 0.5 and reads as the default of
    // 1.
    t.dropMinimumUsual = InRange(value("dropminimum"), 0.5, 1e9, usual.dropMinimumUsual);
    t.spikeFactor = InRange(value("spikefactor"), 1.0, 1000.0, usual.spikeFactor);
    // The template argument is explicit because the int 0, the wider literal and the int64_t
    // fallback would otherwise deduce different types.
    t.spikeMargin = InRange<std::int64_t>(value("spikemargin"), 0, 1'000'000'000'000, usual.spikeMargin);
    t.failedChecks = InRange(value("failedchecks"), 1, 100, usual.failedChecks);
    t.watchedPages = InRange(value("watchedpages"), 0, 100, usual.watchedPages);
    settings.toldOfTray = Flag(value("toldoftray"), defaults.toldOfTray);
    return settings;
}

std::string WriteWatchSettingsText(const std::string& existingText, const WatchSettings& settings)
{
    const WatchThresholds& t = settings.thresholds;
    const std::pair<const char*, std::string> values[] = {
        {"enabled", FlagText(settings.enabled)},
        {"interval", NumberText(settings.intervalMinutes)},
        {"drophours", NumberText(t.dropHours)},
        {"usualweeks", NumberText(t.usualWeeks)},
        {"dropminimum", NumberText(t.dropMinimumUsual)},
        {"spikefactor", NumberText(t.spikeFactor)},
        {"spikemargin", NumberText(t.spikeMargin)},
        {"failedchecks", NumberText(t.failedChecks)},
        {"watchedpages", NumberText(t.watchedPages)},
        {"toldoftray", FlagText(settings.toldOfTray)},
    };
    std::string text = existingText;
    // Each WriteIniValue returns new text, which the next key is written into.
    for (const auto& [key, value] : values)
        text = WriteIniValue(text, kSection, key, value);
    return text;
}

SiteEntry ReadSiteEntry(const std::string& iniText, const std::string& siteId)
{
    const std::string section = SiteSection(siteId);
    const auto value = [&](const char* key) { return ReadIniValue(iniText, section, key); };
    // A site with no section reads as unmuted, with nothing noticed and no notice time.
    return {.muted = Flag(value("muted"), false),
        .dropNoticed = Flag(value("dropnoticed"), false),
        .spikeNoticed = Flag(value("spikenoticed"), false),
        .lastNoticeAt = InRange<std::int64_t>(value("lastnotice"), 0, INT64_MAX, 0)};
}

std::string WriteSiteEntry(const std::string& existingText, const std::string& siteId, const SiteEntry& entry)
{
    const std::string section = SiteSection(siteId);
    std::string text = WriteIniValue(existingText, section, "muted", FlagText(entry.muted));
    text = WriteIniValue(text, section, "dropnoticed", FlagText(entry.dropNoticed));
    text = WriteIniValue(text, section, "spikenoticed", FlagText(entry.spikeNoticed));
    return WriteIniValue(text, section, "lastnotice", NumberText(entry.lastNoticeAt));
}

std::string ReadWatchFile(const std::string& settingsDirectory)
{
    // The read is capped at 1 MiB; when ReadFileContents gives nothing, the empty text parses as
    // all defaults.
    return platform::ReadFileContents(WatchFilePath(settingsDirectory), 1u << 20).value_or(std::string());
}

std::string WriteWatchFile(const std::string& settingsDirectory, const std::string& text)
{
    // An installed copy's folder may not exist before the first save of the settings.
    std::error_code ignored;
    // A failure here is not reported on its own: ReplaceFileContents then fails and returns its
    // message.
    std::filesystem::create_directories(settingsDirectory, ignored);
    // The mode 0600 gives a new file read and write for its owner only.
    return platform::ReplaceFileContents(WatchFilePath(settingsDirectory), text, {.newFileMode = 0600});
}

} // namespace watch
