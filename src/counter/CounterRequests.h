#pragma once

// The one way to ask the counter anything: a form post to the site URL followed by
// "/actions.php", "action" first, then the action's own fields, then the closing "end"; and the
// GET of "/showmainpath.php". With a key, each request is signed (RequestSigning.h).

#include "counter/CounterProtocol.h"
#include "counter/CounterSite.h"
#include "net/HttpClient.h"
#include "net/Requests.h"

#include <optional>
#include <string>
#include <string_view>

namespace counter {

// The answer as received; nothing when the request failed (no connection, an error status,
// an answer too large), with what failed. A counter's own "BAD" is an answer.
net::Reply PostActionAnswer(net::HttpClient& client, const Site& site, Action action, const net::Form& fields = {});

// The same, with a failed request read as the answer "BAD", which passes no test for "OK".
std::string PostAction(net::HttpClient& client, const Site& site, Action action, const net::Form& fields = {});

// The body of the GET of kMainPathScript (the include path, "BADPATH", or a refusal); nothing
// when the request failed.
std::optional<std::string> GetMainPathAnswer(net::HttpClient& client, const Site& site);

// Whether a stranger, who knows the address but not the key, is answered: the check sent
// unsigned, as he (or a program of an earlier version) would send it.
enum class Openness {
    Closed, // refused: the counter has a key
    Open, // answered: it has none, and anyone may read and delete the statistics
    Unknown, // the request failed
};
Openness AskOpenness(net::HttpClient& client, const std::string& siteUrl);

// The address every action is posted to: the Site URL as stored, then "/actions.php".
std::string ActionsUrl(const std::string& siteUrl);

// A request that brought an answer the program cannot use (no "OK", an error word, a broken
// record), as a failure: the answer's first bytes ride along for the sentence.
net::RequestFailure AnswerFailure(const std::string& siteUrl, std::string_view answer);

} // namespace counter
