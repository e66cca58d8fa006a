#pragma once

#include "counter/CounterSite.h"

#include <string>

// The five values that reach the counter's scripts on the user's site, exactly as typed, and
// the key the program made for that counter.
struct ServerSettings {
    std::string siteUrl; // `SiteUrl`: the folder that holds the scripts, joined with "/actions.php"
    std::string hostname; // MySQL host
    std::string database;
    std::string username;
    std::string password;
    // Signs every request; config.php carries it to the counter. Empty until Settings makes one.
    std::string key = {};

    bool operator==(const ServerSettings&) const = default;
};

// Where the requests go and what signs them.
inline counter::Site CounterSiteOf(const ServerSettings& settings)
{
    return {settings.siteUrl, settings.key};
}
