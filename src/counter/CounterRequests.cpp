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
    if (site.key.empty())
        return;
    const net::Form signature = SignatureFields(site.key, script, fields, UnixNow(), MakeNonce());
    fields.insert(fields.end(), signature.begin(), signature.end());
}

} // namespace

std::optional<std::string> PostActionAnswer(
    net::HttpClient& client, const Site& site, Action action, const net::Form& fields)
{
    net::Form form;
    form.reserve(fields.size() + 4);
    form.emplace_back(field::kAction, std::to_string(static_cast<int>(action)));
    form.insert(form.end(), fields.begin(), fields.end());
    try {
        Sign(site, kActionsScript, form);
    } catch (const std::exception&) {
        // No random bytes: nothing goes out that the counter would refuse anyway.
        return std::nullopt;
    }
    return net::PostFormAnswer(client, net::FormProfile::UserServer, site.url, kActionsScript, form);
}

std::string PostAction(net::HttpClient& client, const Site& site, Action action, const net::Form& fields)
{
    return PostActionAnswer(client, site, action, fields).value_or("BAD");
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
    const std::optional<std::string> answer = PostActionAnswer(client, Site{siteUrl, {}}, Action::Check);
    if (!answer)
        return Openness::Unknown;
    return *answer == refusal::kUnsigned ? Openness::Closed : Openness::Open;
}

} // namespace counter
