#include "ListItems.h"

#include "CompactString.h"
#include "Exception.h"
#include "MemoryBudget.h"
#include "RowBlocks.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>

// ---- TListItem ----------------------------------------------------------------------------------

// An item's texts once they left its room, for the rest of its life.
struct TListItem::MovedOut {
    AnsiString caption;
    std::vector<CompactString> subItems;
    int indent = 0;
};

TListItem::MovedOut* TListItem::moved() const noexcept
{
    MovedOut* texts;
    std::memcpy(&texts, this->texts(), sizeof texts);
    return texts;
}

const char* TListItem::inlineText(size_t position) const noexcept
{
    const char* text = texts();
    for (size_t i = 0; i < position; ++i)
        text += std::strlen(text) + 1;
    return text;
}

bool TListItem::putInline(size_t position, std::string_view text) noexcept
{
    // A NUL byte inside would end the text early: such texts live on the heap.
    if (movedOut() || text.find('\0') != std::string_view::npos)
        return false;
    char* const at = const_cast<char*>(inlineText(position));
    const size_t oldBytes = position < inlineSubItems() + 1 ? std::strlen(at) + 1 : 0;
    const size_t newBytes = text.size() + 1;
    if (newBytes > oldBytes && !roomFor(newBytes - oldBytes))
        return false;
    char* const rest = at + oldBytes;
    const size_t restBytes = static_cast<size_t>(texts() + m_used - rest);
    // The texts after it move first; text may lie among them (an item's text set from its own).
    const char* source = text.data();
    char copy[MostRoom];
    const char* const begin = texts();
    if (!text.empty() && source >= begin && source < begin + m_room) {
        std::memcpy(copy, source, text.size()); // it fits the room, so it came from no more than that
        source = copy;
    }
    std::memmove(at + newBytes, rest, restBytes);
    if (!text.empty())
        std::memcpy(at, source, text.size());
    at[text.size()] = '\0';
    m_used = static_cast<uint8_t>(m_used - oldBytes + newBytes);
    return true;
}

TListItem::MovedOut& TListItem::moveOut()
{
    if (movedOut())
        return *moved();
    const bool stored = !(m_shape & QuietBit);
    std::vector<TListItem*>& movedItems = m_owner->m_movedOut;
    if (stored && movedItems.size() == movedItems.capacity())
        movedItems.reserve(std::max<size_t>(16, movedItems.size() * 2));
    auto texts = std::make_unique<MovedOut>();
    texts->caption = std::string_view(Caption());
    texts->subItems.reserve(inlineSubItems() + 1);
    for (size_t i = 0; i < inlineSubItems(); ++i)
        texts->subItems.emplace_back(std::string_view(inlineText(i + 1)));
    // Nothing fails from here on.
    MovedOut* const address = texts.release();
    std::memcpy(this->texts(), &address, sizeof address);
    m_shape = static_cast<uint8_t>((m_shape & ~SubItemCountBits) | MovedOutBit);
    if (stored)
        movedItems.push_back(this);
    return *address;
}

void TListItem::tellChanged()
{
    m_owner->m_host->ItemChanged(m_index);
}

AnsiStringView TListItem::Caption() const
{
    if (movedOut())
        return moved()->caption;
    const char* caption = texts();
    // Every room holds at least eight bytes: they are read at once, and a caption of up to seven
    // bytes has its length without a call.
    static_assert(LeastRoom >= 8);
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t word;
        std::memcpy(&word, caption, sizeof word);
        // The lowest bit set marks the first NUL byte (borrows run upward only from a NUL).
        const uint64_t nul = (word - 0x0101010101010101) & ~word & 0x8080808080808080;
        if (nul)
            return AnsiStringView(caption, static_cast<size_t>(std::countr_zero(nul) / 8));
        return AnsiStringView(caption, sizeof word + std::strlen(caption + sizeof word));
    }
    return AnsiStringView(caption, std::strlen(caption));
}

void TListItem::SetCaption(std::string_view caption)
{
    if (!putInline(0, caption))
        moveOut().caption.assign(caption);
    changed();
}

void TListItem::setCaptionNumberOther(int32_t number)
{
    SetCaption(IntToStr(number));
}

int TListItem::Indent() const
{
    return movedOut() ? moved()->indent : 0;
}

void TListItem::SetIndent(int indent)
{
    if (indent != Indent())
        moveOut().indent = indent;
}

// ---- TListSubItems ------------------------------------------------------------------------------

