/*
 * Builds every request to the counter. PostActionAnswer puts "action" first, then the caller's
 * fields, signs the form when the site has a key and posts it to actions.php. GetMainPathAnswer
 * signs an empty query the same way for its GET. When signing throws, nothing is sent and a
 * failure or nothing is returned.
 */
#include "counter/CounterRequests.h"

#include "counter/RequestSigning.h"
#include "net/Requests.h"

#include <chrono>

namespace counter {
namespace {

std::int64_t UnixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The signature goes last, so "end" still closes the form.
void Sign(const Site& site, std::string_view script, net::Form& fields)
{
    // Without a key nothing is added, so the request goes out unsigned.
    if (site.key.empty())
        return;
    // Signs the fields gathered so far with the current time and a fresh nonce, and appends the
    // results after them.
    const net::Form signature = SignatureFields(site.key, script, fields, UnixNow(), MakeNonce());
    fields.insert(fields.end(), signature.begin(), signature.end());
}

} // namespace

net::Reply PostActionAnswer(net::HttpClient& client, const Site& site, Action action, const net::Form& fields)
{
    net::Form form;
    // Leaves room for the action field and the three signature fields.
    form.reserve(fields.size() + 4);
    form.emplace_back(field::kAction, std::to_string(static_cast<int>(action)));
    form.insert(form.end(), fields.begin(), fields.end());
    try {
        Sign(site, kActionsScript, form);
    } catch (const std::exception&) {
        // No random bytes: nothing goes out that the counter would refuse anyway.
        return {.answer = std::nullopt,
            .failure = {.cause = net::FailureCause::Other,
                .status = 0,
                .text = "no random bytes to sign the request with",
                .url = ActionsUrl(site.url),
                .sent = false}};
    }
    return net::PostFormAnswer(client, net::FormProfile::UserServer, site.url, kActionsScript, form);
}

std::string PostAction(net::HttpClient& client, const Site& site, Action action, const net::Form& fields)
{
    return PostActionAnswer(client, site, action, fields).answer.value_or("BAD");
}

std::optional<std::string> GetMainPathAnswer(net::HttpClient& client, const Site& site)
{
    net::Form query;
    try {
        Sign(site, kMainPathScript, query);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Digits and hex digits only: nothing to escape.
    std::string url = site.url + "/" + kMainPathScript;
    for (std::size_t i = 0; i < query.size(); ++i)
        url += (i == 0 ? "?" : "&") + query[i].first + "=" + query[i].second;
    std::string body;
    if (!net::HttpGetText(client, url, body))
        return std::nullopt;
    return body;
}

Openness AskOpenness(net::HttpClient& client, const std::string& siteUrl)
{
    const std::optional<std::string> answer = PostActionAnswer(client, Site{siteUrl, {}}, Action::Check).answer;
    if (!answer)
        return Openness::Unknown;
    // Any answer other than the unsigned refusal counts as open, including "BAD" and error words.
    return *answer == refusal::kUnsigned ? Openness::Closed : Openness::Open;
}

std::string ActionsUrl(const std::string& siteUrl)
{
    return siteUrl + "/" + kActionsScript;
}

net::RequestFailure AnswerFailure(const std::string& siteUrl, std::string_view answer)
{
    // Enough for an error word; a whole page of HTML helps nobody in a status bar.
    constexpr std::size_t kKept = 64;
    return {.cause = net::FailureCause::UnusableAnswer,
        .status = 200,
        .text = std::string(answer.substr(0, kKept)),
        .url = ActionsUrl(siteUrl),
        .sent = true};
}

} // namespace counter
