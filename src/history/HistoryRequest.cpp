#include "history/HistoryRequest.h"

#include "counter/CounterProtocol.h"
#include "counter/CounterErrors.h"
#include "counter/CounterRequests.h"

#include <charconv>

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
    const net::Reply reply = counter::PostActionAnswer(client, site, counter::Action::History,
        {{kPageCodes, pageCodes}, {kFromHour, std::to_string(span.fromHour)}, {kToHour, std::to_string(span.toHour)}});
    if (!reply.answer)
        return {.outcome = HistoryReply::Outcome::Failed, .hours = {}, .failure = reply.failure};
    // One of the counter's error words says what is wrong now; only an older counter's
    // BADREQUEST means that it keeps no history.
    if (*reply.answer != counter::kBadRequest && !counter::CounterErrorText(*reply.answer).empty())
        return {.outcome = HistoryReply::Outcome::Failed,
            .hours = {},
            .failure = counter::AnswerFailure(site.url, *reply.answer)};
    HourlyHits hours = ReadHistoryAnswer(*reply.answer, span);
    if (!hours.kept)
        return {.outcome = HistoryReply::Outcome::NotKept, .hours = std::move(hours), .failure = {}};
    return {.outcome = HistoryReply::Outcome::Hours, .hours = std::move(hours), .failure = {}};
}

std::optional<std::int64_t> ReadHistoryStart(std::string_view answer)
{
    // One record, `"v","v",...^OK`; its values hold no quote, comma or caret.
    if (!answer.ends_with(counter::kEndMarker))
        return std::nullopt;
    std::string_view record = answer.substr(0, answer.size() - counter::kEndMarker.size());
    record = record.substr(0, record.find(counter::kRecordSeparator));
    std::size_t column = 0;
    std::size_t from = 0;
    while (column < counter::kStateHistoryFromColumn) {
        from = record.find(counter::kValueSeparator, from);
        if (from == std::string_view::npos)
            return std::nullopt;
        ++from;
        ++column;
    }
    std::string_view value = record.substr(from, record.find(counter::kValueSeparator, from) - from);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::nullopt;
    value = value.substr(1, value.size() - 2);
    std::int64_t hour = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), hour);
    if (error != std::errc() || end != value.data() + value.size() || hour < 0 || hour % kSecondsPerHour != 0)
        return std::nullopt;
    return hour;
}

std::optional<std::int64_t> RequestHistoryStart(net::HttpClient& client, const counter::Site& site)
{
    const std::optional<std::string> answer = counter::PostActionAnswer(client, site, counter::Action::State).answer;
    return answer ? ReadHistoryStart(*answer) : std::nullopt;
}
