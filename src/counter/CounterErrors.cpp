#include "counter/CounterErrors.h"

#include "counter/CounterProtocol.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// Each text fits the status bar of a main window of its usual size.
constexpr std::array<std::pair<std::string_view, const char*>, 10> kCounterErrors = {{
    {"NOCONFIG", "The counter has no database settings: upload the config.php written by Settings into its folder."},
    {"DBFAIL", "The counter cannot reach its database: check the database settings and that the server runs."},
    {"READONLY", "The counter cannot store views: its database is read-only. Make it writable on the server."},
    {"DENIED", "The counter cannot store views: its database user may not write. Grant it write rights."},
    {"DISKFULL", "The counter cannot store views: the disk of its database is full. Free space on the server."},
    {"COUNTFAIL", "The counter failed to store the last view but works now: open one of your pages to clear this."},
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
    if (error != std::errc() || end != serverTime.data() + serverTime.size() || serverTime.empty())
        return "The counter refused the request: this computer's clock is more than 10 minutes off the server's. "
               "Set it right.";
    const std::int64_t difference = UnixNow() - server;
    const std::int64_t minutes = (std::llabs(difference) + 30) / 60;
    return "The counter refused the request: this computer's clock is " + std::to_string(minutes)
        + (minutes == 1 ? " minute " : " minutes ") + (difference > 0 ? "ahead of" : "behind")
        + " the server's. Set it right.";
}

} // namespace

namespace counter {

std::string CounterErrorText(std::string_view answer)
{
    for (const auto& [word, text] : kCounterErrors)
        if (answer == word)
            return text;
    if (IsRefusal(answer) && answer.starts_with(refusal::kClockOff))
        return ClockOffText(answer.substr(std::min(answer.size(), refusal::kClockOff.size() + 1)));
    return {};
}

bool IsRefusal(std::string_view answer)
{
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
