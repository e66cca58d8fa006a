#pragma once

// Reading the counter's list answers: records of quoted values joined by "^", closed by
// "^OK", or "OK" alone when there are none. Values are not escaped, so a comma inside a
// value shifts the fields after it; a line with too few fields stops the reading there.

#include "text/CellTable.h"

#include <cstdint>
#include <string>
#include <string_view>

struct StatisticsAnswer {
    enum class Outcome {
        NoRecords, // the answer was "OK" alone: the list empties, the total stays as it was
        Complete, // every line made a row; the total is the sum of the rows' hits
        StoppedShort // a line had too few fields; its row holds the cells it reached
    };
    Outcome outcome = Outcome::NoRecords;
    CellTable rows; // cells in the list's order, hidden ones last
    std::int64_t total = 0;
    // Of a page list with period sums: the pages' hits of the period, and of those the ones
    // that came with a referer.
    std::int64_t periodTotal = 0;
    std::int64_t referredTotal = 0;
};

// The cells of a page-list row, as the list shows them; the page code and the period's hits
// that came with a referer ride along hidden. A list without period sums leaves theirs empty.
enum class PageCell { Url, Hits, PeriodHits, PageCode, Referred };
// The cells of a referer row; the record code rides along hidden.
enum class RefererCell { Domain, Keyword, Type, Hits, RecordCode };

// Page list: each row is URL, hits text, an empty period cell, page code.
StatisticsAnswer ReadPageListAnswer(std::string_view answer);
// Page list with period sums (action 9): URL, hits, period hits, page code, referred. The
// total is of all time, as in the list without them.
StatisticsAnswer ReadPeriodPageListAnswer(std::string_view answer);
// Referers: each row is domain, keyword, "No Advertising" or "Advertising", hits text, record code.
StatisticsAnswer ReadRefererAnswer(std::string_view answer);

// Double quotes removed, then every byte up to 32 trimmed from both ends.
std::string CleanValue(std::string_view field);
