#include "ColumnSort.h"

#include "Collate.h"
#include "Exception.h"
#include "ListItems.h"
#include "StrToInt.h"

namespace {

// The text a column shows for item, read in place: its caption or one of its sub-items. Raises
// EStringListError when the item has no such sub-item.
AnsiStringView sortKey(const TListItem& item, int32_t columnIndex)
{
    if (columnIndex == 0)
        return item.Caption();
    // A negative column has no sub-item; checked here as columnIndex - 1 would overflow at INT32_MIN.
    return item.SubItems()->StringView(columnIndex > 0 ? columnIndex - 1 : -1);
}

// Negative, zero or positive as value1 - value2 would be if it could not wrap. Not the
// subtraction itself: it wraps for values far apart (INT32_MIN - 1 is positive), which would put
// such keys the wrong way round and give the sort an order that contradicts itself.
int compareValues(int32_t value1, int32_t value2)
{
    return (value1 > value2) - (value1 < value2);
}

int compareInOrder(AnsiStringView key1, AnsiStringView key2, bool ascending)
{
    return ascending ? AnsiCompareStr(key1, key2) : AnsiCompareStr(key2, key1);
}

AnsiString withLeadingZero(AnsiStringView key)
{
    AnsiString padded;
    padded.reserve(key.size() + 1);
    padded += '0';
    padded.append(key.data(), key.size());
    return padded;
}

int compareZeroPadded(AnsiStringView key1, AnsiStringView key2, bool ascending)
{
    // Only the shorter key gets a zero, and only one: keys whose lengths differ by two or more stay
    // of different length. Only that key is copied; keys of equal length are compared in place.
    if (key1.size() < key2.size())
        return compareInOrder(withLeadingZero(key1), key2, ascending);
    if (key1.size() > key2.size())
        return compareInOrder(key1, withLeadingZero(key2), ascending);
    return compareInOrder(key1, key2, ascending);
}

} // namespace

int CompareByColumn(TListItem* Item1, TListItem* Item2, intptr_t lParam)
{
    const auto& info = *reinterpret_cast<const TColumnSortInfo*>(lParam);
    try {
        // The keys are read in place and copied only where a mode changes them: the items' texts
        // stay as they are.
        const AnsiStringView key1 = sortKey(*Item1, info.ColumnIndex);
        const AnsiStringView key2 = sortKey(*Item2, info.ColumnIndex);
        switch (info.SortKind) {
        case skNumeric: {
            const int32_t value1 = rtl::atol(key1);
            const int32_t value2 = rtl::atol(key2);
            return info.Ascending ? compareValues(value1, value2) : compareValues(value2, value1);
        }
        case skZeroPadded:
            return compareZeroPadded(key1, key2, info.Ascending);
        default:
            return compareInOrder(key1, key2, info.Ascending);
        }
    } catch (const Exception&) {
        return 0;
    }
}
