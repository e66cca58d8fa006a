/*
 * Parses news server replies into list records, single records, latest-item pairs, HTML and
 * warning texts. Records are split with SplitFields, first at the record separator and then at
 * "^". ExactTitle, shared by the list and record readers, takes the hex-escaped fourth field over
 * the second when it decodes to non-empty text.
 */
#include "news/NewsReply.h"

#include "text/TextRoutines.h"

#include <algorithm>
#include <optional>

bool IsNewsSuccess(std::string_view reply)
{
    return reply.find("OK") != std::string_view::npos;
}

namespace {

// "^" where it would split a record kept in the list: U+02C6, which looks the same.
constexpr std::string_view kCaretInListRecord = "\xCB\x86";

// The exact title of a record's fourth field; nothing when there is none or it does not decode.
std::optional<std::string> ExactTitle(const std::vector<std::string_view>& fields)
{
    if (fields.size() < 4 || fields[3].empty())
        return std::nullopt;
    std::string title = DecodeHexEscapes(std::string(fields[3]));
    if (title.empty())
        return std::nullopt;
    return title;
}

} // namespace

void ReadNewsListReply(const std::string& reply, std::vector<std::string>& list)
{
    std::vector<std::string_view> entries;
    SplitFields(kNewsRecordSeparator, reply, entries);
    std::vector<std::string_view> fields;
    for (const std::string_view entry : entries) {
        // Splitting at the separator leaves the end marker's "OK" as an entry of its own, so it is
        // skipped rather than kept as a record.
        if (entry.empty() || entry == "OK")
            continue;
        SplitFields('^', entry, fields);
        const std::optional<std::string> exact = ExactTitle(fields);
        if (!exact) {
            list.emplace_back(entry);
            continue;
        }
        // The id and its "^" are kept, the second field is replaced, and everything from the "^"
        // after the old title is kept, fourth field included. For "7^Old^p^E", titleStart is 2 and
        // the kept tail starts at 2 + 3 = 5, giving "^p^E".
        const std::size_t titleStart = fields[0].size() + 1;
        std::string record(entry.substr(0, titleStart));
        record += ReplaceAll(*exact, "^", kCaretInListRecord);
        record += entry.substr(titleStart + fields[1].size());
        list.push_back(std::move(record));
    }
}

NewsRecord ReadNewsRecord(std::string_view record)
{
    std::vector<std::string_view> fields;
    SplitFields('^', record, fields);
    // Padding to three fields gives a short record empty strings for its missing id, title or
    // publication text, so the indexing below stays in range.
    fields.resize(std::max<std::size_t>(fields.size(), 3));
    std::optional<std::string> exact = ExactTitle(fields);
    return {std::string(fields[0]), exact ? std::move(*exact) : std::string(fields[1]), std::string(fields[2])};
}

LatestNews ReadLatestNewsReply(std::string_view reply)
{
    // Every end marker is removed, wherever it stands, before the rest is read as a single record.
    const std::string rest = ReplaceAll(reply, kNewsEndMarker, "");
    if (rest == "OK")
        return {};
    NewsRecord record = ReadNewsRecord(rest);
    return {std::move(record.id), std::move(record.title)};
}

std::string ReadNewsDetailsReply(std::string_view reply)
{
    return DecodeHexEscapes(ReplaceAll(reply, kNewsEndMarker, ""));
}

const char* NewsErrorMessage(std::string_view reply, NewsFetch fetch)
{
    struct ErrorAnswer {
        std::string_view reply;
        const char* message;
        bool listShowsIt;
    };
    // The empty reply also stands for every transport failure.
    static constexpr ErrorAnswer answers[] = {
        {"", "There is a trouble accessing the news site. Contact your provider.", true},
        {"CONNECTIONFAIL", "There is a trouble in the settings file on the news site.", true},
        {"INVALIDUSER", "There is a trouble with the Publisher Id. Contact your provider.", true},
        {"INVALIDPRODUCT", "There is a trouble with the product validation. Contact your provider.", true},
        {"INVALIDNEWS", "There is a trouble with this news. Contact your provider.", false},
    };
    for (const ErrorAnswer& answer : answers)
        if (reply == answer.reply)
            return (fetch == NewsFetch::Details || answer.listShowsIt) ? answer.message : nullptr;
    return nullptr;
}
