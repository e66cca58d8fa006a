/*
 * Writes one record of CSV or tab-separated text. Both public writers pass their separator, the
 * characters that force quoting and their line end to one shared routine. That routine quotes a
 * value when it holds one of those characters or when RunsAsFormula says a spreadsheet would
 * evaluate it. A leading sign is let through only for a plain signed number, as IsSignedNumber
 * checks.
 */
#include "text/DelimitedText.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A sign and digits, with at most one "." between digits.
bool IsSignedNumber(std::string_view value)
{
    if (value.size() < 2 || (value.front() != '-' && value.front() != '+'))
        return false;
    // A point counts only after a digit and before the last character, and it resets digitBefore
    // so that a digit must follow: "+2.5" passes, while "-.5", "+5." and "+1.2.3" fail.
    bool digitBefore = false;
    bool point = false;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (IsDigit(c)) {
            digitBefore = true;
        } else if (c == '.' && digitBefore && !point && i + 1 < value.size()) {
            point = true;
            digitBefore = false;
        } else {
            return false;
        }
    }
    return digitBefore;
}

void AppendRecord(std::string& out, std::span<const std::string_view> values, char separator,
    std::string_view needsQuotes, std::string_view lineEnd)
{
    bool first = true;
    for (std::string_view value : values) {
        if (!first)
            out += separator;
        first = false;
        // A formula value is quoted even with no special character, and gets a single quote
        // inside: =1+1 becomes "'=1+1".
        const bool formula = RunsAsFormula(value);
        if (!formula && value.find_first_of(needsQuotes) == std::string_view::npos) {
            out += value;
            continue;
        }
        out += '"';
        if (formula)
            out += '\'';
        // Quotes are doubled inside the field: a"b is written "a""b".
        for (char c : value) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    out += lineEnd;
}

} // namespace

bool RunsAsFormula(std::string_view value)
{
    if (value.empty())
        return false;
    switch (value.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r': return true;
    case '+':
    case '-': return !IsSignedNumber(value);
    default: return false;
    }
}

void AppendCsvRecord(std::string& out, std::span<const std::string_view> values)
{
    AppendRecord(out, values, ',', ",\"\r\n", "\r\n");
}

void AppendTabRecord(std::string& out, std::span<const std::string_view> values)
{
    AppendRecord(out, values, '\t', "\t\"\r\n", "\n");
}
