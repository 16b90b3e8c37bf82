// CompareByColumn on two items built from the input: any column index and sort kind, keys of any
// bytes (digits, signs, white space, NULs, long runs). Checks the answer against each mode's rule
// written out here, its antisymmetry, and that the items' texts are left as they were.

#include "FuzzCheck.h"
#include "StoredRowsBudgetScope.h"
#include "ReferenceAtol.h"

#include "ColumnSort.h"
#include "ListItems.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The user's collation is byte order unless LVBENCH_FUZZ_COLLATE names another locale; the answers
// of the text modes are only predicted here for byte order, the other checks hold for any locale.
bool g_byteOrder = true;

struct ItemShape {
    int subItemCount;
    int longRunText; // which text (0: caption, k: sub-item k - 1) gets the long run; none if beyond
    bool longRunInFront;
    char longRunFill;
    size_t longRunLength;
};

ItemShape consumeShape(FuzzedDataProvider& input)
{
    ItemShape shape;
    shape.subItemCount = input.ConsumeIntegralInRange(0, 4);
    shape.longRunText = input.ConsumeIntegralInRange(0, 7);
    shape.longRunInFront = input.ConsumeBool();
    shape.longRunFill = input.ConsumeIntegral<char>();
    shape.longRunLength = input.ConsumeIntegralInRange<size_t>(1, 3000);
    return shape;
}

AnsiString consumeText(FuzzedDataProvider& input, const ItemShape& shape, int textIndex)
{
    AnsiString text = input.ConsumeRandomLengthString(100);
    if (textIndex == shape.longRunText)
        text.insert(shape.longRunInFront ? 0 : text.size(), shape.longRunLength, shape.longRunFill);
    return text;
}

void fillItem(TListItem& item, FuzzedDataProvider& input, const ItemShape& shape)
{
    item.SetCaption(consumeText(input, shape, 0));
    for (int k = 0; k < shape.subItemCount; ++k)
        item.SubItems()->Add(consumeText(input, shape, k + 1));
}

std::vector<AnsiString> textsOf(const TListItem& item)
{
    std::vector<AnsiString> texts{item.Caption()};
    for (int k = 0; k < item.SubItems()->Count(); ++k)
        texts.push_back(item.SubItems()->Strings(k));
    return texts;
}

// The key a column shows, or none when the item lacks that sub-item.
std::optional<AnsiString> keyOf(const TListItem& item, int32_t column)
{
    if (column == 0)
        return item.Caption();
    if (column < 1 || column - 1 >= item.SubItems()->Count())
        return std::nullopt;
    return item.SubItems()->Strings(column - 1);
}

// The sign CompareByColumn must give, where it can be worked out without the collation.
std::optional<int> expectedSign(const AnsiString& key1, const AnsiString& key2, const TColumnSortInfo& info)
{
    int ascendingSign;
    if (info.SortKind == skNumeric) {
        ascendingSign = signOf(int64_t(referenceAtol(key1)) - int64_t(referenceAtol(key2)));
    } else if (!g_byteOrder) {
        return std::nullopt;
    } else if (info.SortKind == skZeroPadded) {
        // One zero in front of the shorter key, then byte order.
        const AnsiString padded1 = key1.size() < key2.size() ? "0" + key1 : key1;
        const AnsiString padded2 = key2.size() < key1.size() ? "0" + key2 : key2;
        ascendingSign = signOf(padded1.compare(padded2));
    } else {
        ascendingSign = signOf(key1.compare(key2));
    }
    return info.Ascending ? ascendingSign : -ascendingSign;
}

int compare(TListItem* item1, TListItem* item2, const TColumnSortInfo& info)
{
    return CompareByColumn(item1, item2, reinterpret_cast<intptr_t>(&info));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The collation is read from the environment on first use, so this comes before any comparison.
    const char* collate = std::getenv("LVBENCH_FUZZ_COLLATE");
    if (!collate)
        collate = "C";
    setenv("LC_ALL", collate, 1);
    g_byteOrder = std::strcmp(collate, "C") == 0 || std::strcmp(collate, "POSIX") == 0;
    static const TestProgramBudget budget;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);

    // The numbers come from the end of the input, the texts from its front.
    TColumnSortInfo info;
    info.Ascending = input.ConsumeBool();
    info.ColumnIndex = input.ConsumeBool() ? input.ConsumeIntegralInRange(-1, 5) : input.ConsumeIntegral<int32_t>();
    info.SortKind = input.ConsumeBool() ? input.ConsumeIntegralInRange(0, 3) : input.ConsumeIntegral<int32_t>();
    const ItemShape shape1 = consumeShape(input);
    const ItemShape shape2 = consumeShape(input);

    TListItems items;
    TListItem* item1 = items.Add();
    TListItem* item2 = items.Add();
    fillItem(*item1, input, shape1);
    fillItem(*item2, input, shape2);
    const std::vector<AnsiString> texts1 = textsOf(*item1);
    const std::vector<AnsiString> texts2 = textsOf(*item2);

    const int forward = compare(item1, item2, info);
    const int backward = compare(item2, item1, info);
    FUZZ_CHECK(signOf(forward) == -signOf(backward));
    FUZZ_CHECK(compare(item1, item1, info) == 0);
    FUZZ_CHECK(compare(item2, item2, info) == 0);

    const std::optional<AnsiString> key1 = keyOf(*item1, info.ColumnIndex);
    const std::optional<AnsiString> key2 = keyOf(*item2, info.ColumnIndex);
    if (!key1 || !key2) {
        FUZZ_CHECK(forward == 0);
    } else if (const std::optional<int> expected = expectedSign(*key1, *key2, info)) {
        FUZZ_CHECK(signOf(forward) == *expected);
    }

    FUZZ_CHECK(textsOf(*item1) == texts1);
    FUZZ_CHECK(textsOf(*item2) == texts2);
    return 0;
}
