#include "stats/StatisticsRequests.h"

#include "counter/CounterRequests.h"

namespace {

// Reading the answer is part of the request: any failure there fails the request.
ListReply ReadListAnswer(
    const std::string& siteUrl, const net::Reply& reply, StatisticsAnswer (*read)(std::string_view))
{
    if (!reply.answer)
        return {.answer = std::nullopt, .failure = reply.failure};
    if (!counter::HoldsOk(*reply.answer))
        return {.answer = std::nullopt,
            .failure = counter::AnswerFailure(siteUrl, *reply.answer),
            .notSupported = *reply.answer == counter::kBadRequest};
    try {
        return {.answer = read(*reply.answer), .failure = {}};
    } catch (const std::exception& e) {
        return {.answer = std::nullopt,
            .failure
            = {.cause = net::FailureCause::Other, .text = e.what(), .url = counter::ActionsUrl(siteUrl), .sent = true}};
    }
}

// Exactly "OK", or why not.
CounterConfirmation Confirmation(const std::string& siteUrl, const net::Reply& reply)
{
    if (!reply.answer)
        return {.ok = false, .failure = reply.failure};
    if (*reply.answer != counter::kOk)
        return {.ok = false, .failure = counter::AnswerFailure(siteUrl, *reply.answer)};
    return {.ok = true, .failure = {}};
}

} // namespace

CounterConfirmation CheckCounter(net::HttpClient& client, const counter::Site& site)
{
    return Confirmation(site.url, counter::PostActionAnswer(client, site, counter::Action::Check));
}

ListReply RequestPageList(net::HttpClient& client, const counter::Site& site)
{
    return ReadListAnswer(
        site.url, counter::PostActionAnswer(client, site, counter::Action::PageList), ReadPageListAnswer);
}

namespace {

net::Form RefererFields(const RefererQuery& query)
{
    using namespace counter::field;
    // The referer type goes in the coding of the answers' type flag: the choice's place plus one.
    return {{kQueryType, std::to_string(query.queryType)}, {kRefererType, std::to_string(query.refererType + 1)},
        {kPageCode, query.pageCode}};
}

void AddHours(net::Form& fields, const HourSpan& hours)
{
    fields.emplace_back(counter::field::kFromHour, std::to_string(hours.fromHour));
    fields.emplace_back(counter::field::kToHour, std::to_string(hours.toHour));
}

} // namespace

ListReply RequestReferers(net::HttpClient& client, const counter::Site& site, const RefererQuery& query)
{
    return ReadListAnswer(site.url,
        counter::PostActionAnswer(client, site, counter::Action::Referers, RefererFields(query)), ReadRefererAnswer);
}

ListReply RequestPeriodPageList(net::HttpClient& client, const counter::Site& site, const HourSpan& hours)
{
    net::Form fields;
    AddHours(fields, hours);
    return ReadListAnswer(site.url, counter::PostActionAnswer(client, site, counter::Action::PeriodPages, fields),
        ReadPeriodPageListAnswer);
}

ListReply RequestPeriodReferers(
    net::HttpClient& client, const counter::Site& site, const RefererQuery& query, const std::optional<HourSpan>& hours)
{
    net::Form fields = RefererFields(query);
    if (hours)
        AddHours(fields, *hours);
    return ReadListAnswer(site.url, counter::PostActionAnswer(client, site, counter::Action::PeriodReferers, fields),
        ReadRefererAnswer);
}

CounterConfirmation RequestDeletion(net::HttpClient& client, const counter::Site& site, const std::string& deleteList)
{
    return Confirmation(site.url,
        counter::PostActionAnswer(
            client, site, counter::Action::DeletePages, {{counter::field::kDeleteIds, deleteList}}));
}

std::string DeleteListOf(const std::vector<std::string_view>& pageCodes)
{
    std::string list;
    for (std::string_view code : pageCodes) {
        // The server takes the list as it comes: an empty code still costs a comma once the
        // list holds something.
        if (!list.empty())
            list += ',';
        list += code;
    }
    return list;
}

bool ReferersMatchHours(const HourSpan& hours)
{
    constexpr std::int64_t kSecondsPerDay = 24 * kSecondsPerHour;
    const std::int64_t end = hours.toHour + kSecondsPerHour;
    // A local day holds at most 25 hours; anything longer is several days, where a few hours
    // of difference at its ends leave the share near enough.
    if (end - hours.fromHour > 25 * kSecondsPerHour)
        return true;
    const auto midnight = [](std::int64_t second) { return ((second % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay == 0; };
    return midnight(hours.fromHour) && midnight(end);
}