int TListSubItems::Count() const
{
    const TListItem& it = item();
    return it.movedOut() ? static_cast<int>(it.moved()->subItems.size()) : static_cast<int>(it.inlineSubItems());
}

int TListSubItems::Add(std::string_view text)
{
    TListItem& it = item();
    const size_t count = it.inlineSubItems();
    if (!it.movedOut() && count < TListItem::InlineSubItems && it.putInline(count + 1, text)) {
        ++it.m_shape;
        it.changed();
        return static_cast<int>(count);
    }
    // The copy first: text may be one of the item's own texts.
    CompactString copy(text);
    std::vector<CompactString>& texts = it.moveOut().subItems;
    texts.push_back(std::move(copy));
    it.changed();
    return static_cast<int>(texts.size() - 1);
}

int TListItem::addNumberedOther(std::string_view prefix, int32_t number)
{
    AnsiString text(prefix);
    AppendInt(text, number);
    return SubItems()->Add(text);
}

AnsiStringView TListSubItems::StringView(int index) const
{
    if (index < 0 || index >= Count())
        raiseIndexError(index);
    const TListItem& it = item();
    if (it.movedOut())
        return it.moved()->subItems[static_cast<size_t>(index)].ref();
    const char* text = it.inlineText(static_cast<size_t>(index) + 1);
    return AnsiStringView(text, std::strlen(text));
}

void TListSubItems::SetStrings(int index, std::string_view text)
{
    if (index < 0 || index >= Count())
        raiseIndexError(index);
    TListItem& it = item();
    if (!it.putInline(static_cast<size_t>(index) + 1, text)) {
        CompactString copy(text);
        it.moveOut().subItems[static_cast<size_t>(index)] = std::move(copy);
    }
    it.changed();
}

void TListSubItems::Clear()
{
    TListItem& it = item();
    if (it.movedOut()) {
        it.moved()->subItems.clear();
    } else {
        it.m_used = static_cast<uint8_t>(std::strlen(it.texts()) + 1);
        it.m_shape = static_cast<uint8_t>(it.m_shape & ~TListItem::SubItemCountBits);
    }
    it.changed();
}

void TListSubItems::raiseIndexError(int index)
{
    throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}

// ---- TListItemsHost -----------------------------------------------------------------------------

void TListItemsHost::ItemsCountPending(TListItems& items)
{
    ItemsCountChanged(items.TakePendingCount());
}

// ---- TListItems ---------------------------------------------------------------------------------

TListItems::TListItems(TListItemsHost* host)
    : m_host(host)
    , m_items(&StoredRowBlocks())
    , m_tempItem(new (m_tempRoom) TListItem(this, 0, TListItem::MostRoom))
{
    m_tempItem->m_shape = TListItem::QuietBit;
}

TListItems::~TListItems()
{
    destroyItems(BlockMemory::Free);
    freeMovedOut(m_tempItem);
    m_tempItem->~TListItem();
}

void TListItems::addBlock()
{
    // Room in the list of blocks first: once a block is taken, nothing may fail before it is listed.
    if (m_blocks.size() == m_blocks.capacity())
        m_blocks.reserve(std::max<size_t>(16, m_blocks.size() * 2));
    const size_t bytes = m_blocks.size() < SmallBlocks ? RowBlockPool::SmallBlockBytes : RowBlockPool::LargeBlockBytes;
    RowBlockPool& pool = StoredRowBlocks();
    void* memory = pool.Take(bytes, StoredRowsBudget());
    m_blocks.push_back(Block{memory, bytes});
    // The next block is a large one: made ahead while this one fills (Take does so for the rest).
    if (m_blocks.size() == SmallBlocks)
        pool.MakeLargeAhead(StoredRowsBudget());
    m_next = static_cast<char*>(memory);
    m_blockEnd = m_next + bytes;
    m_open = nullptr;
}

void TListItems::freeMovedOut(TListItem* item) noexcept
{
    if (item->movedOut())
        delete item->moved();
}

void TListItems::destroyItems(BlockMemory memory) noexcept
{
    // The items hold heap memory only once their texts moved out: those alone are visited, and
    // every block goes whole.
    for (TListItem* item : m_movedOut)
        freeMovedOut(item);
    m_movedOut.clear();
    RowBlockPool& pool = StoredRowBlocks();
    for (const Block& block : m_blocks) {
        if (memory == BlockMemory::Keep)
            pool.Keep(block.memory, block.bytes);
        else
            pool.Free(block.memory, block.bytes);
    }
    m_items.clear();
    m_blocks.clear();
    m_open = nullptr;
    m_next = nullptr;
    m_blockEnd = nullptr;
}

