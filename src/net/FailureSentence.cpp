/*
 * Builds one sentence for a failed request. The cause picks the sentence, and for an HTTP error
 * the status narrows it further. The caller's ServerWords give the subject and the advice that
 * Then appends. Addresses go through ShownAddress or ShownHost, which both work within the
 * authority found by AuthorityOf, so that anything up to the last '@' in it, a name and password,
 * drops out. A time or size limit is named only when it is positive.
 */
#include "net/FailureSentence.h"

#include <cstdint>

namespace net {
namespace {

// Where the authority (user, password, host, port) of an address begins and ends.
struct Authority {
    // Offsets into the address; `end` is one past the authority's last character.
    std::size_t begin = 0;
    std::size_t end = 0;
};

Authority AuthorityOf(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    // Without "://" the authority starts at the first character, so "name:pw@host/x" still loses
    // its name and password.
    const std::size_t begin = scheme == std::string_view::npos ? 0 : scheme + 3;
    // The authority ends at the first '/', '?' or '#' after it; with none it runs to the end of
    // the address.
    std::size_t end = url.find_first_of("/?#", begin);
    if (end == std::string_view::npos)
        end = url.size();
    return {begin, end};
}

// "host" or "host:port" of an address, without a name and password.
std::string ShownHost(std::string_view url)
{
    const Authority authority = AuthorityOf(url);
    std::string_view host = url.substr(authority.begin, authority.end - authority.begin);
    // The last '@' within the authority, so "a@b:c@host" leaves "host" and an '@' in the path is
    // never taken for one.
    const std::size_t at = host.rfind('@');
    if (at != std::string_view::npos)
        host.remove_prefix(at + 1);
    return std::string(host);
}

std::string Seconds(std::int64_t milliseconds)
{
    // Rounded up to whole seconds: 1 ms and 1000 ms give "1 s", 1001 ms gives "2 s".
    return std::to_string((milliseconds + 999) / 1000) + " s";
}

std::string Size(std::int64_t bytes)
{
    // Only exact multiples take the larger unit: 2048 gives "2 KiB", 1536 gives "1536 bytes",
    // 1048576 gives "1 MiB".
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Two sentences joined, the second left out when a server's words have none.
std::string Then(std::string first, std::string_view fix)
{
    // An empty fix adds no space, so the sentence ends at its own full stop.
    if (!fix.empty()) {
        first += ' ';
        first += fix;
    }
    return first;
}

std::string InBrackets(const std::string& text)
{
    // Empty text adds nothing rather than an empty "()".
    return text.empty() ? std::string() : " (" + text + ")";
}

} // namespace

std::string ShownAddress(std::string_view url)
{
    const Authority authority = AuthorityOf(url);
    // `at` counts from the authority's start, hence `authority.begin + at + 1` below.
    const std::size_t at = url.substr(authority.begin, authority.end - authority.begin).rfind('@');
    if (at == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, authority.begin)) + std::string(url.substr(authority.begin + at + 1));
}

std::string FailureSentence(const RequestFailure& failure, const ServerWords& words)
{
    const std::string address = ShownAddress(failure.url);
    const std::string host = ShownHost(failure.url);
    const std::string thing(words.thing);
    const std::string status = std::to_string(failure.status);
    switch (failure.cause) {
    case FailureCause::None: return {};
    case FailureCause::Status:
        // 404 and 410 mean not found, 401 and 407 ask for credentials, 403 is refused, and any 500
        // or above is the server's own fault. Every other status gets the generic sentence with
        // the address advice.
        if (failure.status == 404 || failure.status == 410)
            return Then(thing + " was not found at " + address + " (" + status + ").", words.checkAddress);
        if (failure.status == 401 || failure.status == 407)
            return Then(address + " asks for a name and password (" + status + ").", words.checkAccess);
        if (failure.status == 403)
            return Then(address + " refused access (" + status + ").", words.checkAccess);
        if (failure.status >= 500)
            return Then("The web server at " + address + " failed with an error of its own (" + status + ").",
                words.checkServer);
        return Then(address + " answered with HTTP status " + status + ".", words.checkAddress);
    case FailureCause::BadAddress:
        return Then(address + " is no web address: it must begin with http:// or https://.", words.checkAddress);
    case FailureCause::NameNotFound: return Then("The server name " + host + " was not found.", words.checkConnection);
    case FailureCause::Refused: return Then("Nothing answers at " + host + " (connection refused).", words.checkServer);
    case FailureCause::Unreachable:
        return Then(host + " cannot be reached" + InBrackets(failure.text) + ".", words.checkConnection);
    case FailureCause::ConnectTimeout:
        return Then(host + " did not accept a connection"
                + (failure.limit > 0 ? " within " + Seconds(failure.limit) : "") + " (timed out).",
            words.checkConnection);
    case FailureCause::Certificate:
        return Then("The HTTPS certificate of " + host + " could not be verified" + InBrackets(failure.text) + ".",
            words.checkCertificate);
    case FailureCause::NoData:
        // Those that suggest their own remedy (no data, too slow, too many redirects, broken,
        // cancelled, not stored, busy) take none of the server's words.
        return address + " stopped answering"
            + (failure.limit > 0 ? ": nothing came for " + Seconds(failure.limit) : "")
            + " (timed out). Try again later.";
    case FailureCause::TooSlow:
        return address + " sent its answer too slowly"
            + (failure.limit > 0 ? ", under " + Size(failure.limit) + " a second," : "")
            + " and was given up. Try again later or over a faster connection.";
    case FailureCause::TooLarge:
        return Then("The answer from " + address + " was larger than "
                + (failure.limit > 0 ? Size(failure.limit) : std::string("the limit")) + " and was not read.",
            words.checkAddress);
    case FailureCause::TooManyRedirects:
        return address + " sent the request on through more than "
            + (failure.limit > 0 ? std::to_string(failure.limit) + " redirects" : std::string("the redirects allowed"))
            + ". Check the address and the web server's redirect rules.";
    case FailureCause::Broken:
        return "The connection to " + host + " broke off before the answer was complete" + InBrackets(failure.text)
            + ". Try again later.";
    case FailureCause::Cancelled: return "The request to " + address + " was cancelled.";
    case FailureCause::NotStored:
        return "The answer from " + address + " could not be stored on this computer" + InBrackets(failure.text) + ".";
    case FailureCause::Busy: return "Another request was still running; wait for it to end or cancel it.";
    case FailureCause::UnusableAnswer:
        return Then(thing + " at " + address + " gave an answer this program cannot read.", words.checkAddress);
    // Other, and any cause value outside the cases listed, falls through to the generic sentence
    // below.
    case FailureCause::Other: break;
    }
    return "The request to " + address + " failed" + InBrackets(failure.text) + ".";
}

} // namespace net
