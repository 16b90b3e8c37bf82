// The stored rows of a list, driven by the input: appends (generated rows, and empty ones), edits of
// captions and sub-items of any length and any bytes (NUL among them), sub-items added and cleared,
// images, indents and data, Clear, sorts, and the memory budget refusing. After every step the list
// must hold what a plain model of it holds: the same items in the same order, each with its own
// texts. The rows go through the row blocks (small and large ones), the position list as it grows,
// and the items' rooms, with texts moving out of them.

#include "ExpectedRowStrings.h"
#include "FuzzCheck.h"
#include "StoredRowsBudgetScope.h"

#include "Exception.h"
#include "ListItems.h"
#include "TestRow.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int maxRows = 20000;

struct ModelRow {
    TListItem* item;
    std::string caption;
    std::vector<std::string> subItems;
    int imageIndex = 0;
    int indent = 0;
    void* data = nullptr;
};

void appendTestRow(std::vector<ModelRow>& model, TListItem* item, int32_t n)
{
    PutTestRow(*item, n);
    // Row n as written out apart from the program, not as its generator makes it.
    std::vector<std::string> texts = expectedRowStrings(n);
    model.push_back({item, texts[0], {texts.begin() + 1, texts.end()}, kTestRowImageIndex});
}

// A text of the input's choosing: mostly short, sometimes longer than any room.
std::string text(FuzzedDataProvider& input)
{
    const size_t length = input.ConsumeBool() ? input.ConsumeIntegralInRange<size_t>(0, 24)
                                              : input.ConsumeIntegralInRange<size_t>(0, 400);
    std::string bytes = input.ConsumeBytesAsString(length);
    if (input.ConsumeBool() && !bytes.empty())
        bytes[bytes.size() / 2] = '\0';
    return bytes;
}

void checkRow(const ModelRow& row, int position)
{
    const TListItem* item = row.item;
    FUZZ_CHECK(item->Index() == position);
    FUZZ_CHECK(std::string_view(item->Caption()) == row.caption);
    FUZZ_CHECK(item->Caption().c_str()[row.caption.size()] == '\0');
    FUZZ_CHECK(item->SubItems()->Count() == static_cast<int>(row.subItems.size()));
    for (size_t k = 0; k < row.subItems.size(); ++k) {
        const AnsiStringView subItem = item->SubItems()->StringView(static_cast<int>(k));
        FUZZ_CHECK(std::string_view(subItem) == row.subItems[k]);
        FUZZ_CHECK(subItem.c_str()[subItem.size()] == '\0');
    }
    FUZZ_CHECK(item->ImageIndex() == row.imageIndex);
    FUZZ_CHECK(item->Indent() == row.indent);
    FUZZ_CHECK(item->Data() == row.data);
}

