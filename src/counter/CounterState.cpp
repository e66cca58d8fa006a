/*
 * Turns the counter's answer to the state action into a CounterState. RequestCounterState posts
 * the action and hands any answer text to ReadStateAnswer, which checks the frame, strips the
 * quotes, splits the values and parses each number column through Number. Any answer out of that
 * form, an error word included, yields nothing rather than a partial state.
 */
#include "counter/CounterState.h"

#include "counter/CounterProtocol.h"
#include "counter/CounterRequests.h"
#include "text/TextRoutines.h"

#include <charconv>
#include <vector>

namespace counter {
namespace {

// A count or time: digits only; empty is 0 (a value that does not apply).
std::optional<std::int64_t> Number(std::string_view text)
{
    // An empty value is a column that does not apply, so it reads as 0 rather than failing.
    if (text.empty())
        return 0;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a '-' sign, so the value < 0 test is what refuses negatives; "42" gives 42,
    // while "42s" leaves end short of the text's end and an overlong number sets an error, both
    // giving nothing.
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<CounterState> ReadStateAnswer(std::string_view answer)
{
    // One record of quoted values, then "^OK".
    if (answer.size() < kEndMarker.size() + 2 || answer.substr(answer.size() - kEndMarker.size()) != kEndMarker)
        return std::nullopt;
    // The size test above leaves at least two characters here, so front() and back() below are
    // never read on an empty record.
    std::string_view record = answer.substr(0, answer.size() - kEndMarker.size());
    // A record separator inside means more than one record, which this action never sends.
    if (record.find(kRecordSeparator) != std::string_view::npos || record.front() != '"' || record.back() != '"')
        return std::nullopt;
    record = record.substr(1, record.size() - 2);
    std::vector<std::string> values;
    SplitFields(kValueSeparator, record, values);
    // A counter of the version before sends no value from ReferersFrom on.
    if (values.size() < At(StateRecord::ReferersFrom))
        return std::nullopt;
    for (std::string& value : values) {
        // Between the values: `","`; the split leaves the quotes on either side.
        if (!value.empty() && value.front() == '"')
            value.erase(0, 1);
        if (!value.empty() && value.back() == '"')
            value.pop_back();
    }
    CounterState state;
    // Writes into its field only when the column parses, and reports whether it did; the || chain
    // below stops at the first column that fails.
    const auto number = [&](StateRecord column, std::int64_t& into) {
        const std::optional<std::int64_t> value = Number(values[At(column)]);
        if (value)
            into = *value;
        return value.has_value();
    };
    if (!number(StateRecord::Now, state.now) || !number(StateRecord::Waiting, state.waiting)
        || !number(StateRecord::WaitingSince, state.waitingSince) || !number(StateRecord::Lost, state.lost)
        || !number(StateRecord::LostRun, state.lostRun) || !number(StateRecord::LostFirst, state.lostFirst)
        || !number(StateRecord::LostLast, state.lostLast) || !number(StateRecord::HistoryFrom, state.historyFrom))
        return std::nullopt;
    // ReferersFrom is read only when the counter sent it; otherwise referersFrom keeps its 0.
    if (values.size() > At(StateRecord::ReferersFrom) && !number(StateRecord::ReferersFrom, state.referersFrom))
        return std::nullopt;
    state.waitingWhy = values[At(StateRecord::WaitingWhy)];
    state.lostWhy = values[At(StateRecord::LostWhy)];
    return state;
}

std::optional<CounterState> RequestCounterState(net::HttpClient& client, const Site& site)
{
    const net::Reply reply = PostActionAnswer(client, site, Action::State);
    if (!reply.answer)
        return std::nullopt;
    return ReadStateAnswer(*reply.answer);
}

} // namespace counter