void TListItems::ReleaseKeptMemory() noexcept
{
    StoredRowBlocks().ReleaseKept(RowBlockPool::KeptReserveBytes);
    // Without room for the smaller copy, the room stays this list's.
    if ((m_items.capacity() - m_items.size()) * sizeof(TListItem*) > RowBlockPool::KeptReserveBytes)
        m_items.shrink_to_fit();
    updateQuickAddLimit();
}

void TListItems::SetOwnerData(bool ownerData)
{
    if (m_ownerData == ownerData)
        return;
    Clear();
    m_ownerData = ownerData;
    updateQuickAddLimit();
    m_ownerDataCount = 0;
    m_reportedCount = 0;
    if (m_host)
        m_host->ItemsCountChanged(0);
}

void TListItems::SetCount(int count)
{
    if (!m_ownerData) {
        if (m_host)
            m_host->ItemsCountHint(count);
        else
            Reserve(count);
        return;
    }
    m_ownerDataCount = count;
    if (m_host)
        m_host->ItemsOwnerDataCountSet(count);
}

void TListItems::countPending()
{
    m_countPending = true;
    if (m_host)
        m_host->ItemsCountPending(*this);
}

TListItem* TListItems::addOther()
{
    if (m_ownerData || m_items.size() >= static_cast<size_t>(std::numeric_limits<int>::max()))
        raiseAddRefused();
    // Room in the position list first: if that fails, no item is left half-made.
    if (m_items.size() == m_items.capacity())
        growPositions();
    TListItem* added = makeItem();
    m_items.push_back(added);
    // The host hears of the first row of a burst only; it takes the count when it needs it.
    if (!m_countPending)
        countPending();
    updateQuickAddLimit();
    return added;
}

void TListItems::updateQuickAddLimit() noexcept
{
    m_quickAddLimit = m_countPending && !m_ownerData
                          ? std::min(m_items.capacity(), static_cast<size_t>(std::numeric_limits<int>::max()))
                          : 0;
}

void TListItems::raiseAddRefused() const
{
    if (m_ownerData)
        throw EInvalidOperation("Cannot add items to an owner-data list");
    throw EInvalidOperation("Too many items in the list");
}

void TListItems::growPositions()
{
    // Doubling while small; then by an eighth, as a mapped room grows in place or is moved by the
    // kernel, not copied: ten million rows leave at most a million places unused.
    constexpr size_t doubleUpTo = size_t(1) << 18;
    const size_t size = m_items.size();
    const size_t capacity = size == 0 ? 16 : size < doubleUpTo ? size * 2 : size + size / 8;
    StoredRowsBudget().Require((capacity - m_items.capacity()) * sizeof(TListItem*));
    m_items.reserve(capacity);
}

void TListItems::Clear()
{
    BeginUpdate();
    const bool kept = !m_blocks.empty();
    destroyItems(BlockMemory::Keep);
    if (kept && m_host)
        m_host->ItemsMemoryKept();
    // An owner-data list's rows are its count: deleting them all leaves none.
    m_ownerDataCount = 0;
    m_countPending = false;
    updateQuickAddLimit();
    m_reportedCount = Count();
    if (m_host)
        m_host->ItemsCountChanged(m_reportedCount);
    EndUpdate();
}

TListItem* TListItems::Item(int index)
{
    if (index < 0 || index >= Count())
        raiseIndexError(index);
    if (m_ownerData)
        return m_host ? m_host->ItemsOwnerDataItem(index) : m_tempItem;
    return At(index);
}

void TListItems::BeginUpdate()
{
    if (m_updateCount++ == 0 && m_host)
        m_host->ItemsUpdateBegun();
}

void TListItems::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && m_host)
        m_host->ItemsUpdateEnded();
}

void TListItems::Reserve(int count)
{
    if (m_ownerData || count <= 0 || !StoredRowsBudget().Fits(static_cast<size_t>(count) * sizeof(TListItem*)))
        return;
    try {
        m_items.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        // Only a hint: without the room the items are still added one by one.
    } catch (const std::length_error&) {
    }
    updateQuickAddLimit();
}

