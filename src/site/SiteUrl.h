#pragma once

// What the settings read out of a Site URL and a MySQL host as typed: whether the URL is a web
// address, where a password sits in it, which hosts the site answers to; and whether a MySQL
// host was typed as a web address by mistake.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// True for "http://" or "https://" (either letter case) followed by a host.
bool IsSiteAddress(std::string_view url);

// Where the password of "scheme://name:password@host/..." lies: its first byte and its length.
// Nothing when the address carries none (no "@" before the path, or nothing after the ":").
struct TextSpan {
    std::size_t start = 0;
    std::size_t length = 0;
};
std::optional<TextSpan> SiteUrlPasswordSpan(std::string_view url);
// The address as a sentence may show it: without the password and the ":" before it.
std::string SiteUrlWithoutPassword(std::string_view url);

// The hosts the counter takes new pages from: the Site URL's host as a page's address carries
// it (lower case, no trailing dot, a port only when it is not the scheme's own), and its twin
// with or without "www." (not for an IP address). Empty when the URL names no host.
std::vector<std::string> SiteHostsOf(std::string_view url);

// True when a MySQL host looks like a web address ("https://db.example.com", "example.com/db")
// rather than a name, a name and port or socket, or "sqlite:" and a file.
bool LooksLikeWebAddress(std::string_view mysqlHost);

// What the Settings window says of a Site URL that is not a web address, and of a MySQL host
// that is one.
inline constexpr const char* kSiteUrlNotWebText
    = "The Site URL must be the web address of the counter's folder, beginning with http:// or https://, "
      "as in https://example.com/counter-k7q2.";
inline constexpr const char* kMySqlHostIsWebText
    = "The MYSQL Host is the name of the database server, as in localhost or db.example.com:3306 "
      "(or sqlite: and a file, as in sqlite:../data/hits.sqlite), not a web address.";
