#include "counter/CounterErrors.h"

#include "net/FailureSentence.h"

#include <array>
#include <utility>

namespace {

// Each text fits the status bar of a main window of its usual size.
constexpr std::array<std::pair<std::string_view, const char*>, 8> kCounterErrors = {{
    {"NOCONFIG", "The counter has no database settings: upload the config.php written by Settings into its folder."},
    {"DBFAIL", "The counter cannot reach its database: check the database settings and that the server runs."},
    {"READONLY", "The counter cannot store views: its database is read-only. Make it writable on the server."},
    {"DENIED", "The counter cannot store views: its database user may not write. Grant it write rights."},
    {"DISKFULL", "The counter cannot store views: the disk of its database is full. Free space on the server."},
    {"COUNTFAIL", "The counter cannot put views into its spool, so new views are lost: make its folder writable."},
    {"WAITING", "Views still wait to be written to the counter's database: the list shows those written so far."},
    {"BADREQUEST", "The counter did not understand the request: upload the counter scripts of this version."},
}};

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

const char* CounterErrorText(std::string_view answer)
{
    for (const auto& [word, text] : kCounterErrors)
        if (answer == word)
            return text;
    return nullptr;
}

} // namespace counter

std::string counter::FailureSentence(const net::RequestFailure& failure)
{
    if (failure.cause == net::FailureCause::UnusableAnswer)
        if (const char* text = CounterErrorText(failure.text))
            return text;
    // Without a Site URL the request went to "/actions.php" alone.
    if (failure.cause == net::FailureCause::BadAddress && (failure.url.empty() || failure.url.front() == '/'))
        return "No Site URL is set: enter the address of the counter's folder in Settings.";
    if (failure.cause == net::FailureCause::Status && failure.status >= 500) {
        net::ServerWords words = kCounterWords;
        words.checkServer = "Look into the web server's error log.";
        return net::FailureSentence(failure, words);
    }
    return net::FailureSentence(failure, kCounterWords);
}
