#include "site/SettingsFiles.h"

#include "platform/ReadFile.h"
#include "platform/ReplaceFile.h"
#include "text/IniText.h"

#include <array>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {

constexpr const char* kSection = "Settings";

// Keys in the order a new file lists them.
std::array<std::pair<const char*, std::string ServerSettings::*>, 5> Keys()
{
    return {{
        {"swebserver", &ServerSettings::siteUrl},
        {"shostname", &ServerSettings::hostname},
        {"sdatabase", &ServerSettings::database},
        {"susername", &ServerSettings::username},
        {"spassword", &ServerSettings::password},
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

// True when the address carries a password before its host ("https://name:password@host/...").
bool SiteUrlHoldsPassword(const std::string& siteUrl)
{
    const size_t scheme = siteUrl.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t hostEnd = siteUrl.find_first_of("/?#", hostStart);
    const std::string authority = siteUrl.substr(hostStart, hostEnd == std::string::npos ? hostEnd : hostEnd - hostStart);
    const size_t at = authority.rfind('@');
    if (at == std::string::npos)
        return false;
    const size_t colon = authority.find(':');
    return colon < at && colon + 1 < at;
}

// A file with a password in it is its owner's alone, even when it was readable by others
// before; one without keeps what its owner gave it, and a new one is private all the same.
void WriteOrThrow(const std::string& path, const std::string& bytes, bool holdsPassword)
{
    if (!platform::ReplaceFileContents(path, bytes, {.newFileMode = 0600, .keepMode = !holdsPassword}).empty())
        throw std::runtime_error("Unable to write to " + path);
}

} // namespace

ServerSettings ReadServerSettingsText(const std::string& iniText)
{
    ServerSettings settings;
    for (const auto& [key, field] : Keys())
        settings.*field = ReadIniValue(iniText, kSection, key);
    return settings;
}

std::string WriteServerSettingsText(const std::string& existingText, const ServerSettings& settings)
{
    std::string text = existingText;
    for (const auto& [key, field] : Keys())
        text = WriteIniValue(text, kSection, key, settings.*field);
    return text;
}

std::string MakeConfigPhp(const ServerSettings& settings)
{
    return "<?php\r\n"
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
}

std::optional<ServerSettings> LoadServerSettingsFile(const std::string& programDirectory)
{
    const std::string path = JoinPath(programDirectory, kSettingsFileName);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::nullopt;
    return ReadServerSettingsText(platform::ReadFileContents(path).value_or(std::string()));
}

void SaveServerSettingsFiles(const std::string& programDirectory, const ServerSettings& settings)
{
    const std::string settingsPath = JoinPath(programDirectory, kSettingsFileName);
    std::string existing;
    std::error_code error;
    if (std::filesystem::exists(settingsPath, error)) {
        // Rewriting a file we could not read would lose what else it holds.
        const std::optional<std::string> bytes = platform::ReadFileContents(settingsPath);
        if (!bytes)
            throw std::runtime_error("Unable to write to " + settingsPath);
        existing = *bytes;
    }
    // Both files hold the database password in plain text, and hsettings.dat the site's too.
    const bool databasePassword = !settings.password.empty();
    WriteOrThrow(settingsPath, WriteServerSettingsText(existing, settings),
        databasePassword || SiteUrlHoldsPassword(settings.siteUrl));
    WriteOrThrow(JoinPath(programDirectory, kConfigFileName), MakeConfigPhp(settings), databasePassword);
}
