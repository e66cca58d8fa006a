#pragma once

// The order the lists keep their rows in: ascending text order of one column's bytes, letters
// compared without regard to case first and case breaking ties only, so "apple" and "Apple"
// sit together; bytes beyond ASCII compare as they are. A shorter text that is the start of a
// longer one comes first. Rows with equal texts keep the order they are given in, whichever
// way the rows are sorted.

#include "platform/LargePages.h"
#include "text/CellTable.h"

#include <QtCore/qnamespace.h>

#include <cstddef>
#include <string_view>
#include <vector>

// Row numbers of a table in some order; four megabytes for a million of them.
using RowOrder = std::vector<int, platform::LargePageAllocator<int>>;

// Negative, zero or positive as `a` comes before, with or after `b`.
int CompareTexts(std::string_view a, std::string_view b);

// Every row of the table, in the order of `column`'s texts.
RowOrder TextOrder(const CellTable& table, std::size_t column, Qt::SortOrder order);
// The rows `rows` lists, in the order of `column`'s texts; rows with equal texts keep their
// order in `rows`.
RowOrder TextOrder(const CellTable& table, const RowOrder& rows, std::size_t column, Qt::SortOrder order);
// The rows `rows` lists, in the order of `column`'s numbers (32-bit integers as the lists read
// them); texts that are no number come last, and equal ones keep their order in `rows`.
RowOrder NumberOrder(const CellTable& table, const RowOrder& rows, std::size_t column, Qt::SortOrder order);
