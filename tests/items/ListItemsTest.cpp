#include "Exception.h"
#include "ListItems.h"
#include "RowBlocks.h"
#include "StoredRowsBudgetScope.h"
#include "TestRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>

namespace {

class CountingHost : public TListItemsHost {
public:
    std::vector<std::string> events;
    void ItemsCountChanged(int count) override { events.push_back("count " + IntToStr(count)); }
    void ItemsOwnerDataCountSet(int count) override { events.push_back("ownerdata " + IntToStr(count)); }
    void ItemsCountHint(int count) override { events.push_back("hint " + IntToStr(count)); }
    void ItemChanged(int) override {}
    void ItemsUpdateBegun() override { events.push_back("suspend"); }
    void ItemsUpdateEnded() override { events.push_back("resume"); }
    void ItemsMemoryKept() override { events.push_back("kept"); }
    TListItem* ItemsOwnerDataItem(int) override { return nullptr; }
};

void fill(TListItems& items, std::initializer_list<const char*> captions)
{
    for (const char* caption : captions)
        items.Add()->SetCaption(caption);
}

std::vector<std::string> captions(TListItems& items)
{
    std::vector<std::string> result;
    for (int i = 0; i < items.Count(); ++i) {
        EXPECT_EQ(items.Item(i)->Index(), i);
        result.push_back(items.Item(i)->Caption());
    }
    return result;
}

int byCaption(TListItem* a, TListItem* b, intptr_t lParam)
{
    ++*reinterpret_cast<int*>(lParam);
    return a->Caption().compare(b->Caption());
}

} // namespace

