#include "ListViewFixture.h"

#include "Collate.h"
#include "TestRow.h"

#include <climits>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>

namespace {

// The user parameter of every sort here: the comparison to use, and what the calls saw.
struct SortRequest {
    std::function<int(TListItem*, TListItem*)> compare;
    int calls = 0;
    int callsWithAnotherParameter = 0;
};

int sortProc(TListItem* item1, TListItem* item2, intptr_t lParam)
{
    auto* request = reinterpret_cast<SortRequest*>(lParam);
    ++request->calls;
    return request->compare(item1, item2);
}

// The request a sort was started with; every call must get it as its lParam.
SortRequest* g_expectedRequest = nullptr;

int byCaptionWithCheck(TListItem* item1, TListItem* item2, intptr_t lParam)
{
    auto* request = reinterpret_cast<SortRequest*>(lParam);
    if (request != g_expectedRequest) {
        ++g_expectedRequest->callsWithAnotherParameter;
        return 0;
    }
    ++request->calls;
    return AnsiCompareStr(item1->Caption(), item2->Caption());
}

class CustomSortView : public ListViewFixture {
protected:
    TListView* withCaptions(const std::vector<AnsiString>& captions)
    {
        TListView* lv = makeListView(false);
        for (size_t i = 0; i < captions.size(); ++i) {
            TListItem* item = lv->Items()->Add();
            item->SetCaption(captions[i]);
            item->SetData(reinterpret_cast<void*>(i)); // the original position
        }
        settle();
        return lv;
    }

    std::vector<TListItem*> items(TListView* lv)
    {
        std::vector<TListItem*> result;
        for (int i = 0; i < lv->Items()->Count(); ++i)
            result.push_back(lv->Items()->Item(i));
        return result;
    }
};

} // namespace

// Whatever the comparison answers, the sort ends with each item once, renumbered, and the selected
// and focused items still selected and focused.
TEST_F(CustomSortView, AnyComparisonLeavesAPermutationWithSelectionKept)
{
    std::mt19937 random(2024);
    const struct {
        const char* name;
        std::function<int(TListItem*, TListItem*)> compare;
    } cases[] = {
        {"by caption", [](TListItem* a, TListItem* b) { return AnsiCompareStr(a->Caption(), b->Caption()); }},
        {"descending", [](TListItem* a, TListItem* b) { return AnsiCompareStr(b->Caption(), a->Caption()); }},
        {"always before", [](TListItem*, TListItem*) { return -1; }},
        {"always after", [](TListItem*, TListItem*) { return 1; }},
        {"random", [&random](TListItem*, TListItem*) { return int(random() % 3) - 1; }},
        {"intransitive",
         [](TListItem* a, TListItem* b) { return (a->Caption().size() + b->Caption().size()) % 2 ? 1 : -1; }},
        {"extreme values", [](TListItem* a, TListItem*) { return a->Caption().size() % 2 ? INT_MIN : INT_MAX; }},
    };
    std::vector<AnsiString> captions;
    for (int i = 0; i < 300; ++i)
        captions.push_back(IntToStr(int(random() % 1000)));
    for (const auto& c : cases) {
        TListView* lv = withCaptions(captions);
        TListItem* selected = lv->Items()->Item(17);
        TListItem* focused = lv->Items()->Item(250);
        lv->SetSelected(selected);
        lv->SetItemFocused(focused);
        const auto before = items(lv);
        SortRequest request{c.compare};
        EXPECT_TRUE(lv->CustomSort(sortProc, reinterpret_cast<intptr_t>(&request))) << c.name;
        EXPECT_GT(request.calls, 0);
        const auto after = items(lv);
        EXPECT_EQ(std::set<TListItem*>(before.begin(), before.end()), std::set<TListItem*>(after.begin(), after.end()))
            << c.name;
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i]->Index(), static_cast<int>(i));
        EXPECT_EQ(lv->Selected(), selected) << c.name;
        EXPECT_EQ(lv->ItemFocused(), focused) << c.name;
        EXPECT_EQ(control()->selectedRow(), selected->Index());
        destroyListView();
    }
}

