#include "ui/TextOrder.h"

#include "text/TextRoutines.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// CompareTexts for two texts that are equal before `from`.
int CompareTextsFrom(std::string_view a, std::string_view b, size_t from)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = from; i < common; ++i) {
        const int difference = Fold(static_cast<unsigned char>(a[i])) - Fold(static_cast<unsigned char>(b[i]));
        if (difference != 0)
            return difference;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.substr(from).compare(b.substr(from));
}

// Eight folded bytes from `at` on, the first one highest, zero past the end: comparing two of
// them as numbers gives the order CompareTexts gives those bytes.
std::uint64_t PackedBytes(std::string_view text, size_t at)
{
    std::uint64_t packed = 0;
    for (size_t i = at; i < at + 8; ++i)
        packed = (packed << 8) | (i < text.size() ? Fold(static_cast<unsigned char>(text[i])) : 0u);
    return packed;
}

// The order of `count` rows by one column's texts, as positions 0 to count - 1, where the row
// at a position is table row `rowAt(position)`; equal texts keep the order of their positions.
// Comparisons of whole texts would chase each text through memory for every one of the
// n log n steps, which for a large list costs far more than the comparing itself, so the rows
// are sorted on compact keys: the first sixteen folded bytes after the prefix that all the
// texts share. Only rows whose keys tie look at their texts.
template <class RowAt>
RowOrder Positions(const CellTable& table, size_t count, const RowAt& rowAt, size_t column, Qt::SortOrder order)
{
    if (count == 0)
        return {};
    const auto text = [&](size_t position) { return table.Cell(static_cast<size_t>(rowAt(position)), column); };
    const std::string_view first = text(0);
    size_t shared = first.size();
    for (size_t i = 1; i < count && shared > 0; ++i) {
        const std::string_view other = text(i);
        const auto end = first.begin() + static_cast<std::ptrdiff_t>(std::min(shared, other.size()));
        shared = static_cast<size_t>(std::mismatch(first.begin(), end, other.begin()).first - first.begin());
    }

    struct Key {
        std::uint64_t high;
        std::uint64_t low;
        int position;
    };
    std::vector<Key, platform::LargePageAllocator<Key>> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string_view cell = text(i);
        keys.push_back({PackedBytes(cell, shared), PackedBytes(cell, shared + 8), static_cast<int>(i)});
    }
    const bool ascending = order == Qt::AscendingOrder;
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.high != b.high)
            return ascending == (a.high < b.high);
        if (a.low != b.low)
            return ascending == (a.low < b.low);
        const int result
            = CompareTextsFrom(text(static_cast<size_t>(a.position)), text(static_cast<size_t>(b.position)), shared);
        if (result != 0)
            return ascending == (result < 0);
        return a.position < b.position;
    });

    RowOrder positions;
    positions.reserve(keys.size());
    for (const Key& key : keys)
        positions.push_back(key.position);
    return positions;
}

} // namespace

int CompareTexts(std::string_view a, std::string_view b)
{
    return CompareTextsFrom(a, b, 0);
}

RowOrder TextOrder(const CellTable& table, std::size_t column, Qt::SortOrder order)
{
    // The positions are the table's rows themselves.
    return Positions(
        table, table.RowCount(), [](size_t row) { return row; }, column, order);
}

RowOrder TextOrder(const CellTable& table, const RowOrder& rows, std::size_t column, Qt::SortOrder order)
{
    const RowOrder positions = Positions(
        table, rows.size(), [&](size_t position) { return rows[position]; }, column, order);
    RowOrder ordered(rows.size());
    for (size_t i = 0; i < positions.size(); ++i)
        ordered[i] = rows[static_cast<size_t>(positions[i])];
    return ordered;
}

RowOrder NumberOrder(const CellTable& table, const RowOrder& rows, std::size_t column, Qt::SortOrder order)
{
    // A text that is no number sorts below every number, whichever way.
    struct Key {
        bool number;
        std::int64_t value;
        int row;
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (int row : rows) {
        const std::optional<std::int32_t> value = Int32Of(table.Cell(static_cast<size_t>(row), column));
        keys.push_back({value.has_value(), value.value_or(0), row});
    }
    const bool ascending = order == Qt::AscendingOrder;
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.number != b.number)
            return ascending ? !a.number : a.number;
        return ascending ? a.value < b.value : a.value > b.value;
    });
    RowOrder ordered;
    ordered.reserve(keys.size());
    for (const Key& key : keys)
        ordered.push_back(key.row);
    return ordered;
}
