#pragma once

#include "AnsiString.h"
#include "GrowingArray.h"
#include "StringList.h"

#include <cstdint>
#include <memory>
#include <vector>

class TListItems;

// One row of a list view: its caption (column 0), its sub-items (columns 1 onward), its small
// image and the program's own data. Works without a QApplication.
class TListItem {
public:
    explicit TListItem(TListItems* owner) : m_owner(owner) {}
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    TListItems* Owner() const { return m_owner; }

    // The row number: the position in a stored list, the requested row in an owner-data list.
    int Index() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    // -1 shows no image; a new item has 0, the first image of the small image list.
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int imageIndex);

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(AnsiString caption);
    // The caption becomes number in decimal, written straight into the caption's own room.
    void SetCaptionNumber(int32_t number);

    // Sub-item k is shown in column k + 1. Changing them repaints nothing by itself: the list view
    // paints them the next time it paints the row.
    TStringList* SubItems() { return &m_subItems; }
    const TStringList* SubItems() const { return &m_subItems; }

    void* Data() const { return m_data; }
    void SetData(void* data) { m_data = data; }

    int Indent() const { return m_indent; }
    void SetIndent(int indent) { m_indent = indent; }

private:
    friend class TListItems;

    void changed();

    TListItems* m_owner;
    int m_index = 0;
    int m_imageIndex = 0;
    int m_indent = 0;
    bool m_notifies = true;
    void* m_data = nullptr;
    AnsiString m_caption;
    TStringList m_subItems;
};

// What a TListItems tells the list view it belongs to. The list view implements it; items that
// belong to no list view (unit tests) tell nobody.
class TListItemsHost {
public:
    // Items were added or deleted (Clear and SetOwnerData also in an owner-data list).
    virtual void ItemsCountChanged(int count) = 0;
    // The owner-data row count was set (every time, unchanged).
    virtual void ItemsOwnerDataCountSet(int count) = 0;
    // A count hint for a stored list.
    virtual void ItemsCountHint(int count) = 0;
    // An item's caption or image changed.
    virtual void ItemChanged(int index) = 0;
    // The outermost BeginUpdate was called: repaint nothing until ItemsUpdateEnded.
    virtual void ItemsUpdateBegun() = 0;
    // The outermost EndUpdate was called.
    virtual void ItemsUpdateEnded() = 0;
    // Clear kept the memory of the items for the next fill: once the program is idle again, the
    // host calls ReleaseKeptMemory. Hosts without an event loop may leave it.
    virtual void ItemsMemoryKept() {}
    // An owner-data list's row is asked for by position: the host prepares the temporary item.
    virtual TListItem* ItemsOwnerDataItem(int index) = 0;

protected:
    ~TListItemsHost() = default;
};

// The comparison of a custom sort: negative when item1 goes before item2, zero when they are equal,
// positive when item1 goes after item2. lParam is the sort's user parameter, handed to every call.
using TLVCompare = int (*)(TListItem* item1, TListItem* item2, intptr_t lParam);

// The rows of a list view: stored items, or, in an owner-data list, only a count and one temporary
// item that is filled anew for each row asked for.
class TListItems {
public:
    explicit TListItems(TListItemsHost* host = nullptr);
    ~TListItems();
    TListItems(const TListItems&) = delete;
    TListItems& operator=(const TListItems&) = delete;

    bool OwnerData() const { return m_ownerData; }
    // Switching drops every stored item and sets the count to 0.
    void SetOwnerData(bool ownerData);

    int Count() const;
    // Owner data: the row count, passed to the list view every time, unchanged, even when negative.
    // Stored list: only a hint of how many items are coming.
    void SetCount(int count);

    // Appends an empty item (empty caption and sub-items, ImageIndex 0) and returns it; the list
    // owns it. Raises EInvalidOperation in an owner-data list, which stores no items, and
    // EOutOfMemory when room for more items would not fit the stored rows' memory budget
    // (StoredRowsBudget); the items made so far stay.
    TListItem* Add();
    // Deletes every item, inside its own BeginUpdate / EndUpdate. The memory of the items and of the
    // position list is kept for the next fill (StoredRowBlocks), which then writes into memory
    // already faulted in; the host is told (ItemsMemoryKept).
    void Clear();
    // Gives back what Clear kept and no fill has taken again, beyond a reserve of
    // RowBlockPool::KeptReserveBytes: a list that held millions of rows and now holds ten does
    // not keep the memory of millions.
    void ReleaseKeptMemory() noexcept;

    // The item at a position; raises EListError outside 0 .. Count() - 1. In an owner-data list this
    // is the temporary item, filled for that row.
    TListItem* Item(int index);
    TListItem* operator[](int index) { return Item(index); }

    // Nestable suspension of the list view's repainting; the outermost EndUpdate repaints it all.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    // Room for count items without reallocating; negative counts, and room beyond the memory
    // budget, reserve nothing.
    void Reserve(int count);

    // Sorts the stored items with compare; a stable merge sort that stays within the list and ends
    // with every item exactly once, whatever compare answers. Positions are renumbered afterwards.
    void Sort(TLVCompare compare, intptr_t lParam);

    // The one temporary item of an owner-data list, lent to every request for a row.
    TListItem* TempItem() { return &m_tempItem; }

    // Stored items by position, unchecked: for the list view's own hot paths.
    TListItem* At(int index) const { return m_items[static_cast<size_t>(index)]; }

private:
    friend class TListItem;

    // Items are made in blocks of RowBlockPool rather than one allocation each: the first
    // SmallBlocks blocks are small ones, the rest large ones, so a fill of a million rows takes
    // about 40 blocks and a list of ten rows 32 KiB.
    static constexpr size_t SmallBlocks = 8;
    struct Block {
        TListItem* items;
        size_t capacity; // items
        size_t bytes;
    };
    enum class BlockMemory { Keep, Free };

    TListItem* makeItem();
    [[gnu::noinline]] void addBlock(); // makeItem's when the last block is full
    // Add's rare paths: the refusals, and more room in the position list.
    [[noreturn, gnu::noinline, gnu::cold]] void raiseAddRefused() const;
    [[gnu::noinline]] void growPositions();
    void destroyItems(BlockMemory memory) noexcept;
    [[noreturn]] static void raiseIndexError(int index);

    TListItemsHost* m_host;
    bool m_ownerData = false;
    int m_ownerDataCount = 0;
    int m_updateCount = 0;
    GrowingArray<TListItem*> m_items; // by position; they live in m_blocks
    std::vector<Block> m_blocks;
    size_t m_lastBlockUsed = 0; // items made in the last block
    TListItem m_tempItem;
};