// The number written in place over captions of every kind: empty, short, and one long enough to
// have left the string's own room.
TEST(ListItems, CaptionNumberReplacesAnyCaption)
{
    const std::string before[] = {"", "x", std::string(40, 'L')};
    const std::pair<int32_t, const char*> numbers[] = {
        {0, "0"}, {7, "7"}, {-1, "-1"}, {1000000, "1000000"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const std::string& caption : before) {
        for (const auto& [number, text] : numbers) {
            TListItems items;
            TListItem* item = items.Add();
            item->SetCaption(caption);
            item->SetCaptionNumber(number);
            EXPECT_EQ(item->Caption(), text) << "over '" << caption << "'";
            EXPECT_EQ(item->Caption().c_str()[item->Caption().size()], '\0');
        }
    }
}

// Captions around the eight bytes read at once, with sub-items after them in the room, also after
// an edit that shortens the caption: the length ends at the caption's own NUL.
TEST(ListItems, CaptionOfEveryShortLengthEndsAtItsNul)
{
    for (size_t length = 0; length <= 17; ++length) {
        const std::string caption(length, 'c');
        TListItems items;
        TListItem* item = items.Add();
        item->SetCaption(std::string(length + 5, 'x'));
        item->SubItems()->Add("SubItem0_1");
        item->SubItems()->Add("z");
        item->SetCaption(caption);
        EXPECT_EQ(item->Caption(), caption) << length;
        EXPECT_EQ(item->SubItems()->Strings(0), "SubItem0_1") << length;
        EXPECT_EQ(item->SubItems()->Strings(1), "z") << length;
    }
}

TEST(ListItems, IndexOutsideRaisesListError)
{
    TListItems items;
    fill(items, {"a"});
    EXPECT_THROW(items.Item(1), EListError);
    EXPECT_THROW(items.Item(-1), EListError);
    EXPECT_EQ(items.Item(0)->Caption(), "a");
}

TEST(ListItems, SubItemPositionOutsideRaisesListError)
{
    TListItems items;
    TListSubItems* subItems = items.Add()->SubItems();
    EXPECT_THROW((void)subItems->Strings(0), EStringListError);
    subItems->Add("only");
    for (int index : {-1, 1, INT_MAX, INT_MIN}) {
        try {
            (void)subItems->Strings(index);
            ADD_FAILURE() << "no error for " << index;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds (" + IntToStr(index) + ")");
        }
    }
    EXPECT_THROW(subItems->SetStrings(1, "x"), EStringListError);
    EXPECT_EQ(subItems->Strings(0), "only");
}

TEST(ListItems, ClearIsBracketedInItsOwnUpdate)
{
    CountingHost host;
    TListItems items(&host);
    fill(items, {"a", "b"});
    host.events.clear();
    items.Clear();
    EXPECT_EQ(host.events, (std::vector<std::string>{"suspend", "kept", "count 0", "resume"}));
    EXPECT_EQ(items.Count(), 0);

    // An empty list keeps nothing and says so.
    host.events.clear();
    items.Clear();
    EXPECT_EQ(host.events, (std::vector<std::string>{"suspend", "count 0", "resume"}));
}

TEST(ListItems, UpdatesNestAndOnlyTheOutermostTellsTheHost)
{
    CountingHost host;
    TListItems items(&host);
    items.BeginUpdate();
    items.BeginUpdate();
    items.Clear();
    items.EndUpdate();
    EXPECT_EQ(host.events, (std::vector<std::string>{"suspend", "count 0"}));
    items.EndUpdate();
    items.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(host.events.back(), "resume");
    EXPECT_EQ(items.UpdateCount(), 0);
}

TEST(ListItems, OwnerDataCountIsPassedEveryTimeUnchanged)
{
    CountingHost host;
    TListItems items(&host);
    items.SetOwnerData(true);
    host.events.clear();
    for (int count : {5, 5, -3, 2147483647})
        items.SetCount(count);
    EXPECT_EQ(host.events, (std::vector<std::string>{"ownerdata 5", "ownerdata 5", "ownerdata -3", "ownerdata 2147483647"}));
    EXPECT_EQ(items.Count(), 2147483647);
    EXPECT_THROW(items.Add(), EInvalidOperation);
}

// A host that takes the count only when asked: it hears of the first row of each burst, and of the
// next row again once it has taken the count or the list was cleared; an owner-data list refuses
// rows even right after a burst of them.
TEST(ListItems, HostHearsOfTheFirstRowOfEachBurst)
{
    struct DeferringHost : CountingHost {
        void ItemsCountPending(TListItems&) override { events.push_back("pending"); }
    } host;
    TListItems items(&host);
    const auto add = [&](int rows) {
        host.events.clear();
        for (int i = 0; i < rows; ++i)
            items.Add();
        return host.events;
    };
    using Events = std::vector<std::string>;
    EXPECT_EQ(add(40), Events{"pending"});
    EXPECT_EQ(add(40), Events{});
    EXPECT_EQ(items.TakePendingCount(), 80);
    EXPECT_EQ(add(1), Events{"pending"});
    items.Reserve(10000);
    EXPECT_EQ(add(5000), Events{});
    items.Clear();
    EXPECT_EQ(add(3), Events{"pending"});
    items.SetOwnerData(true);
    EXPECT_THROW(items.Add(), EInvalidOperation);
    items.SetOwnerData(false);
    EXPECT_EQ(add(2), Events{"pending"});
    EXPECT_EQ(items.Count(), 2);
}

namespace {

// One call of a row written into an item, through a RowWriter or through the item's setters.
struct RowCall {
    enum Kind { Image, Caption, SubItem } kind;
    int32_t value;
    const char* prefix = "";
};

void callSetters(TListItem& item, const std::vector<RowCall>& calls)
{
    for (const RowCall& call : calls) {
        if (call.kind == RowCall::Image)
            item.SetImageIndex(call.value);
        else if (call.kind == RowCall::Caption)
            item.SetCaptionNumber(call.value);
        else
            item.SubItems()->AddNumbered(call.prefix, call.value);
    }
}

void callWriter(TListItem& item, const std::vector<RowCall>& calls)
{
    TListItem::RowWriter row(item);
    for (const RowCall& call : calls) {
        if (call.kind == RowCall::Image)
            row.SetImageIndex(call.value);
        else if (call.kind == RowCall::Caption)
            row.SetCaptionNumber(call.value);
        else
            row.AddSubItemNumbered(call.prefix, call.value);
    }
}

std::string describe(const TListItem& item)
{
    std::string texts = "image " + IntToStr(item.ImageIndex()) + " caption '" + item.Caption().str() + "'";
    for (int k = 0; k < item.SubItems()->Count(); ++k)
        texts += " '" + item.SubItems()->Strings(k) + "'";
    return texts;
}

// The first block filled so that the next item made has roomBytes of room: each item takes its
// fixed part and its texts, at least 8 bytes, once the next one is made.
TListItem* addItemWithRoom(TListItems& items, size_t roomBytes)
{
    const size_t leftForIt = sizeof(TListItem) + roomBytes;
    size_t left = RowBlockPool::SmallBlockBytes;
    while (left - leftForIt > 250) {
        items.Add()->SetCaption(std::string(100, 'f'));
        left -= sizeof(TListItem) + 101;
    }
    items.Add()->SetCaption(std::string(left - leftForIt - sizeof(TListItem) - 1, 'f'));
    return items.Add();
}

} // namespace

// A row written through a RowWriter is what the setters leave, on every kind of item: one the
// writer writes itself (the item made last, untold; the owner-data item), one whose row was told
// (its setters tell the host), and calls beyond what the writer writes itself (a fourth sub-item,
// a caption after sub-items, a long prefix), which go to the setters from there on.
TEST(ListItems, RowWriterLeavesWhatTheSettersLeave)
{
    using C = RowCall;
    const std::vector<std::vector<RowCall>> rows = {
        {{C::Image, -1}, {C::Caption, 7}, {C::SubItem, 7, "SubItem0_"}, {C::SubItem, 7, "SubItem1_"}, {C::SubItem, 7, "SubItem2_"}},
        {{C::Image, 3}, {C::Caption, INT_MIN}, {C::SubItem, INT_MIN, "SubItem0_"}, {C::SubItem, -1, "a"},
         {C::SubItem, INT_MAX, "SubItem2_"}},
        {{C::Caption, 99999999}, {C::Caption, 100000000}, {C::SubItem, 10000, ""}, {C::SubItem, 9999, "b"}},
        {{C::SubItem, 1, "x"}, {C::Caption, 2}, {C::Image, 5}, {C::Image, 0}},
        {{C::SubItem, 1, "p"}, {C::SubItem, 2, "q"}, {C::SubItem, 3, "r"}, {C::SubItem, 4, "s"}, {C::Image, 2}},
        {{C::Caption, 12}, {C::SubItem, 12, "a prefix of more than nine bytes"}, {C::SubItem, 12, "SubItem1_"}},
        {},
    };
    struct NoticeHost : CountingHost {
        void ItemsCountPending(TListItems&) override {}
        void ItemChanged(int index) override { changed.push_back(index); }
        std::vector<int> changed;
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        for (const bool told : {false, true}) {
            NoticeHost bySetters, byWriter;
            TListItems setterItems(&bySetters), writerItems(&byWriter);
            TListItem* expected = setterItems.Add();
            TListItem* item = writerItems.Add();
            if (told) {
                setterItems.TakePendingCount();
                writerItems.TakePendingCount();
            }
            callSetters(*expected, rows[r]);
            callWriter(*item, rows[r]);
            EXPECT_EQ(describe(*item), describe(*expected)) << (told ? "told" : "untold");
            EXPECT_EQ(byWriter.changed, bySetters.changed) << (told ? "told" : "untold");
            EXPECT_EQ(writerItems.MovedOutItems(), setterItems.MovedOutItems());
        }
        TListItems ownerData;
        ownerData.SetOwnerData(true);
        TListItems stored;
        callSetters(*stored.Add(), rows[r]);
        callWriter(*ownerData.TempItem(), rows[r]);
        EXPECT_EQ(describe(*ownerData.TempItem()), describe(*stored.At(0))) << "the owner-data item";
    }
}

// Rows of the widest numbers in an item whose room is just below, at and just above what the
// writer writes itself: below it, the setters put the last text that does not fit on the heap.
TEST(ListItems, RowWriterTakesOnlyTheRoomItWasGiven)
{
    for (size_t room = 72; room <= 77; ++room) {
        for (const int32_t n : {INT_MIN, INT_MAX}) {
            SCOPED_TRACE("room " + std::to_string(room) + ", row " + std::to_string(n));
            TListItems items;
            TListItem* item = addItemWithRoom(items, room);
            PutTestRow(*item, n);
            TListItem* next = items.Add();
            PutTestRow(*next, 5);
            const TestRow row = MakeTestRow(n);
            ASSERT_EQ(item->Caption(), row.Caption);
            ASSERT_EQ(item->SubItems()->Count(), 3);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(item->SubItems()->Strings(k), row.SubItems[static_cast<size_t>(k)]);
            // "-2147483648" and its sub-items take 75 bytes, "2147483647" and its 71.
            EXPECT_EQ(items.MovedOutItems(), n < 0 && room < 75 ? 1u : 0u);
            EXPECT_EQ(describe(*next), describe(*[&] {
                static TListItems others;
                others.Clear();
                TListItem* other = others.Add();
                PutTestRow(*other, 5);
                return other;
            }()));
        }
    }
}

// A change reaches the host for every row it was told of, and for no other. The item made last
// knows by itself that its row is untold, until the host takes the count or a sort moves it.
TEST(ListItems, ChangesReachTheHostForTheRowsItWasToldOf)
{
    struct NoticeHost : CountingHost {
        void ItemsCountPending(TListItems&) override {}
        void ItemChanged(int index) override { changed.push_back(index); }
        std::vector<int> changed;
    } host;
    TListItems items(&host);
    for (int n = 0; n < 3; ++n)
        PutTestRow(*items.Add(), n);
    EXPECT_TRUE(host.changed.empty()) << "rows the host was not told of";
    EXPECT_EQ(items.TakePendingCount(), 3);
    items.At(2)->SubItems()->SetStrings(0, "x"); // the item made last
    items.At(0)->SubItems()->Add("y");
    items.At(1)->SetImageIndex(4);
    items.Add()->SetCaption("3"); // untold
    EXPECT_EQ(host.changed, (std::vector<int>{2, 0, 1}));

    // Backwards: the item made last, untold, moves to row 0, which the host was told of.
    host.changed.clear();
    items.Sort([](TListItem* a, TListItem* b, intptr_t) { return b->Caption().compare(a->Caption()); }, 0);
    ASSERT_EQ(items.At(0)->Caption(), "3");
    items.At(0)->SubItems()->AddNumbered("n", 1);
    EXPECT_EQ(host.changed, (std::vector<int>{0}));
}

// The host alone makes room for a hint (this one makes none); a list without a host makes it
// itself. A million positions take mapped room, which shows.
TEST(ListItems, HintOnAStoredListGoesToTheHostAndAddsNoRows)
{
    CountingHost host;
    TListItems items(&host);
    const size_t mappedBefore = growing_room::mappedBytes();
    for (int hint : {-1, 0, 1 << 20, 1 << 20})
        items.SetCount(hint);
    EXPECT_EQ(host.events, (std::vector<std::string>{"hint -1", "hint 0", "hint 1048576", "hint 1048576"}));
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(growing_room::mappedBytes(), mappedBefore);

    TListItems hostless;
    hostless.SetCount(1 << 20);
    EXPECT_GE(growing_room::mappedBytes() - mappedBefore, (size_t(1) << 20) * sizeof(TListItem*));
    EXPECT_EQ(hostless.Count(), 0);
}

struct SortCase {
    const char* name;
    std::function<int(TListItem*, TListItem*)> compare;
};

// The sort ends, keeps each item exactly once, and renumbers, whatever the comparison answers.
TEST(ListItems, SortStaysAPermutationForAnyComparison)
{
    static std::mt19937 random(12345);
    const SortCase cases[] = {
        {"consistent", [](TListItem* a, TListItem* b) { return a->Caption().compare(b->Caption()); }},
        {"always less", [](TListItem*, TListItem*) { return -1; }},
        {"always greater", [](TListItem*, TListItem*) { return 1; }},
        {"always equal", [](TListItem*, TListItem*) { return 0; }},
        {"random", [](TListItem*, TListItem*) { return int(random() % 3) - 1; }},
        {"intransitive", [](TListItem* a, TListItem* b) { return (a->Caption().size() + b->Caption().size()) % 2 ? 1 : -1; }},
    };
    for (const auto& c : cases) {
        for (int size : {0, 1, 2, 13, 100, 1000}) {
            TListItems items;
            std::set<TListItem*> before;
            for (int i = 0; i < size; ++i) {
                TListItem* item = items.Add();
                item->SetCaption(IntToStr(int(random() % 50)));
                before.insert(item);
            }
            auto call = [](TListItem* a, TListItem* b, intptr_t lParam) {
                return (*reinterpret_cast<const std::function<int(TListItem*, TListItem*)>*>(lParam))(a, b);
            };
            items.Sort(call, reinterpret_cast<intptr_t>(&c.compare));
            std::set<TListItem*> after;
            for (int i = 0; i < items.Count(); ++i) {
                EXPECT_EQ(items.At(i)->Index(), i);
                after.insert(items.At(i));
            }
            EXPECT_EQ(before, after) << c.name << " " << size;
        }
    }
}

TEST(ListItems, SortIsStableAndPassesTheUserParameter)
{
    TListItems items;
    fill(items, {"b", "a", "b", "c", "a"});
    TListItem* firstB = items.At(0);
    TListItem* secondB = items.At(2);
    int calls = 0;
    items.Sort(byCaption, reinterpret_cast<intptr_t>(&calls));
    EXPECT_EQ(captions(items), (std::vector<std::string>{"a", "a", "b", "b", "c"}));
    EXPECT_GT(calls, 0);
    EXPECT_EQ(firstB->Index(), 2);
    EXPECT_EQ(secondB->Index(), 3);
}

TEST(ListItems, SortMatchesStableSortOnManyRows)
{
    TListItems items;
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i)
        items.Add()->SetCaption(IntToStr(int(random() % 700)));
    std::vector<TListItem*> expected;
    for (int i = 0; i < items.Count(); ++i)
        expected.push_back(items.At(i));
    std::stable_sort(expected.begin(), expected.end(),
                     [](TListItem* a, TListItem* b) { return a->Caption() < b->Caption(); });
    int calls = 0;
    items.Sort(byCaption, reinterpret_cast<intptr_t>(&calls));
    for (int i = 0; i < items.Count(); ++i)
        ASSERT_EQ(items.At(i), expected[static_cast<size_t>(i)]) << i;
}

