#include "ListItems.h"

#include "Exception.h"
#include "MemoryBudget.h"
#include "RowBlocks.h"

#include <algorithm>
#include <charconv>
#include <limits>

void TListItem::SetImageIndex(int imageIndex)
{
    if (m_imageIndex == imageIndex)
        return;
    m_imageIndex = imageIndex;
    changed();
}

void TListItem::SetCaption(AnsiString caption)
{
    m_caption = std::move(caption);
    changed();
}

void TListItem::SetCaptionNumber(int32_t number)
{
    constexpr size_t longest = 11; // "-2147483648"
    m_caption.resize(longest);
    char* const begin = m_caption.data();
    m_caption.resize(static_cast<size_t>(std::to_chars(begin, begin + longest, number).ptr - begin));
    changed();
}

void TListItem::changed()
{
    // The temporary owner-data item is filled while its row is painted; telling the list view would
    // ask for that paint again.
    if (m_notifies && m_owner && m_owner->m_host)
        m_owner->m_host->ItemChanged(m_index);
}

TListItems::TListItems(TListItemsHost* host)
    : m_host(host)
    , m_tempItem(this)
{
    m_tempItem.m_notifies = false;
}

TListItems::~TListItems()
{
    destroyItems(BlockMemory::Free);
}

inline TListItem* TListItems::makeItem()
{
    if (m_blocks.empty() || m_lastBlockUsed == m_blocks.back().capacity) [[unlikely]]
        addBlock();
    TListItem* item = new (m_blocks.back().items + m_lastBlockUsed) TListItem(this);
    ++m_lastBlockUsed;
    return item;
}

void TListItems::addBlock()
{
    // Room in the list of blocks first: once a block is taken, nothing may fail before it is listed.
    if (m_blocks.size() == m_blocks.capacity())
        m_blocks.reserve(std::max<size_t>(16, m_blocks.size() * 2));
    const size_t bytes = m_blocks.size() < SmallBlocks ? RowBlockPool::SmallBlockBytes : RowBlockPool::LargeBlockBytes;
    void* memory = StoredRowBlocks().Take(bytes, StoredRowsBudget());
    m_blocks.push_back(Block{static_cast<TListItem*>(memory), bytes / sizeof(TListItem), bytes});
    m_lastBlockUsed = 0;
}

void TListItems::destroyItems(BlockMemory memory) noexcept
{
    // Block by block, in the order they were made: after a sort the positions are scattered.
    RowBlockPool& pool = StoredRowBlocks();
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const Block& block = m_blocks[b];
        const size_t made = b + 1 == m_blocks.size() ? m_lastBlockUsed : block.capacity;
        for (size_t i = 0; i < made; ++i)
            block.items[i].~TListItem();
        if (memory == BlockMemory::Keep)
            pool.Keep(block.items, block.bytes);
        else
            pool.Free(block.items, block.bytes);
    }
    m_items.clear();
    m_blocks.clear();
    m_lastBlockUsed = 0;
}

void TListItems::ReleaseKeptMemory() noexcept
{
    StoredRowBlocks().ReleaseKept(RowBlockPool::KeptReserveBytes);
    // Without room for the smaller copy, the room stays this list's.
    if ((m_items.capacity() - m_items.size()) * sizeof(TListItem*) > RowBlockPool::KeptReserveBytes)
        m_items.shrink_to_fit();
}

void TListItems::SetOwnerData(bool ownerData)
{
    if (m_ownerData == ownerData)
        return;
    Clear();
    m_ownerData = ownerData;
    m_ownerDataCount = 0;
    if (m_host)
        m_host->ItemsCountChanged(0);
}

int TListItems::Count() const
{
    return m_ownerData ? m_ownerDataCount : static_cast<int>(m_items.size());
}

void TListItems::SetCount(int count)
{
    if (!m_ownerData) {
        Reserve(count);
        if (m_host)
            m_host->ItemsCountHint(count);
        return;
    }
    m_ownerDataCount = count;
    if (m_host)
        m_host->ItemsOwnerDataCountSet(count);
}

