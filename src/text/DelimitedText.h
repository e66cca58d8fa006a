#pragma once

// Tables written as text for other programs: CSV files (RFC 4180) and the tab-separated lines
// that spreadsheets take from the clipboard, one cell per value. Values are bytes, passed on
// as they are; only the quoting is added, and the mark that keeps a value from running as a
// formula.
//
// Visitors choose what lands in some cells (a referring domain, a keyword), and a spreadsheet
// runs a cell that begins with "=", "+", "-", "@", a tab or CR as a formula ("=HYPERLINK(...)").
// Such a value is written as text, the way spreadsheet programs document it: a single quote
// in front and the field quoted. A plain number ("-5", "+2.5") runs nothing and stays a number.

#include <span>
#include <string>
#include <string_view>

// One CSV record: the values joined by ",", each quoted when it holds a comma, a double quote,
// CR or LF (its double quotes doubled), or would run as a formula; then CR LF.
void AppendCsvRecord(std::string& out, std::span<const std::string_view> values);

// One tab-separated line: the values joined by tabs, each quoted as in CSV when it holds a
// tab, a double quote, CR or LF, or would run as a formula; then LF. A spreadsheet pasting it
// reads a quoted value whole, its line breaks and tabs included.
void AppendTabRecord(std::string& out, std::span<const std::string_view> values);

// Whether a spreadsheet would run the value as a formula: it begins with "=", "+", "-", "@",
// a tab or CR and is not a plain decimal number.
bool RunsAsFormula(std::string_view value);
