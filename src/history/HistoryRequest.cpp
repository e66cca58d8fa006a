/*
 * Builds and sends the counter's history and state requests and sorts their answers.
 * RequestHistory posts the page codes and the span's two hours. It tells a failed request or a
 * counter error word apart from an answer, and leaves ReadHistoryAnswer to decide whether the
 * history is kept. RequestHistoryStart asks for the state record and keeps its history start only
 * when it is a positive whole hour.
 */
#include "history/HistoryRequest.h"

#include "counter/CounterProtocol.h"
#include "counter/CounterErrors.h"
#include "counter/CounterRequests.h"
#include "counter/CounterState.h"


std::string PageCodesField(const std::vector<HistoryPage>& pages)
{
    if (pages.empty())
        return counter::kAllPages;
    // Codes are joined in the order given, with no check for duplicates.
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
    // A BADREQUEST answer also comes here, where the kept flag decides between NotKept and Hours.
    HourlyHits hours = ReadHistoryAnswer(*reply.answer, span);
    if (!hours.kept)
        return {.outcome = HistoryReply::Outcome::NotKept, .hours = std::move(hours), .failure = {}};
    return {.outcome = HistoryReply::Outcome::Hours, .hours = std::move(hours), .failure = {}};
}

std::optional<std::int64_t> ReadHistoryStart(std::string_view answer)
{
    const std::optional<counter::CounterState> state = counter::ReadStateAnswer(answer);
    // Zero or below means no hits yet, and a value off the hour is not taken as a start.
    if (!state || state->historyFrom <= 0 || state->historyFrom % kSecondsPerHour != 0)
        return std::nullopt;
    return state->historyFrom;
}

std::optional<std::int64_t> RequestHistoryStart(net::HttpClient& client, const counter::Site& site)
{
    const std::optional<std::string> answer = counter::PostActionAnswer(client, site, counter::Action::State).answer;
    // The reason for a failed request is dropped; the caller only sees that no start is known.
    return answer ? ReadHistoryStart(*answer) : std::nullopt;
}