TListItem* TListItems::Add()
{
    // The refusals and the growth are calls of their own: the path every row takes then keeps no
    // stack of theirs, and a hardened build puts no stack guard on it.
    if (m_ownerData || m_items.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) [[unlikely]]
        raiseAddRefused();
    // Room in the position list first: if that fails, no item is left half-made.
    if (m_items.size() == m_items.capacity()) [[unlikely]]
        growPositions();
    TListItem* added = makeItem();
    added->m_index = static_cast<int>(m_items.size());
    m_items.push_back(added);
    if (m_host)
        m_host->ItemsCountChanged(static_cast<int>(m_items.size()));
    return added;
}

void TListItems::raiseAddRefused() const
{
    if (m_ownerData)
        throw EInvalidOperation("Cannot add items to an owner-data list");
    throw EInvalidOperation("Too many items in the list");
}

void TListItems::growPositions()
{
    const size_t capacity = m_items.empty() ? 16 : m_items.size() * 2;
    StoredRowsBudget().Require(capacity * sizeof(TListItem*));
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
    if (m_host)
        m_host->ItemsCountChanged(Count());
    EndUpdate();
}

TListItem* TListItems::Item(int index)
{
    if (index < 0 || index >= Count())
        raiseIndexError(index);
    if (m_ownerData)
        return m_host ? m_host->ItemsOwnerDataItem(index) : &m_tempItem;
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
}

namespace {

using ItemPtr = TListItem*;

struct SortRun {
    TLVCompare compare;
    intptr_t lParam;

    bool before(ItemPtr a, ItemPtr b) const { return compare(a, b, lParam) < 0; }

    // Insertion sort with every step bounded by the run's start, so no answer of compare can move
    // it past either end.
    void insertionSort(ItemPtr* first, ItemPtr* last) const
    {
        for (ItemPtr* i = first + 1; i < last; ++i) {
            ItemPtr* j = i;
            while (j > first && before(*j, *(j - 1))) {
                std::swap(*j, *(j - 1));
                --j;
            }
        }
    }

    // Merges the sorted halves [first, middle) and [middle, last) through buffer; an item of the
    // right half moves ahead of the left only when it compares strictly before, which keeps equal
    // items in their order.
    void merge(ItemPtr* first, ItemPtr* middle, ItemPtr* last, ItemPtr* buffer) const
    {
        ItemPtr* bufferEnd = std::move(first, middle, buffer);
        ItemPtr* left = buffer;
        ItemPtr* right = middle;
        ItemPtr* out = first;
        while (left < bufferEnd && right < last) {
            if (before(*right, *left))
                *out++ = std::move(*right++);
            else
                *out++ = std::move(*left++);
        }
        std::move(left, bufferEnd, out);
    }

    void sort(ItemPtr* first, ItemPtr* last, ItemPtr* buffer) const
    {
        constexpr ptrdiff_t insertionRun = 12;
        if (last - first <= insertionRun) {
            insertionSort(first, last);
            return;
        }
        ItemPtr* middle = first + (last - first) / 2;
        sort(first, middle, buffer);
        sort(middle, last, buffer);
        // Already in order: a sorted list sorts again in linear time.
        if (!before(*middle, *(middle - 1)))
            return;
        merge(first, middle, last, buffer);
    }
};

} // namespace

void TListItems::Sort(TLVCompare compare, intptr_t lParam)
{
    if (m_ownerData || m_items.size() < 2 || !compare)
        return;
    // Sort plain pointers and take the new order over only at the end: an exception out of compare
    // then leaves the list as it was.
    std::vector<ItemPtr> order(m_items.begin(), m_items.end());
    std::vector<ItemPtr> buffer(order.size() / 2 + 1);
    SortRun{compare, lParam}.sort(order.data(), order.data() + order.size(), buffer.data());
    std::copy(order.begin(), order.end(), m_items.begin());
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->m_index = static_cast<int>(i);
}

void TListItems::raiseIndexError(int index)
{
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}