TEST_F(CustomSortView, EqualRowsKeepTheirOrderAndTheListIsRepainted)
{
    TListView* lv = withCaptions({"b1", "a1", "b2", "c1", "a2", "b3", "a3"});
    // Only the first letter counts.
    SortRequest request{[](TListItem* a, TListItem* b) { return int(a->Caption()[0]) - int(b->Caption()[0]); }};
    ASSERT_TRUE(lv->CustomSort(sortProc, reinterpret_cast<intptr_t>(&request)));
    std::vector<AnsiString> sorted;
    for (TListItem* item : items(lv))
        sorted.push_back(item->Caption());
    EXPECT_EQ(sorted, (std::vector<AnsiString>{"a1", "a2", "a3", "b1", "b2", "b3", "c1"}));
    // The sort marks the whole list for repainting; the rows show their new order.
    runPendingPaints();
    const auto painted = recorder().rows();
    for (int row = 0; row < 7; ++row) {
        ASSERT_TRUE(painted.count(row)) << row;
        EXPECT_EQ(painted.at(row)[0], QString::fromStdString(sorted[static_cast<size_t>(row)]));
    }
}

TEST_F(CustomSortView, TheUserParameterReachesEveryCall)
{
    std::vector<AnsiString> captions;
    for (int n = 0; n < 1000; ++n)
        captions.push_back(IntToStr((n * 7919) % 1000));
    TListView* lv = withCaptions(captions);
    SortRequest request;
    g_expectedRequest = &request;
    ASSERT_TRUE(lv->CustomSort(byCaptionWithCheck, reinterpret_cast<intptr_t>(&request)));
    g_expectedRequest = nullptr;
    EXPECT_GT(request.calls, 999);
    EXPECT_EQ(request.callsWithAnotherParameter, 0);
    // Text order: 0, 1, 10, 100, 101, ...
    EXPECT_EQ(lv->Items()->Item(0)->Caption(), "0");
    EXPECT_EQ(lv->Items()->Item(2)->Caption(), "10");
    EXPECT_EQ(lv->Items()->Item(3)->Caption(), "100");
}

TEST_F(CustomSortView, AThrowingComparisonLeavesTheListAsItWas)
{
    TListView* lv = withCaptions({"d", "c", "b", "a", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"});
    lv->SetSelected(lv->Items()->Item(2));
    const auto before = items(lv);
    SortRequest request{[](TListItem*, TListItem*) -> int { throw std::runtime_error("no order"); }};
    EXPECT_THROW(lv->CustomSort(sortProc, reinterpret_cast<intptr_t>(&request)), std::runtime_error);
    EXPECT_EQ(items(lv), before);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i]->Index(), static_cast<int>(i));
    EXPECT_EQ(lv->Selected(), before[2]);
}

TEST_F(CustomSortView, AnOwnerDataListIsNotSorted)
{
    TListView* lv = makeListView(true);
    lv->OnData = [](TObject*, TListItem* item) { PutTestRow(*item, item->Index()); };
    lv->Items()->SetCount(100);
    SortRequest request{[](TListItem*, TListItem*) { return -1; }};
    EXPECT_FALSE(lv->CustomSort(sortProc, reinterpret_cast<intptr_t>(&request)));
    EXPECT_EQ(request.calls, 0);
    EXPECT_FALSE(lv->CustomSort(nullptr, 0));
}

TEST_F(CustomSortView, AnEditedCaptionTakesPartInTheNextSort)
{
    TListView* lv = makeListView(false);
    for (int n = 0; n < 5; ++n)
        PutTestRow(*lv->Items()->Add(), n);
    control()->source()->captionEdited(0, "Z");
    SortRequest request{[](TListItem* a, TListItem* b) { return AnsiCompareStr(a->Caption(), b->Caption()); }};
    ASSERT_TRUE(lv->CustomSort(sortProc, reinterpret_cast<intptr_t>(&request)));
    EXPECT_EQ(lv->Items()->Item(0)->Caption(), "1");
    EXPECT_EQ(lv->Items()->Item(4)->Caption(), "Z");
    EXPECT_EQ(lv->Items()->Item(4)->SubItems()->Strings(0), "SubItem0_0");
}
