/*
 * Reads the counter's answer for the robot kinds of an hour span, asks a counter for it, and turns
 * the kinds into the sentence the window shows. RequestRobotKinds posts the span's first and last
 * hour and hands the answer to ReadRobotKindsAnswer; it then reports one of three outcomes: no
 * answer, an answer without "OK", or the kinds read. ReadRobotKindsAnswer sums each kind's hits
 * and orders the kinds, most hits first. RobotKindsText names each kind with the words of
 * kKindWords and falls back to the kind's own word.
 */
#include "history/RobotKinds.h"

#include "counter/CounterProtocol.h"
#include "counter/CounterRequests.h"
#include "text/TextRoutines.h"

#include <algorithm>
#include <map>

namespace {

// A kind as the counter writes it: a short word of lower-case letters, digits, "_" or "-".
std::optional<std::string> KindValue(std::string_view field)
{
    field = TrimControls(field);
    // Quotes come off only as a pair at both ends; a lone '"' or '"x' keeps its quote and then
    // fails the character check.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
    // Empty (an empty quoted value included) or over 16 characters is no kind: "\"search\""
    // becomes "search", 6 characters, and passes.
    if (field.empty() || field.size() > 16)
        return std::nullopt;
    // Only ASCII lower-case letters pass, so "Search" with a capital makes its record be passed
    // over.
    for (char c : field)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return std::nullopt;
    return std::string(field);
}

struct KindWords {
    const char* kind;
    const char* one;
    const char* many;
};

// The counter's kinds in the window's words; a kind of a later counter shows as its word.
constexpr KindWords kKindWords[] = {
    {"search", "search engine", "search engines"},
    {"ai", "AI crawler", "AI crawlers"},
    {"seo", "SEO tool", "SEO tools"},
    {"monitor", "monitor", "monitors"},
    {"preview", "link preview", "link previews"},
    {"library", "HTTP library", "HTTP libraries"},
    {"other", "other", "other"},
};

QString Counted(std::int64_t count, const QString& one, const QString& many, const QLocale& locale)
{
    // The singular is used for exactly 1 only; 0 and 2 both take `many`.
    return locale.toString(static_cast<qint64>(count)) + QLatin1Char(' ') + (count == 1 ? one : many);
}

} // namespace

std::optional<std::vector<RobotKind>> ReadRobotKindsAnswer(std::string_view answer)
{
    // A missing "OK" gives nothing rather than an empty list, which RequestRobotKinds reports as
    // NotKept.
    if (!counter::HoldsOk(answer))
        return std::nullopt;
    // The map adds up a kind given twice in one entry and hands the kinds over in ascending word
    // order.
    std::map<std::string, std::int64_t> sums;
    static_assert(counter::At(counter::RobotKindRecord::ValueCount) == 2);
    ForEachPairRecord(answer, [&](std::string_view first, std::string_view second) {
        const std::optional<std::string> kind = KindValue(first);
        const std::optional<std::int64_t> hits = ReadCountValue(second);
        // A kind or count that does not read, or a count of 0, adds nothing, so no kind ever shows
        // with zero hits.
        if (!kind || !hits || *hits == 0)
            return;
        std::int64_t& sum = sums[*kind];
        sum = SaturatingAdd(sum, *hits);
    });
    std::vector<RobotKind> kinds;
    for (const auto& [kind, hits] : sums)
        kinds.push_back({kind, hits});
    // Stable, so kinds with equal hits keep the map's word order: "ai" 5 and "seo" 5 stay in that
    // order.
    std::stable_sort(
        kinds.begin(), kinds.end(), [](const RobotKind& a, const RobotKind& b) { return a.hits > b.hits; });
    return kinds;
}

RobotKindsReply RequestRobotKinds(net::HttpClient& client, const counter::Site& site, HourSpan span)
{
    using namespace counter::field;
    const net::Reply reply = counter::PostActionAnswer(client, site, counter::Action::RobotKinds,
        {{kFromHour, std::to_string(span.fromHour)}, {kToHour, std::to_string(span.toHour)}});
    const std::optional<std::string>& answer = reply.answer;
    // No answer at all gives the default reply: Failed, with no kinds.
    if (!answer)
        return {};
    std::optional<std::vector<RobotKind>> kinds = ReadRobotKindsAnswer(*answer);
    if (!kinds)
        return {.outcome = RobotKindsReply::Outcome::NotKept, .kinds = {}};
    return {.outcome = RobotKindsReply::Outcome::Kinds, .kinds = std::move(*kinds)};
}

QString RobotKindsText(std::int64_t robots, const std::vector<RobotKind>& kinds, const QLocale& locale)
{
    QString text = Counted(robots, QStringLiteral("robot"), QStringLiteral("robots"), locale);
    QStringList parts;
    std::int64_t told = 0;
    for (const RobotKind& kind : kinds) {
        const auto words = std::find_if(std::begin(kKindWords), std::end(kKindWords),
            [&](const KindWords& known) { return kind.kind == known.kind; });
        const QString word = QString::fromLatin1(kind.kind);
        parts.push_back(words == std::end(kKindWords)
                ? Counted(kind.hits, word, word, locale)
                : Counted(kind.hits, QString::fromLatin1(words->one), QString::fromLatin1(words->many), locale));
        told = SaturatingAdd(told, kind.hits);
    }
    // The rest is shown only when some kind was named and the kinds leave some over: 1,240 robots
    // less 610 and 402 leave 228.
    if (!parts.isEmpty() && robots > told)
        parts.push_back(locale.toString(static_cast<qint64>(robots - told)) + QStringLiteral(" kept without a kind"));
    return parts.isEmpty() ? text : text + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}