void checkAll(TListItems& items, const std::vector<ModelRow>& model)
{
    FUZZ_CHECK(items.Count() == static_cast<int>(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
        FUZZ_CHECK(items.At(static_cast<int>(i)) == model[i].item);
        checkRow(model[i], static_cast<int>(i));
    }
}

int byCaptionBytes(TListItem* a, TListItem* b, intptr_t)
{
    return std::string_view(a->Caption()).compare(std::string_view(b->Caption()));
}

// Answers from the input, consistent or not: the result must still be a permutation.
struct Answers {
    std::vector<uint8_t> bytes;
    size_t next = 0;
};

int byAnswers(TListItem*, TListItem*, intptr_t lParam)
{
    Answers& answers = *reinterpret_cast<Answers*>(lParam);
    if (answers.bytes.empty())
        return 0;
    return static_cast<int>(answers.bytes[answers.next++ % answers.bytes.size()] % 3) - 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    StoredRowsBudgetScope budget;
    TListItems items;
    std::vector<ModelRow> model;
    bool refusing = false;
    while (input.remaining_bytes() > 0) {
        const size_t touched = model.empty() ? 0 : input.ConsumeIntegralInRange<size_t>(0, model.size() - 1);
        ModelRow* row = model.empty() ? nullptr : &model[touched];
        switch (input.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: { // generated rows, a few or many (into the large blocks)
            const int count = input.ConsumeBool() ? input.ConsumeIntegralInRange<int>(1, 40)
                                                  : input.ConsumeIntegralInRange<int>(100, 3000);
            const int32_t first = input.ConsumeIntegralInRange<int32_t>(0, INT32_MAX);
            for (int i = 0; i < count && static_cast<int>(model.size()) < maxRows; ++i) {
                TListItem* added;
                try {
                    added = items.Add();
                } catch (const EOutOfMemory&) {
                    FUZZ_CHECK(refusing);
                    break;
                }
                appendTestRow(model, added, first - std::min(first, i));
            }
            break;
        }
        case 1: // an empty row
            if (static_cast<int>(model.size()) < maxRows) {
                try {
                    model.push_back({items.Add(), "", {}});
                } catch (const EOutOfMemory&) {
                    FUZZ_CHECK(refusing);
                }
            }
            break;
        case 2:
            if (row) {
                row->caption = text(input);
                row->item->SetCaption(row->caption);
            }
            break;
        case 3:
            if (row && !row->subItems.empty()) {
                const size_t k = input.ConsumeIntegralInRange<size_t>(0, row->subItems.size() - 1);
                row->subItems[k] = text(input);
                row->item->SubItems()->SetStrings(static_cast<int>(k), row->subItems[k]);
            }
            break;
        case 4:
            if (row) {
                row->subItems.push_back(text(input));
                FUZZ_CHECK(row->item->SubItems()->Add(row->subItems.back()) == static_cast<int>(row->subItems.size()) - 1);
            }
            break;
        case 5:
            if (row) {
                row->subItems.clear();
                row->item->SubItems()->Clear();
            }
            break;
        case 6:
            if (row) {
                row->imageIndex = input.ConsumeIntegral<int>();
                row->indent = input.ConsumeBool() ? 0 : input.ConsumeIntegral<int>();
                row->data = reinterpret_cast<void*>(input.ConsumeIntegral<uintptr_t>());
                row->item->SetImageIndex(row->imageIndex);
                row->item->SetIndent(row->indent);
                row->item->SetData(row->data);
            }
            break;
        case 7:
            items.Clear();
            model.clear();
            FUZZ_CHECK(items.MovedOutItems() == 0);
            break;
        case 8:
            if (refusing) {
                // A sort's own arrays are refused too, and the list stays as it was.
                bool refused = false;
                try {
                    items.Sort(byCaptionBytes, 0);
                } catch (const EOutOfMemory&) {
                    refused = true;
                }
                FUZZ_CHECK(refused == (model.size() >= 2));
            } else if (input.ConsumeBool()) {
                items.Sort(byCaptionBytes, 0);
                std::stable_sort(model.begin(), model.end(), [](const ModelRow& a, const ModelRow& b) {
                    return a.caption < b.caption;
                });
            } else {
                Answers answers{input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 16))};
                items.Sort(byAnswers, reinterpret_cast<intptr_t>(&answers));
                // Any order, as long as it is the model's items once each: take it over.
                std::unordered_map<const TListItem*, size_t> positions;
                for (size_t i = 0; i < model.size(); ++i)
                    positions[model[i].item] = i;
                FUZZ_CHECK(items.Count() == static_cast<int>(model.size()));
                std::vector<ModelRow> sorted;
                for (int i = 0; i < items.Count(); ++i) {
                    const auto found = positions.find(items.At(i));
                    FUZZ_CHECK(found != positions.end());
                    sorted.push_back(std::move(model[found->second]));
                    positions.erase(found);
                }
                model = std::move(sorted);
            }
            break;
        case 9: // the budget refuses every new block and every larger position list, or stops refusing
            refusing = input.ConsumeBool();
            budget.setRoom(refusing ? 0 : StoredRowsBudgetScope::Plenty);
            if (refusing)
                StoredRowBlocks().ReleaseKept(0);
            break;
        }
        // Every row after a few steps is too slow for long inputs: the touched one always, all of
        // them while the list is short.
        if (model.size() <= 300)
            checkAll(items, model);
        else if (touched < model.size())
            checkRow(model[touched], static_cast<int>(touched));
    }
    checkAll(items, model);
    return 0;
}
