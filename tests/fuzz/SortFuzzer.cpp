// TListItems::Sort with a comparison the input drives. Whatever it answers (inconsistent signs,
// INT_MIN, INT_MAX) the sort must end within a bounded number of calls, hand the comparison only
// items of the list, and leave a permutation with every Index() renumbered; an exception out of the
// comparison must leave the order as it was. When the answers are a consistent order the result
// must be that order, stable.

#include "FuzzCheck.h"
#include "StoredRowsBudgetScope.h"

#include "ListItems.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int maxItems = 400;

// The most calls TListItems::Sort may make for n items, whatever the answers: insertion sort of a
// run of m <= 12 items makes at most m (m - 1) / 2 calls, under 6 per item; each of at most
// ceil(log2 n) levels of merges above the runs makes at most one call per item (one per item moved
// while both halves last, plus the check whether the halves are in order already).
size_t callBound(size_t n)
{
    if (n < 2)
        return 0;
    size_t levels = 0;
    while ((size_t(1) << levels) < n)
        ++levels;
    return n * levels + 6 * n;
}

struct SortAbort {};

// What the comparison reads and counts; the sort hands its address over as the user parameter.
struct Driver {
    std::vector<TListItem*> added;          // the items, in the order they were added
    std::vector<int> keys;                  // by position of addition; used when consistent
    std::vector<uint8_t> answers;           // cycled through, one byte per call
    bool consistent = false;
    size_t throwAtCall = 0;                 // 0: never
    size_t calls = 0;
    size_t maxCalls = 0;
};

// Data() holds the position the item was added at. A pointer that is no item of the list fails the
// check (or, when it points nowhere, AddressSanitizer stops at reading Data()).
int addedPosition(const Driver& driver, TListItem* item)
{
    const intptr_t position = reinterpret_cast<intptr_t>(item->Data());
    FUZZ_CHECK(position >= 0 && size_t(position) < driver.added.size() && driver.added[size_t(position)] == item);
    return static_cast<int>(position);
}

// A magnitude of any size, extremes included: the sort may look only at the sign.
int scaled(uint8_t answer, int sign)
{
    switch (answer % 4) {
    case 0:
        return sign;
    case 1:
        return sign < 0 ? INT_MIN : sign > 0 ? INT_MAX : 0;
    case 2:
        return sign * (1 + answer);
    default:
        return sign < 0 ? INT_MIN + 1 : sign * INT_MAX;
    }
}

int drivenCompare(TListItem* item1, TListItem* item2, intptr_t lParam)
{
    Driver& driver = *reinterpret_cast<Driver*>(lParam);
    ++driver.calls;
    FUZZ_CHECK(driver.calls <= driver.maxCalls);
    const int position1 = addedPosition(driver, item1);
    const int position2 = addedPosition(driver, item2);
    if (driver.calls == driver.throwAtCall)
        throw SortAbort{};
    const uint8_t answer = driver.answers.empty() ? 0 : driver.answers[(driver.calls - 1) % driver.answers.size()];
    if (driver.consistent) {
        const int key1 = driver.keys[size_t(position1)];
        const int key2 = driver.keys[size_t(position2)];
        return scaled(answer, (key1 > key2) - (key1 < key2));
    }
    static constexpr int signs[] = {-1, 0, 1};
    return scaled(answer / 4, signs[answer % 3]);
}

// The positions of addition, in list order, with every Index() checked on the way.
std::vector<int> positionsOf(const TListItems& items, const Driver& driver)
{
    std::vector<int> positions;
    for (int i = 0; i < items.Count(); ++i) {
        FUZZ_CHECK(items.At(i)->Index() == i);
        positions.push_back(addedPosition(driver, items.At(i)));
    }
    return positions;
}

bool isPermutation(const std::vector<int>& positions)
{
    std::vector<bool> seen(positions.size());
    for (int position : positions) {
        if (seen[size_t(position)])
            return false;
        seen[size_t(position)] = true;
    }
    return true;
}

// Ordered by key, and items of equal keys in the order they were added.
bool isStablySorted(const std::vector<int>& positions, const std::vector<int>& keys)
{
    for (size_t i = 1; i < positions.size(); ++i) {
        const int key1 = keys[size_t(positions[i - 1])];
        const int key2 = keys[size_t(positions[i])];
        if (key1 > key2 || (key1 == key2 && positions[i - 1] > positions[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const TestProgramBudget budget;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int count = input.ConsumeIntegralInRange(0, maxItems);
    const uint8_t flags = input.ConsumeIntegral<uint8_t>();
    Driver driver;
    driver.consistent = flags & 1;
    driver.maxCalls = callBound(size_t(count));
    // A small key range gives many equal keys, which is where stability shows.
    const int keyRange = 1 + (flags >> 2);
    if (flags & 2)
        driver.throwAtCall = input.ConsumeIntegralInRange<size_t>(1, std::max<size_t>(driver.maxCalls, 1));

    TListItems items;
    std::vector<TListItem*>& added = driver.added;
    for (int i = 0; i < count; ++i) {
        added.push_back(items.Add());
        added.back()->SetData(reinterpret_cast<void*>(intptr_t(i)));
        driver.keys.push_back(driver.consistent ? input.ConsumeIntegral<uint8_t>() % keyRange : 0);
    }
    driver.answers = input.ConsumeRemainingBytes<uint8_t>();

    bool aborted = false;
    try {
        items.Sort(drivenCompare, reinterpret_cast<intptr_t>(&driver));
    } catch (const SortAbort&) {
        aborted = true;
    }
    FUZZ_CHECK(items.Count() == count);
    const std::vector<int> positions = positionsOf(items, driver);
    FUZZ_CHECK(isPermutation(positions));
    if (aborted) {
        FUZZ_CHECK(std::is_sorted(positions.begin(), positions.end()));
        return 0;
    }

    if (driver.consistent) {
        FUZZ_CHECK(isStablySorted(positions, driver.keys));

        // Sorting the sorted list again changes nothing and takes about one call per item: every
        // run is in order and every merge is skipped.
        driver.calls = 0;
        driver.throwAtCall = 0;
        driver.maxCalls = 2 * size_t(count);
        items.Sort(drivenCompare, reinterpret_cast<intptr_t>(&driver));
        FUZZ_CHECK(positionsOf(items, driver) == positions);
    }
    return 0;
}