namespace {

using ItemPtr = TListItem*;

// How many items ahead of the ones worked on now a pass over a sort's items fetches: the merges,
// and the renumbering after them.
constexpr ptrdiff_t kFetchAhead = 16;

// The item's fixed part and its first texts, which a comparison reads: fetched a few comparisons
// ahead, as a shuffled list has its items all over memory.
inline void prefetchItem(const TListItem* item)
{
    const char* at = reinterpret_cast<const char*>(item);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 63);
}

struct SortRun {
    TLVCompare compare;
    intptr_t lParam;

    static constexpr ptrdiff_t Ahead = kFetchAhead;
    // Runs of at most this many items are sorted by insertion.
    static constexpr ptrdiff_t InsertionRun = 12;

    bool before(ItemPtr a, ItemPtr b) const { return compare(a, b, lParam) < 0; }

    // Insertion sort with every step bounded by the run's start, so no answer of compare can move
    // it past either end. next .. nextEnd: the items sorted after these, of which as many as these
    // are fetched meanwhile.
    void insertionSort(ItemPtr* first, ItemPtr* last, const ItemPtr* next, const ItemPtr* nextEnd) const
    {
        for (ptrdiff_t k = 0; next < nextEnd && k < last - first; ++next, ++k)
            prefetchItem(*next);
        for (ItemPtr* i = first + 1; i < last; ++i) {
            ItemPtr* j = i;
            while (j > first && before(*j, *(j - 1))) {
                std::swap(*j, *(j - 1));
                --j;
            }
        }
    }

    // Merges the sorted runs left[0, leftCount) and right[0, rightCount) into out, from the front
    // only; an item of the right run goes ahead of the left only when it compares strictly before,
    // which keeps equal items in their order. Every step takes one item of a run that has one
    // left, so the result holds each item once whatever compare answers. out may be where right
    // lies, and only there: its item at a place is taken before that place is written.
    void mergeFront(const ItemPtr* left, ptrdiff_t leftCount, const ItemPtr* right, ptrdiff_t rightCount,
                    ItemPtr* out) const
    {
        ptrdiff_t i = 0, j = 0;
        while (i < leftCount && j < rightCount) {
            if (i + Ahead < leftCount)
                prefetchItem(left[i + Ahead]);
            if (j + Ahead < rightCount)
                prefetchItem(right[j + Ahead]);
            const ItemPtr a = left[i], b = right[j];
            const bool rightFirst = before(b, a);
            *out++ = rightFirst ? b : a;
            i += !rightFirst;
            j += rightFirst;
        }
        std::copy(left + i, left + leftCount, out);
        out += leftCount - i;
        if (out != right + j)
            std::copy(right + j, right + rightCount, out);
    }

    // The same merge into out, which overlaps neither run, worked from both ends at once: the
    // front takes the least item, the back the greatest (the right run's on a tie), so each step
    // makes two comparisons that do not wait for each other. Each end takes exactly its half. A
    // comparison that is no strict weak order can make the two ends take an item twice and leave
    // another; the runs are still whole then, and the plain merge is made instead.
    void merge(const ItemPtr* left, ptrdiff_t leftCount, const ItemPtr* right, ptrdiff_t rightCount,
               ItemPtr* out) const
    {
        const ptrdiff_t count = leftCount + rightCount;
        ptrdiff_t i = 0, j = 0;                               // the front's next items
        ptrdiff_t ti = leftCount - 1, tj = rightCount - 1; // the back's next items
        ItemPtr* front = out;
        ItemPtr* back = out + count - 1;
        for (ptrdiff_t step = 0; step < count / 2; ++step) {
            if (i + Ahead < leftCount)
                prefetchItem(left[i + Ahead]);
            if (j + Ahead < rightCount)
                prefetchItem(right[j + Ahead]);
            if (ti >= Ahead)
                prefetchItem(left[ti - Ahead]);
            if (tj >= Ahead)
                prefetchItem(right[tj - Ahead]);
            // At most step items are taken from each end, so one of the runs has an item left
            // for it whatever compare answered before.
            if (i < leftCount && j < rightCount) [[likely]] {
                const ItemPtr a = left[i], b = right[j];
                const bool rightFirst = before(b, a);
                *front++ = rightFirst ? b : a;
                i += !rightFirst;
                j += rightFirst;
            } else {
                *front++ = i < leftCount ? left[i++] : right[j++];
            }
            if (ti >= 0 && tj >= 0) [[likely]] {
                const ItemPtr a = left[ti], b = right[tj];
                const bool leftLast = before(b, a);
                *back-- = leftLast ? a : b;
                ti -= leftLast;
                tj -= !leftLast;
            } else {
                *back-- = ti >= 0 ? left[ti--] : right[tj--];
            }
        }
        if (count % 2 != 0) {
            if (i < leftCount && j < rightCount) {
                const ItemPtr a = left[i], b = right[j];
                const bool rightFirst = before(b, a);
                *front = rightFirst ? b : a;
                i += !rightFirst;
                j += rightFirst;
            } else {
                *front = i < leftCount ? left[i++] : right[j++];
            }
        }
        if (i != ti + 1 || j != tj + 1) [[unlikely]]
            mergeFront(left, leftCount, right, rightCount, out);
    }

