/*
 * Reads and edits INI text through a list of line views into the caller's string. Find walks those
 * lines once and records three places: the first section of a name, the key's entry in it, and the
 * section's last non-blank line. The three public functions act on that place. WriteIniValue
 * rebuilds the whole text from the views, so the new entry and header are kept in locals that
 * outlive every view into them.
 */
#include "text/IniText.h"

#include "text/TextRoutines.h"

#include <optional>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> LineViews(std::string_view text)
{
    std::vector<std::string_view> lines;
    ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::string_view TrimBlanks(std::string_view text)
{
    // Only spaces and tabs are trimmed; a line of nothing but blanks becomes empty.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The section a line opens, if it is a section header.
std::optional<std::string_view> SectionName(std::string_view line)
{
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const size_t close = line.find(']');
    // Without a closing bracket, the rest of the line is the name: "[Main" opens the section
    // "Main", and "[ Main ] x" opens "Main" too.
    return TrimBlanks(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// The key of an entry line, if the line is an entry.
std::optional<std::string_view> KeyName(std::string_view line)
{
    // The key ends at the first "=", so a value may itself hold "=".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return TrimBlanks(line.substr(0, equals));
}

struct Place {
    std::optional<size_t> sectionLine; // the first section of that name
    std::optional<size_t> keyLine; // the key's entry inside it
    // Starts at the header line, so a section with no entries gets its new entry right after the
    // header.
    size_t lastEntryLine = 0; // the section's last non-blank line
};

Place Find(const std::vector<std::string_view>& lines, std::string_view section, std::string_view key)
{
    Place place;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i])) {
            // A second header after the found section ends the search, so a later section of the
            // same name is never read or written.
            if (place.sectionLine)
                break;
            if (EqualsIgnoringCase(*name, section)) {
                place.sectionLine = i;
                place.lastEntryLine = i;
            }
            continue;
        }
        if (!place.sectionLine)
            continue;
        if (!TrimBlanks(lines[i]).empty())
            place.lastEntryLine = i;
        // The first matching entry wins; later duplicates in the section are left as they are.
        if (!place.keyLine) {
            const auto name = KeyName(lines[i]);
            if (name && EqualsIgnoringCase(*name, key))
                place.keyLine = i;
        }
    }
    return place;
}

} // namespace

bool HasIniSection(const std::string& text, const std::string& section)
{
    // The key is empty here, and only sectionLine is read from the result.
    return Find(LineViews(text), section, {}).sectionLine.has_value();
}

std::string ReadIniValue(const std::string& text, const std::string& section, const std::string& key)
{
    const std::vector<std::string_view> lines = LineViews(text);
    const Place place = Find(lines, section, key);
    if (!place.keyLine)
        return {};
    const std::string_view line = lines[*place.keyLine];
    // The value is everything after the first "=" on the entry line.
    std::string_view value = TrimBlanks(line.substr(line.find('=') + 1));
    // Quotes are removed only as a matching pair: 'a' reads as a, while "a' stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, kIniValueLimit));
}

std::string WriteIniValue(
    const std::string& text, const std::string& section, const std::string& key, const std::string& value)
{
    std::vector<std::string_view> lines = LineViews(text);
    // Written as key=value, with no blanks around the "=" and with CR and LF dropped from the
    // value.
    std::string entry = key + "=";
    for (char c : value)
        if (c != '\r' && c != '\n')
            entry += c;
    const std::string header = "[" + section + "]";

    const Place place = Find(lines, section, key);
    if (place.keyLine) {
        lines[*place.keyLine] = entry;
    } else if (place.sectionLine) {
        // The entry is inserted after the last non-blank line, so blank lines that close the
        // section stay after it.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.lastEntryLine + 1), entry);
    } else {
        lines.push_back(header);
        lines.push_back(entry);
    }

    // Each line, the last included, ends with CR LF, whatever line ends the text had.
    std::string result;
    for (std::string_view line : lines) {
        result += line;
        result += "\r\n";
    }
    return result;
}
