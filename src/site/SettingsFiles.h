#pragma once

// hsettings.dat (the settings and the counter's key, section "Settings") and the config.php
// written from them.

#include "site/ServerSettings.h"

#include <optional>
#include <string>

inline constexpr const char* kSettingsFileName = "hsettings.dat";
inline constexpr const char* kConfigFileName = "config.php";

// A key that is not of the form the program makes reads as none, so Settings makes a new one.
ServerSettings ReadServerSettingsText(const std::string& iniText);
// The settings file's new text: the five keys and the counter's key set in order, everything
// else kept.
std::string WriteServerSettingsText(const std::string& existingText, const ServerSettings& settings);
// Six CR LF lines, each value escaped so that PHP receives it exactly as typed; then, with a
// key or a Site URL that names a host, a seventh: a PHP block of its own that sets
// $counterkey and $counterhosts (the Site URL's host and its "www." twin). A counter of an
// earlier version ignores it, and nothing of it is ever printed.
std::string MakeConfigPhp(const ServerSettings& settings);

// Nothing when the program folder holds no settings file.
std::optional<ServerSettings> LoadServerSettingsFile(const std::string& programDirectory);
// Writes hsettings.dat and config.php, both or neither: each is written beside the old one
// before either replaces its old file. A file that holds a secret (a key, the database's
// password, one in the Site URL) is made readable by its owner alone. Returns an empty text on
// success, else one plain sentence that names the file and the system's reason; the old files
// then stay whole.
std::string SaveServerSettingsFiles(const std::string& programDirectory, const ServerSettings& settings);
