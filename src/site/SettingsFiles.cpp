#include "site/SettingsFiles.h"

#include "counter/RequestSigning.h"
#include "platform/ReadFile.h"
#include "platform/ReplaceFile.h"
#include "site/SiteUrl.h"
#include "text/IniText.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

constexpr const char* kSection = "Settings";

// Keys in the order a new file lists them.
std::array<std::pair<const char*, std::string ServerSettings::*>, 6> Keys()
{
    return {{
        {"swebserver", &ServerSettings::siteUrl},
        {"shostname", &ServerSettings::hostname},
        {"sdatabase", &ServerSettings::database},
        {"susername", &ServerSettings::username},
        {"spassword", &ServerSettings::password},
        {"scounterkey", &ServerSettings::key},
    }};
}

std::string PhpQuoted(const std::string& value)
{
    std::string quoted = "\"";
    for (char c : value) {
        switch (c) {
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        case '$': quoted += "\\$"; break;
        case '\r': quoted += "\\r"; break;
        case '\n': quoted += "\\n"; break;
        default: quoted += c;
        }
    }
    return quoted + "\"";
}

std::string JoinPath(const std::string& folder, const char* name)
{
    return (std::filesystem::path(folder) / name).string();
}

// The system's reason at the end of "PATH: reason", with what it means for the user.
std::string PlainReason(const std::string& error)
{
    const std::size_t separator = error.rfind(": ");
    const std::string reason = separator == std::string::npos ? error : error.substr(separator + 2);
    if (reason == "is a folder")
        return "a folder of that name stands in its place";
    const std::pair<std::array<int, 3>, const char*> meanings[] = {
        {{ENOSPC, EDQUOT, ENOSPC}, "the disk is full"},
        {{EACCES, EPERM, EROFS}, "the file or its folder may not be written"},
        {{ENOENT, ENOTDIR, ENOENT}, "its folder does not exist"},
    };
    for (const auto& [numbers, meaning] : meanings)
        for (int number : numbers)
            if (reason == std::strerror(number))
                return std::string(meaning) + " (the system says: " + reason + ")";
    return "the system says: " + reason;
}

std::string NotSaved(const std::string& path, const std::string& reason)
{
    return "The settings were not saved: " + path + " could not be written, because " + reason
        + ". Your settings files were left as they were.";
}

} // namespace

ServerSettings ReadServerSettingsText(const std::string& iniText)
{
    ServerSettings settings;
    for (const auto& [key, field] : Keys())
        settings.*field = ReadIniValue(iniText, kSection, key);
    if (!counter::IsCounterKey(settings.key))
        settings.key.clear();
    return settings;
}

std::string WriteServerSettingsText(const std::string& existingText, const ServerSettings& settings)
{
    std::string text = existingText;
    for (const auto& [key, field] : Keys())
        // A file of an earlier version gets no empty key line; one that held a key loses it.
        if (field != &ServerSettings::key || !settings.key.empty() || !ReadIniValue(text, kSection, key).empty())
            text = WriteIniValue(text, kSection, key, settings.*field);
    return text;
}

std::string MakeConfigPhp(const ServerSettings& settings)
{
    std::string config = "<?php\r\n"
                         "  $hostname="
        + PhpQuoted(settings.hostname)
        + ";\r\n"
          "  $database="
        + PhpQuoted(settings.database)
        + ";\r\n"
          "  $username="
        + PhpQuoted(settings.username)
        + ";\r\n"
          "  $password="
        + PhpQuoted(settings.password)
        + ";\r\n"
          "?>\r\n";
    // A block of its own, closed like the first: PHP swallows the line break right behind "?>",
    // and lines an owner adds by hand below ("<?php $secondhostname = ...;") still parse.
    std::string extra;
    if (!settings.key.empty())
        extra += " $counterkey = " + PhpQuoted(settings.key) + ";";
    const std::vector<std::string> hosts = SiteHostsOf(settings.siteUrl);
    if (!hosts.empty()) {
        extra += " $counterhosts = [";
        for (std::size_t i = 0; i < hosts.size(); ++i)
            extra += (i == 0 ? "" : ", ") + PhpQuoted(hosts[i]);
        extra += "];";
    }
    if (!extra.empty())
        config += "<?php" + extra + " ?>\r\n";
    return config;
}

std::optional<ServerSettings> LoadServerSettingsFile(const std::string& programDirectory)
{
    const std::string path = JoinPath(programDirectory, kSettingsFileName);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::nullopt;
    return ReadServerSettingsText(platform::ReadFileContents(path).value_or(std::string()));
}

std::string SaveServerSettingsFiles(const std::string& programDirectory, const ServerSettings& settings)
{
    const std::string settingsPath = JoinPath(programDirectory, kSettingsFileName);
    const std::string configPath = JoinPath(programDirectory, kConfigFileName);
    std::string existing;
    std::error_code error;
    const auto status = std::filesystem::status(settingsPath, error);
    if (std::filesystem::is_directory(status))
        return NotSaved(settingsPath, PlainReason("is a folder"));
    if (std::filesystem::exists(status)) {
        // Rewriting a file we could not read would lose what else it holds.
        const std::optional<std::string> bytes = platform::ReadFileContents(settingsPath);
        if (!bytes)
            return NotSaved(settingsPath, "it could not be read first, and what else it holds would be lost");
        existing = *bytes;
    }

    // A secret is its owner's alone, even in a file that was readable by others before; a
    // file without one keeps what its owner gave it, and a new one is private all the same.
    const bool databasePassword = !settings.password.empty();
    const bool key = !settings.key.empty();
    const bool settingsSecret = key || databasePassword || SiteUrlPasswordSpan(settings.siteUrl);
    const bool configSecret = key || databasePassword;

    // Both new files are whole on disk before either replaces its old one.
    const platform::TemporaryFile newSettings = platform::WriteTemporaryFor(settingsPath,
        WriteServerSettingsText(existing, settings), {.newFileMode = 0600, .keepMode = !settingsSecret});
    if (!newSettings.error.empty())
        return NotSaved(settingsPath, PlainReason(newSettings.error));
    const platform::TemporaryFile newConfig = platform::WriteTemporaryFor(
        configPath, MakeConfigPhp(settings), {.newFileMode = 0600, .keepMode = !configSecret});
    if (!newConfig.error.empty()) {
        std::filesystem::remove(newSettings.path, error);
        return NotSaved(configPath, PlainReason(newConfig.error));
    }
    std::filesystem::rename(newSettings.path, settingsPath, error);
    if (error) {
        const std::string reason = PlainReason(error.message());
        std::filesystem::remove(newSettings.path, error);
        std::filesystem::remove(newConfig.path, error);
        return NotSaved(settingsPath, reason);
    }
    std::filesystem::rename(newConfig.path, configPath, error);
    if (error) {
        const std::string reason = PlainReason(error.message());
        std::filesystem::remove(newConfig.path, error);
        return "The settings were saved, but " + configPath + " could not be written, because " + reason
            + ". Press Ok again once that is mended.";
    }
    return {};
}