TEST(ListItems, ComparisonThatThrowsLeavesTheListAsItWas)
{
    TListItems items;
    fill(items, {"c", "b", "a", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"});
    const auto before = captions(items);
    int calls = 0;
    auto throwing = [](TListItem*, TListItem*, intptr_t lParam) -> int {
        if (++*reinterpret_cast<int*>(lParam) == 5)
            throw std::runtime_error("comparison failed");
        return -1;
    };
    EXPECT_THROW(items.Sort(throwing, reinterpret_cast<intptr_t>(&calls)), std::runtime_error);
    EXPECT_EQ(captions(items), before);
}

// A sort takes 12 bytes a row besides the rows: more than a list filled to the budget's end has left.
TEST(ListItems, SortBeyondTheBudgetRaisesOutOfMemoryAndLeavesTheListAsItWas)
{
    StoredRowsBudgetScope budget;
    TListItems items;
    fill(items, {"c", "b", "a", "d"});
    const auto before = captions(items);
    int calls = 0;
    budget.setRoom(0);
    StoredRowBlocks().ReleaseKept(0);
    EXPECT_THROW(items.Sort(byCaption, reinterpret_cast<intptr_t>(&calls)), EOutOfMemory);
    EXPECT_EQ(captions(items), before);
    EXPECT_EQ(calls, 0);

    budget.setRoom(StoredRowsBudgetScope::Plenty);
    items.Sort(byCaption, reinterpret_cast<intptr_t>(&calls));
    EXPECT_EQ(captions(items), (std::vector<std::string>{"a", "b", "c", "d"}));
}

namespace {

void fillTestRows(TListItems& items, int rows)
{
    for (int n = 0; n < rows; ++n)
        PutTestRow(*items.Add(), n);
}

} // namespace

TEST(ListItems, ClearKeepsTheItemsMemoryAndTheNextFillTakesItBack)
{
    RowBlockPool& pool = StoredRowBlocks();
    pool.ReleaseKept(0); // what earlier tests of this process kept
    constexpr uint64_t ahead = RowBlockPool::LargeBlockBytes;
    TListItems items;
    fillTestRows(items, 100000);
    const uint64_t inUse = pool.InUseBytes();
    const uint64_t mapped = pool.MappedBytes();
    EXPECT_GE(inUse, 100000 * sizeof(TListItem));
    EXPECT_GT(mapped, ahead) << "beyond its first blocks, a list's blocks are large ones";
    EXPECT_EQ(pool.KeptBytes(), ahead) << "the next block, made ahead";

    items.Clear();
    EXPECT_EQ(pool.KeptBytes(), inUse + ahead);
    EXPECT_EQ(pool.InUseBytes(), 0u);

    // As many rows again: all in the kept memory. Twice as many: the kept memory, then more.
    fillTestRows(items, 100000);
    EXPECT_EQ(pool.KeptBytes(), ahead);
    EXPECT_EQ(pool.InUseBytes(), inUse);
    EXPECT_EQ(pool.MappedBytes(), mapped) << "nothing mapped anew";
    items.Clear();
    fillTestRows(items, 200000);
    EXPECT_EQ(pool.KeptBytes(), ahead);
    EXPECT_GT(pool.MappedBytes(), mapped);
    EXPECT_EQ(items.Item(199999)->SubItems()->Strings(2), "SubItem2_199999");

    // A list that goes gives its memory back at once.
    const uint64_t inUseNow = pool.InUseBytes();
    const uint64_t mappedNow = pool.MappedBytes();
    {
        TListItems other;
        fillTestRows(other, 100000);
    }
    EXPECT_EQ(pool.KeptBytes(), ahead);
    EXPECT_EQ(pool.InUseBytes(), inUseNow);
    EXPECT_EQ(pool.MappedBytes(), mappedNow);
}

TEST(ListItems, ReleaseKeptMemoryGivesBackAllButTheReserve)
{
    RowBlockPool& pool = StoredRowBlocks();
    pool.ReleaseKept(0);
    TListItems items;
    // More than the reserve: about 82 MiB.
    fillTestRows(items, 1000000);
    items.Clear();
    ASSERT_GT(pool.KeptBytes(), RowBlockPool::KeptReserveBytes);
    fillTestRows(items, 10);
    items.ReleaseKeptMemory();
    EXPECT_LE(pool.KeptBytes(), RowBlockPool::KeptReserveBytes);
    EXPECT_LE(pool.MappedBytes(), RowBlockPool::KeptReserveBytes);
    EXPECT_EQ(items.Count(), 10);
    EXPECT_EQ(items.Item(9)->Caption(), "9");
    // The kept reserve serves the next fill.
    items.Clear();
    fillTestRows(items, 400000);
    EXPECT_EQ(items.Item(399999)->SubItems()->Strings(0), "SubItem0_399999");
}

// Texts of every kind (inline, and too long for the item, so on the heap) through in-place edits, a
// sort, a Clear and a fill into the kept memory: every text stays whole. Under AddressSanitizer the
// kept blocks are poisoned, so a text still read from a cleared item is reported.
TEST(ListItems, TextsOfEveryLengthLiveThroughEditsSortClearAndRefill)
{
    const std::string longText(200, 'L');
    TListItems items;
    constexpr int rows = 3000; // past the small blocks, into a large one
    for (int n = 0; n < rows; ++n) {
        TListItem* item = items.Add();
        PutTestRow(*item, n);
        if (n % 3 == 0)
            item->SetCaption(longText + IntToStr(n));
        if (n % 5 == 0)
            item->SubItems()->SetStrings(1, longText + "sub" + IntToStr(n));
        if (n % 7 == 0)
            item->SubItems()->Add(longText + "more");
    }
    // Edited in place again: long over long, short over long, long over short.
    for (int n = 0; n < rows; n += 2) {
        TListItem* item = items.Item(n);
        item->SetCaption(n % 4 == 0 ? std::string("e") + IntToStr(n) : longText + "e" + IntToStr(n));
        item->SubItems()->SetStrings(0, n % 4 == 0 ? longText + IntToStr(n) : std::string("s") + IntToStr(n));
    }
    int calls = 0;
    items.Sort(byCaption, reinterpret_cast<intptr_t>(&calls));
    std::set<int> seen;
    for (int i = 0; i < rows; ++i) {
        TListItem* item = items.Item(i);
        if (i > 0) {
            ASSERT_LE(items.Item(i - 1)->Caption(), item->Caption());
        }
        const AnsiString third = item->SubItems()->Strings(2);
        const int n = std::stoi(third.substr(std::string("SubItem2_").size()));
        seen.insert(n);
        const AnsiString caption = n % 2 == 0 ? (n % 4 == 0 ? "e" + IntToStr(n) : longText + "e" + IntToStr(n))
                                               : (n % 3 == 0 ? longText + IntToStr(n) : IntToStr(n));
        ASSERT_EQ(item->Caption(), caption) << n;
        const AnsiString first = n % 2 == 0 ? (n % 4 == 0 ? longText + IntToStr(n) : "s" + IntToStr(n))
                                             : "SubItem0_" + IntToStr(n);
        ASSERT_EQ(item->SubItems()->Strings(0), first) << n;
        ASSERT_EQ(item->SubItems()->Strings(1), n % 5 == 0 ? longText + "sub" + IntToStr(n) : "SubItem1_" + IntToStr(n));
        ASSERT_EQ(item->SubItems()->Count(), n % 7 == 0 ? 4 : 3) << n;
    }
    EXPECT_EQ(static_cast<int>(seen.size()), rows);

    items.Clear();
    fillTestRows(items, rows);
    for (int n = 0; n < rows; ++n) {
        TListItem* item = items.Item(n);
        ASSERT_EQ(item->Caption(), IntToStr(n));
        ASSERT_EQ(item->SubItems()->Count(), 3);
        ASSERT_EQ(item->SubItems()->Strings(1), "SubItem1_" + IntToStr(n));
    }
}

// Edits that outgrow an item's room (a longer caption or sub-item, a fourth sub-item, a text with a
// NUL byte) move that item's texts out; shorter ones stay in. Clear then frees the texts moved out
// of the first block and drops it and the blocks without any whole; the refill writes into them.
TEST(ListItems, TextsThatOutgrowTheRoomMoveOutAndClearFreesThemBeforeARefill)
{
    RowBlockPool& pool = StoredRowBlocks();
    pool.ReleaseKept(0);
    TListItems items;
    constexpr int rows = 3000; // several blocks; rows 0-9 are in the first
    fillTestRows(items, rows);
    EXPECT_EQ(items.MovedOutItems(), 0u);
    const uint64_t inUse = pool.InUseBytes();

    const std::string longCaption(100, 'c');
    const std::string longSubItem(300, 's');
    const std::string withNul("with\0nul", 8);
    items.At(5)->SetCaption(longCaption);
    items.At(6)->SubItems()->SetStrings(1, longSubItem);
    items.At(7)->SubItems()->Add("fourth");
    items.At(8)->SetCaption(withNul);
    items.At(9)->SetCaption("x");
    items.At(9)->SubItems()->SetStrings(2, "short");
    EXPECT_EQ(items.MovedOutItems(), 4u) << "rows 5 to 8; row 9 still fits";

    const std::vector<std::vector<std::string>> expected{
        {"4", "SubItem0_4", "SubItem1_4", "SubItem2_4"},
        {longCaption, "SubItem0_5", "SubItem1_5", "SubItem2_5"},
        {"6", "SubItem0_6", longSubItem, "SubItem2_6"},
        {"7", "SubItem0_7", "SubItem1_7", "SubItem2_7", "fourth"},
        {withNul, "SubItem0_8", "SubItem1_8", "SubItem2_8"},
        {"x", "SubItem0_9", "SubItem1_9", "short"},
        {"10", "SubItem0_10", "SubItem1_10", "SubItem2_10"},
    };
    for (size_t k = 0; k < expected.size(); ++k) {
        const TListItem* item = items.At(static_cast<int>(k) + 4);
        SCOPED_TRACE(k + 4);
        EXPECT_EQ(item->Caption(), expected[k][0]);
        ASSERT_EQ(item->SubItems()->Count(), static_cast<int>(expected[k].size()) - 1);
        for (size_t i = 1; i < expected[k].size(); ++i)
            EXPECT_EQ(item->SubItems()->StringView(static_cast<int>(i) - 1), expected[k][i]);
    }

    items.Clear();
    EXPECT_EQ(items.MovedOutItems(), 0u);
    EXPECT_EQ(pool.KeptBytes(), inUse) << "every block kept whole";
    fillTestRows(items, rows);
    EXPECT_EQ(items.MovedOutItems(), 0u);
    EXPECT_EQ(pool.InUseBytes(), inUse) << "the refill took the same blocks";
    for (int n = 4; n <= 10; ++n) {
        EXPECT_EQ(items.At(n)->Caption(), IntToStr(n));
        EXPECT_EQ(items.At(n)->SubItems()->Count(), 3);
        EXPECT_EQ(items.At(n)->SubItems()->Strings(2), "SubItem2_" + IntToStr(n));
    }
}

// A refusal of the budget in the middle of a block (the position list must grow, the block has room)
// and at a block's end: the rows made so far stay whole, and the fill goes on once there is room.
TEST(ListItems, TheBudgetRefusingLeavesTheRowsMadeAndTheFillGoesOnLater)
{
    StoredRowBlocks().ReleaseKept(0);
    StoredRowsBudgetScope budget;
    TListItems items;
    // 32 rows fill the position list's second room; the 33rd needs a larger one.
    fillTestRows(items, 32);
    budget.setRoom(0);
    EXPECT_THROW(items.Add(), EOutOfMemory);
    EXPECT_EQ(items.Count(), 32);

    // A position list with room to spare: now only a new block can be refused, once the rows
    // still fitting the last one are in.
    budget.setRoom(StoredRowsBudgetScope::Plenty);
    items.Reserve(100000);
    budget.setRoom(0);
    int made = items.Count();
    try {
        for (;; ++made)
            PutTestRow(*items.Add(), made);
    } catch (const EOutOfMemory&) {
    }
    EXPECT_GT(made, 32) << "the block's room is used first";
    EXPECT_EQ(items.Count(), made);

    budget.setRoom(StoredRowsBudgetScope::Plenty);
    for (int n = made; n < 3000; ++n)
        PutTestRow(*items.Add(), n);
    for (int n = 0; n < 3000; ++n) {
        ASSERT_EQ(items.At(n)->Index(), n);
        ASSERT_EQ(items.At(n)->Caption(), IntToStr(n));
        ASSERT_EQ(items.At(n)->SubItems()->Strings(0), "SubItem0_" + IntToStr(n));
        ASSERT_EQ(items.At(n)->SubItems()->Strings(2), "SubItem2_" + IntToStr(n));
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the blocks that Clear keeps are poisoned: an item read after Clear is
// reported, though its memory still belongs to the process.
TEST(ListItemsDeathTest, AnItemReadAfterClearIsReported)
{
    EXPECT_DEATH(
        {
            TListItems items;
            TListItem* item = items.Add();
            PutTestRow(*item, 7);
            items.Clear();
            std::fprintf(stderr, "%zu\n", item->Caption().size());
        },
        "use-after-poison");
}
#endif