    // Sorts from[0, count) into to[0, count); from is the scratch room, its order lost.
    void sortInto(ItemPtr* from, ItemPtr* to, ptrdiff_t count, const ItemPtr* next, const ItemPtr* nextEnd) const
    {
        if (count <= InsertionRun) {
            std::copy(from, from + count, to);
            insertionSort(to, to + count, next, nextEnd);
            return;
        }
        const ptrdiff_t half = count / 2;
        sortInPlace(from, to, half, from + half, from + count);
        sortInPlace(from + half, to + half, count - half, next, nextEnd);
        joinRuns(from, half, from + half, count - half, to);
    }

    // Sorts items[0, count) in place with scratch[0, count) as room.
    void sortInPlace(ItemPtr* items, ItemPtr* scratch, ptrdiff_t count, const ItemPtr* next,
                     const ItemPtr* nextEnd) const
    {
        if (count <= InsertionRun) {
            insertionSort(items, items + count, next, nextEnd);
            return;
        }
        const ptrdiff_t half = count / 2;
        sortInto(items, scratch, half, items + half, items + count);
        sortInto(items + half, scratch + half, count - half, next, nextEnd);
        joinRuns(scratch, half, scratch + half, count - half, items);
    }

    // Two sorted runs that lie one after the other, into out.
    void joinRuns(const ItemPtr* left, ptrdiff_t leftCount, const ItemPtr* right, ptrdiff_t rightCount,
                  ItemPtr* out) const
    {
        // Already in order: a sorted list costs one comparison a run.
        if (!before(right[0], left[leftCount - 1]))
            std::copy(left, right + rightCount, out);
        else
            merge(left, leftCount, right, rightCount, out);
    }

    // Sorts items[0, count) with room for count / 2 + 1 more: the right half in place, the left
    // half into the room, then the two merged from the front into items.
    void sort(ItemPtr* items, ptrdiff_t count, ItemPtr* room) const
    {
        if (count <= InsertionRun) {
            insertionSort(items, items + count, nullptr, nullptr);
            return;
        }
        const ptrdiff_t half = count / 2;
        sortInPlace(items + half, room, count - half, items, items + half);
        sortInto(items, room, half, nullptr, nullptr);
        if (before(items[half], room[half - 1]))
            mergeFront(room, half, items + half, count - half, items);
        else
            std::copy(room, room + half, items);
    }
};

} // namespace

void TListItems::Sort(TLVCompare compare, intptr_t lParam)
{
    if (m_ownerData || m_items.size() < 2 || !compare)
        return;
    // Sort plain pointers and take the new order over only at the end: an exception out of compare
    // then leaves the list as it was. The two arrays are 12 bytes a row: a list as large as memory
    // allows can need more than is left, so they are checked against the budget as its rows were.
    const size_t count = m_items.size();
    StoredRowsBudget().Require((count + count / 2 + 1) * sizeof(ItemPtr));
    std::vector<ItemPtr> order(m_items.begin(), m_items.end());
    std::vector<ItemPtr> room(count / 2 + 1);
    const auto rows = static_cast<ptrdiff_t>(count);
    for (ptrdiff_t i = rows / 2; i < rows && i < rows / 2 + SortRun::InsertionRun; ++i)
        prefetchItem(order[static_cast<size_t>(i)]);
    SortRun{compare, lParam}.sort(order.data(), rows, room.data());
    std::copy(order.begin(), order.end(), m_items.begin());
    told();
    constexpr size_t ahead = kFetchAhead;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i + ahead < m_items.size())
            __builtin_prefetch(m_items[i + ahead], 1);
        m_items[i]->m_index = static_cast<int>(i);
    }
}

void TListItems::raiseIndexError(int index)
{
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}
