#include "counter/CounterRequests.h"

#include "net/Requests.h"

namespace counter {

net::Reply PostActionAnswer(net::HttpClient& client, const std::string& siteUrl, Action action, const net::Form& fields)
{
    net::Form form;
    form.reserve(fields.size() + 1);
    form.emplace_back(field::kAction, std::to_string(static_cast<int>(action)));
    form.insert(form.end(), fields.begin(), fields.end());
    return net::PostFormAnswer(client, net::FormProfile::UserServer, siteUrl, kActionsScript, form);
}

std::string PostAction(net::HttpClient& client, const std::string& siteUrl, Action action, const net::Form& fields)
{
    return PostActionAnswer(client, siteUrl, action, fields).answer.value_or("BAD");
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
