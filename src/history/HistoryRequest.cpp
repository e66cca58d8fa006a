#include "history/HistoryRequest.h"

#include "counter/CounterRequests.h"

std::string PageCodesField(const std::vector<HistoryPage>& pages)
{
    if (pages.empty())
        return counter::kAllPages;
    std::string codes;
    for (const HistoryPage& page : pages) {
        if (!codes.empty())
            codes += ',';
        codes += page.code;
    }
    return codes;
}

HistoryReply RequestHistory(
    net::HttpClient& client, const counter::Site& site, const std::string& pageCodes, HourSpan span)
{
    using namespace counter::field;
    const std::optional<std::string> answer = counter::PostActionAnswer(client, site, counter::Action::History,
        {{kPageCodes, pageCodes}, {kFromHour, std::to_string(span.fromHour)}, {kToHour, std::to_string(span.toHour)}});
    if (!answer)
        return {};
    HourlyHits hours = ReadHistoryAnswer(*answer, span);
    if (!hours.kept)
        return {.outcome = HistoryReply::Outcome::NotKept, .hours = std::move(hours)};
    return {.outcome = HistoryReply::Outcome::Hours, .hours = std::move(hours)};
}
