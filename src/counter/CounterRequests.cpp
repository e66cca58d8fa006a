#include "counter/CounterRequests.h"

#include "net/Requests.h"

namespace counter {

std::optional<std::string> PostActionAnswer(
    net::HttpClient& client, const std::string& siteUrl, Action action, const net::Form& fields)
{
    net::Form form;
    form.reserve(fields.size() + 1);
    form.emplace_back(field::kAction, std::to_string(static_cast<int>(action)));
    form.insert(form.end(), fields.begin(), fields.end());
    return net::PostFormAnswer(client, net::FormProfile::UserServer, siteUrl, kActionsScript, form);
}

std::string PostAction(net::HttpClient& client, const std::string& siteUrl, Action action, const net::Form& fields)
{
    return PostActionAnswer(client, siteUrl, action, fields).value_or("BAD");
}

} // namespace counter
