#pragma once

// The one way to ask the counter for an action: a form post to the site URL followed by
// "/actions.php", "action" first, then the action's own fields, then the closing "end".

#include "counter/CounterProtocol.h"
#include "net/HttpClient.h"

#include <optional>
#include <string>

namespace counter {

// The answer as received; nothing when the request failed (no connection, an error status,
// an answer too large). A counter's own "BAD" is an answer.
std::optional<std::string> PostActionAnswer(
    net::HttpClient& client, const std::string& siteUrl, Action action, const net::Form& fields = {});

// The same, with a failed request read as the answer "BAD", which passes no test for "OK".
std::string PostAction(
    net::HttpClient& client, const std::string& siteUrl, Action action, const net::Form& fields = {});

} // namespace counter
