#include "site/SiteUrl.h"

#include <algorithm>

namespace {

struct Authority {
    std::string_view scheme; // lower-case letters as typed, without "://"; empty when none
    std::size_t start = 0; // of what lies between "://" and the path
    std::string_view text;
};

Authority AuthorityOf(std::string_view url)
{
    Authority authority;
    const std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        authority.scheme = url.substr(0, scheme);
        authority.start = scheme + 3;
    }
    const std::size_t end = url.find_first_of("/?#", authority.start);
    authority.text = url.substr(authority.start, end == std::string_view::npos ? end : end - authority.start);
    return authority;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size()
        && std::equal(text.begin(), text.end(), lower.begin(),
            [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool IsIpAddress(std::string_view host)
{
    if (host.starts_with('['))
        return true;
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

} // namespace

bool IsSiteAddress(std::string_view url)
{
    const Authority authority = AuthorityOf(url);
    if (!EqualsIgnoringCase(authority.scheme, "http") && !EqualsIgnoringCase(authority.scheme, "https"))
        return false;
    const std::size_t at = authority.text.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority.text : authority.text.substr(at + 1);
    return !host.empty() && host.front() != ':'
        && host.find_first_of(" \t\r\n") == std::string_view::npos;
}

std::optional<TextSpan> SiteUrlPasswordSpan(std::string_view url)
{
    const Authority authority = AuthorityOf(url);
    const std::size_t at = authority.text.rfind('@');
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t colon = authority.text.find(':');
    if (colon >= at || colon + 1 == at)
        return std::nullopt;
    return TextSpan{authority.start + colon + 1, at - colon - 1};
}

std::string SiteUrlWithoutPassword(std::string_view url)
{
    const std::optional<TextSpan> password = SiteUrlPasswordSpan(url);
    if (!password)
        return std::string(url);
    return std::string(url.substr(0, password->start - 1)) + std::string(url.substr(password->start + password->length));
}

std::vector<std::string> SiteHostsOf(std::string_view url)
{
    const Authority authority = AuthorityOf(url);
    const std::size_t at = authority.text.rfind('@');
    std::string_view hostAndPort = at == std::string_view::npos ? authority.text : authority.text.substr(at + 1);
    // The port follows the last ":" outside an IPv6 address's brackets.
    std::string_view host = hostAndPort;
    std::string_view port;
    const std::size_t bracket = hostAndPort.rfind(']');
    const std::size_t colon = hostAndPort.rfind(':');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = hostAndPort.substr(0, colon);
        port = hostAndPort.substr(colon + 1);
    }
    while (host.ends_with('.'))
        host.remove_suffix(1);
    if (host.empty())
        return {};
    const std::string scheme = Lower(authority.scheme);
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
        port = {};
    const std::string portPart = port.empty() ? std::string() : ":" + std::string(port);
    std::string name = Lower(host);
    std::vector<std::string> hosts{name + portPart};
    if (!IsIpAddress(name))
        hosts.push_back((name.starts_with("www.") ? name.substr(4) : "www." + name) + portPart);
    return hosts;
}

bool LooksLikeWebAddress(std::string_view mysqlHost)
{
    if (mysqlHost.size() >= 7 && EqualsIgnoringCase(mysqlHost.substr(0, 7), "sqlite:"))
        return false;
    if (mysqlHost.find("://") != std::string_view::npos)
        return true;
    for (std::string_view scheme : {"http:", "https:"})
        if (mysqlHost.size() >= scheme.size() && EqualsIgnoringCase(mysqlHost.substr(0, scheme.size()), scheme))
            return true;
    // "localhost:/run/mysqld/mysqld.sock" names a socket; a "/" before any ":" names a page.
    const std::size_t slash = mysqlHost.find('/');
    return slash != std::string_view::npos && slash < mysqlHost.find(':');
}
