#include "stats/StatisticsAnswer.h"

#include "counter/CounterProtocol.h"
#include "text/TextRoutines.h"

#include <algorithm>
#include <utility>

namespace {

using counter::At;
using counter::kEndMarker;
using counter::PageRecord;
using counter::RefererRecord;

// Past any end markers that start at `at`.
std::size_t SkipEndMarkers(std::string_view answer, std::size_t at)
{
    while (answer.substr(at, kEndMarker.size()) == kEndMarker)
        at += kEndMarker.size();
    return at;
}

// The records are joined by "^": the answer is read as if every "^OK" were removed, every "^"
// turned into CR LF and every `","` into a comma, then split into lines as ForEachLine does.
// An answer of a million records is tens of megabytes, and a copy of it costs about as much as
// reading it, so that text is never made: a "^" followed by "OK" is always one that goes (no
// byte of "OK" can begin another "^OK"), and neither "^OK" nor `","` holds a line break, so the
// lines are found in the answer as it came and only each line is rewritten, in one small
// buffer. `take` gets each line, and whether it ran to the end of the answer with no break
// after it; returning false stops the walk.
template <class Take> void ForEachAnswerLine(std::string_view answer, Take&& take)
{
    const auto isBreak = [&](std::size_t at) {
        const char c = answer[at];
        return c == '\r' || c == '\n'
            || (c == counter::kRecordSeparator && answer.substr(at, kEndMarker.size()) != kEndMarker);
    };
    std::string line;
    std::size_t start = SkipEndMarkers(answer, 0);
    while (start < answer.size()) {
        std::size_t end = start;
        bool hasEndMarker = false;
        for (; end < answer.size() && !isBreak(end); ++end)
            hasEndMarker = hasEndMarker || answer[end] == counter::kRecordSeparator;
        line.assign(answer.substr(start, end - start));
        if (hasEndMarker)
            ReplaceAllInPlace(line, kEndMarker, "");
        ReplaceAllInPlace(line, "\",\"", ",");
        if (!take(std::string_view(line), end == answer.size()) || end == answer.size())
            return;
        start = SkipEndMarkers(answer, end + 1);
        if (answer[end] == '\r' && start < answer.size() && answer[start] == '\n')
            start = SkipEndMarkers(answer, start + 1);
    }
}

// `buildRow` fills the row begun for a line from its fields; it returns false, with the cells
// reached so far in the row, when the line has too few fields.
template <std::size_t cellsPerRow, class BuildRow>
StatisticsAnswer ReadAnswer(std::string_view answer, const BuildRow& buildRow)
{
    StatisticsAnswer result{.outcome = StatisticsAnswer::Outcome::Complete, .rows = CellTable(cellsPerRow)};
    // Each record ends in a "^" and takes at least a byte a cell (its commas and the "^"); the
    // cells of a record take fewer bytes than its line.
    const auto records = static_cast<std::size_t>(std::count(answer.begin(), answer.end(), counter::kRecordSeparator));
    result.rows.Reserve(std::min(records, answer.size() / cellsPerRow), answer.size());
    std::vector<std::string_view> fields;
    bool first = true;
    ForEachAnswerLine(answer, [&](std::string_view line, bool wholeAnswer) {
        if (std::exchange(first, false) && wholeAnswer && line == counter::kOk) {
            result.outcome = StatisticsAnswer::Outcome::NoRecords;
            return false;
        }
        SplitFields(counter::kValueSeparator, line, fields);
        result.rows.AddRow();
        if (buildRow(fields, result.rows, result))
            return true;
        result.outcome = StatisticsAnswer::Outcome::StoppedShort;
        return false;
    });
    return result;
}

} // namespace

std::string CleanValue(std::string_view field)
{
    std::string value;
    value.reserve(field.size());
    for (char c : field)
        if (c != '"')
            value += c;
    return std::string(TrimControls(value));
}

StatisticsAnswer ReadPageListAnswer(std::string_view answer)
{
    return ReadAnswer<At(PageCell::Referred)>(
        answer, [](const std::vector<std::string_view>& fields, CellTable& rows, StatisticsAnswer& result) {
            const auto has = [&](PageRecord value) { return fields.size() > At(value); };
            // A row begun for a short line keeps the URL it reached, or an empty caption.
            rows.AddCell(has(PageRecord::Url) ? fields[At(PageRecord::Url)] : std::string_view());
            if (!has(PageRecord::Hits))
                return false;
            const std::string hits = CleanValue(fields[At(PageRecord::Hits)]);
            result.total += Int32OrZero(hits);
            rows.AddCell(hits);
            rows.AddCell({}); // no period sums from this counter
            rows.AddCell(CleanValue(fields[At(PageRecord::Code)]));
            return true;
        });
}

StatisticsAnswer ReadPeriodPageListAnswer(std::string_view answer)
{
    return ReadAnswer<At(PageCell::Referred) + 1>(
        answer, [](const std::vector<std::string_view>& fields, CellTable& rows, StatisticsAnswer& result) {
            using counter::PeriodPageRecord;
            const auto has = [&](PeriodPageRecord value) { return fields.size() > At(value); };
            rows.AddCell(has(PeriodPageRecord::Url) ? fields[At(PeriodPageRecord::Url)] : std::string_view());
            if (!has(PeriodPageRecord::Referred))
                return false;
            const std::string hits = CleanValue(fields[At(PeriodPageRecord::Hits)]);
            const std::string periodHits = CleanValue(fields[At(PeriodPageRecord::PeriodHits)]);
            const std::string referred = CleanValue(fields[At(PeriodPageRecord::Referred)]);
            result.total += Int32OrZero(hits);
            result.periodTotal += Int32OrZero(periodHits);
            result.referredTotal += Int32OrZero(referred);
            rows.AddCell(hits);
            rows.AddCell(periodHits);
            rows.AddCell(CleanValue(fields[At(PeriodPageRecord::Code)]));
            rows.AddCell(referred);
            return true;
        });
}

StatisticsAnswer ReadRefererAnswer(std::string_view answer)
{
    return ReadAnswer<At(RefererRecord::ValueCount)>(
        answer, [](const std::vector<std::string_view>& fields, CellTable& rows, StatisticsAnswer& result) {
            const auto has = [&](RefererRecord value) { return fields.size() > At(value); };
            rows.AddCell(has(RefererRecord::Domain) ? fields[At(RefererRecord::Domain)] : std::string_view());
            if (has(RefererRecord::Keyword))
                rows.AddCell(fields[At(RefererRecord::Keyword)]);
            if (has(RefererRecord::Type))
                rows.AddCell(
                    fields[At(RefererRecord::Type)] == counter::kNotAdvertising ? "No Advertising" : "Advertising");
            if (!has(RefererRecord::Hits))
                return false;
            const std::string hits = CleanValue(fields[At(RefererRecord::Hits)]);
            result.total += Int32OrZero(hits);
            rows.AddCell(hits);
            rows.AddCell(CleanValue(fields[At(RefererRecord::Code)]));
            return true;
        });
}
