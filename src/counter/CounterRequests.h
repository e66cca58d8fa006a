#pragma once

// The one way to ask the counter for an action: a form post to the site URL followed by
// "/actions.php", "action" first, then the action's own fields, then the closing "end".

#include "counter/CounterProtocol.h"
#include "net/HttpClient.h"
#include "net/Requests.h"

#include <optional>
#include <string>
#include <string_view>

namespace counter {

// The answer as received; nothing when the request failed (no connection, an error status,
// an answer too large), with what failed. A counter's own "BAD" is an answer.
net::Reply PostActionAnswer(
    net::HttpClient& client, const std::string& siteUrl, Action action, const net::Form& fields = {});

// The same, with a failed request read as the answer "BAD", which passes no test for "OK".
std::string PostAction(
    net::HttpClient& client, const std::string& siteUrl, Action action, const net::Form& fields = {});

// The address every action is posted to: the Site URL as stored, then "/actions.php".
std::string ActionsUrl(const std::string& siteUrl);

// A request that brought an answer the program cannot use (no "OK", an error word, a broken
// record), as a failure: the answer's first bytes ride along for the sentence.
net::RequestFailure AnswerFailure(const std::string& siteUrl, std::string_view answer);

} // namespace counter
