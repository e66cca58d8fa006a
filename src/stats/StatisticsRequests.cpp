#include "stats/StatisticsRequests.h"

#include "counter/CounterErrors.h"
#include "counter/CounterRequests.h"

namespace {

// Reading the answer is part of the request: any failure there fails the request.
std::optional<StatisticsAnswer> ReadListAnswer(
    const std::optional<std::string>& answer, StatisticsAnswer (*read)(std::string_view))
{
    if (!answer || !counter::HoldsOk(*answer))
        return std::nullopt;
    try {
        return read(*answer);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

CounterCheck CheckCounter(net::HttpClient& client, const counter::Site& site)
{
    const std::string answer = counter::PostAction(client, site, counter::Action::Check);
    return {.ok = answer == counter::kOk, .problem = counter::CounterErrorText(answer)};
}

std::optional<StatisticsAnswer> RequestPageList(net::HttpClient& client, const counter::Site& site)
{
    return ReadListAnswer(counter::PostActionAnswer(client, site, counter::Action::PageList), ReadPageListAnswer);
}

std::optional<StatisticsAnswer> RequestReferers(
    net::HttpClient& client, const counter::Site& site, const RefererQuery& query)
{
    using namespace counter::field;
    // The referer type goes in the coding of the answers' type flag: the choice's place plus one.
    return ReadListAnswer(counter::PostActionAnswer(client, site, counter::Action::Referers,
                              {{kQueryType, std::to_string(query.queryType)},
                                  {kRefererType, std::to_string(query.refererType + 1)}, {kPageCode, query.pageCode}}),
        ReadRefererAnswer);
}

bool RequestDeletion(net::HttpClient& client, const counter::Site& site, const std::string& deleteList)
{
    return counter::PostAction(
               client, site, counter::Action::DeletePages, {{counter::field::kDeleteIds, deleteList}})
        == counter::kOk;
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
