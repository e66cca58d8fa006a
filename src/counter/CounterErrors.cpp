/*
 * Turns the counter's answers and failed requests into one sentence for the status bar.
 * CounterErrorText looks an answer up among the fixed words and measures a clock refusal against
 * this computer's clock. FailureSentence prefers that text for an unusable answer and catches a
 * missing Site URL. Otherwise it hands the failure to net::FailureSentence with the counter's own
 * advice, which is changed for server errors.
 */
#include "counter/CounterErrors.h"

#include "counter/CounterProtocol.h"
#include "net/FailureSentence.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// Each text fits the status bar of a main window of its usual size.
constexpr std::array<std::pair<std::string_view, const char*>, 11> kCounterErrors = {{
    {"NOCONFIG", "The counter has no database settings: upload the config.php written by Settings into its folder."},
    {"DBFAIL", "The counter cannot reach its database: check the database settings and that the server runs."},
    {"READONLY", "The counter cannot store views: its database is read-only. Make it writable on the server."},
    {"DENIED", "The counter cannot store views: its database user may not write. Grant it write rights."},
    {"DISKFULL", "The counter cannot store views: the disk of its database is full. Free space on the server."},
    {"COUNTFAIL", "The counter cannot put views into its spool, so new views are lost: make its folder writable."},
    {"WAITING", "Views still wait to be written to the counter's database: the list shows those written so far."},
    {"BADREQUEST", "The counter did not understand the request: upload the counter scripts of this version."},
    {counter::refusal::kUnsigned,
        "The counter has a key and this program none: press Settings and Ok, then upload the new config.php."},
    {counter::refusal::kWrongKey,
        "The counter holds another key than this program: upload the config.php written by Settings."},
    {counter::refusal::kReplay,
        "The counter refused a copy of a request it had answered: try again, and if it goes on, make a New key."},
}};

std::int64_t UnixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "CLOCKOFF <server's Unix seconds>": by how many minutes this computer's clock is off.
std::string ClockOffText(std::string_view serverTime)
{
    std::int64_t server = 0;
    const auto [end, error] = std::from_chars(serverTime.data(), serverTime.data() + serverTime.size(), server);
    // A time that is empty or does not parse whole as an integer gives the general sentence naming
    // the 10-minute window instead of a count.
    if (error != std::errc() || end != serverTime.data() + serverTime.size() || serverTime.empty())
        return "The counter refused the request: this computer's clock is more than 10 minutes off the server's. "
               "Set it right.";
    const std::int64_t difference = UnixNow() - server;
    // Rounds to the nearest minute. A difference of -629 seconds gives (629 + 30) / 60 = 10
    // minutes behind, and 89 seconds gives 1 minute.
    const std::int64_t minutes = (std::llabs(difference) + 30) / 60;
    // A positive difference means this computer's clock reads later than the server's, so it is
    // ahead.
    return "The counter refused the request: this computer's clock is " + std::to_string(minutes)
        + (minutes == 1 ? " minute " : " minutes ") + (difference > 0 ? "ahead of" : "behind")
        + " the server's. Set it right.";
}

// The counter lives on the owner's own site: the fixes are his to make.
constexpr net::ServerWords kCounterWords{
    .thing = "The counter",
    .checkAddress = "Is the Site URL the counter's folder?",
    .checkAccess = "Check the name and password in the Site URL and the folder's protection.",
    .checkServer = "Is the web server running, and are the host and port of the Site URL right?",
    .checkConnection = "Check the Site URL and your internet connection.",
    .checkCertificate = "Give the site a certificate that browsers accept, or use the address it was issued for.",
};

} // namespace

namespace counter {

std::string CounterErrorText(std::string_view answer)
{
    // Only an exact match counts: an answer with trailing whitespace or extra text finds no entry.
    for (const auto& [word, text] : kCounterErrors)
        if (answer == word)
            return text;
    // Only "CLOCKOFF" alone or followed by a blank reaches here. The substr skips the word and its
    // blank; for the bare word it yields an empty time, which gives the general sentence.
    if (IsRefusal(answer) && answer.starts_with(refusal::kClockOff))
        return ClockOffText(answer.substr(std::min(answer.size(), refusal::kClockOff.size() + 1)));
    return {};
}

bool IsRefusal(std::string_view answer)
{
    // The clock word must stand alone or be followed by a blank, so a longer word that merely
    // starts with it is not a refusal.
    return answer == refusal::kUnsigned || answer == refusal::kWrongKey || answer == refusal::kReplay
        || (answer.starts_with(refusal::kClockOff)
            && (answer.size() == refusal::kClockOff.size() || answer[refusal::kClockOff.size()] == ' '));
}

const char* OpenCounterText(bool programHasKey)
{
    return programHasKey
        ? "Anyone who knows the counter's address can read and delete these statistics: upload the new config.php "
          "to close it."
        : "Anyone who knows the counter's address can read and delete these statistics: press Settings and Ok, "
          "and upload the new config.php to close it.";
}

} // namespace counter

std::string counter::FailureSentence(const net::RequestFailure& failure)
{
    // Only an unusable answer is looked up. An answer that is no known word falls through to the
    // general sentences below.
    if (failure.cause == net::FailureCause::UnusableAnswer)
        if (std::string text = CounterErrorText(failure.text); !text.empty())
            return text;
    // Without a Site URL the request went to "/actions.php" alone.
    if (failure.cause == net::FailureCause::BadAddress && (failure.url.empty() || failure.url.front() == '/'))
        return "No Site URL is set: enter the address of the counter's folder in Settings.";
    if (failure.cause == net::FailureCause::Status && failure.status >= 500) {
        // For a status of 500 or above, a copy swaps the server advice for the error log, leaving
        // kCounterWords unchanged for other failures.
        net::ServerWords words = kCounterWords;
        words.checkServer = "Look into the web server's error log.";
        return net::FailureSentence(failure, words);
    }
    return net::FailureSentence(failure, kCounterWords);
}
