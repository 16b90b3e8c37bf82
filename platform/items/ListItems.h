#pragma once

#include "AnsiString.h"
#include "DecimalText.h"
#include "GrowingArray.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

class TListItem;
class TListItems;

// The sub-items of a list item (columns 1 onward), read and written as a string list. They live
// with the caption in the item's own room: this list is the item itself seen from another side and
// holds nothing of its own. A change tells the list view, as a change of the caption does.
class TListSubItems {
public:
    TListSubItems(const TListSubItems&) = delete;
    TListSubItems& operator=(const TListSubItems&) = delete;

    int Count() const;
    // Appends text and returns its position. Raises std::bad_alloc (the texts are then as they
    // were) when a text that does not fit the item's room finds no room on the heap.
    int Add(std::string_view text);
    // Appends prefix followed by number in decimal, as Add of that text would, with the digits
    // written straight into the item's room.
    int AddNumbered(std::string_view prefix, int32_t number);

    // The text at a position, as a copy; raises EStringListError outside 0 .. Count() - 1.
    AnsiString Strings(int index) const { return StringView(index).str(); }
    AnsiString operator[](int index) const { return Strings(index); }
    // The same text read in place, valid until the item changes; raises as Strings does.
    AnsiStringView StringView(int index) const;
    // Raises as Strings does, and as Add does.
    void SetStrings(int index, std::string_view text);

    void Clear();

private:
    friend class TListItem;
    TListSubItems() = default;

    TListItem& item() noexcept;
    const TListItem& item() const noexcept;
    [[noreturn]] static void raiseIndexError(int index);
};

// One row of a list view: its caption (column 0), its sub-items (columns 1 onward), its small
// image and the program's own data. Works without a QApplication.
//
// An item is made by its list only (TListItems::Add), in the list's row blocks, and stays where it
// is made for its whole life. It is a small fixed part followed by the room of its texts: the
// caption, then each sub-item, each text ended by a NUL byte, packed without gaps. The room is
// what its texts took when the next item was made (at least 8 bytes): every generated row fits it
// without an allocation. A text that does not fit (an edit that outgrows the room, a fourth
// sub-item, a text holding a NUL byte), and an indent other than 0, move the item's texts to the
// heap for the rest of its life; the room then holds their address.
class [[gnu::packed]] TListItem : private TListSubItems {
public:
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    TListItems* Owner() const { return m_owner; }

    // The row number: the position in a stored list, the requested row in an owner-data list.
    int Index() const { return m_index; }

    // -1 shows no image; a new item has 0, the first image of the small image list.
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int imageIndex)
    {
        if (m_imageIndex == imageIndex)
            return;
        m_imageIndex = imageIndex;
        changed();
    }

    // Read in place: valid until the item changes. Setting raises as TListSubItems::Add does.
    AnsiStringView Caption() const;
    void SetCaption(std::string_view caption);
    // The caption becomes number in decimal, written straight into the item's room.
    void SetCaptionNumber(int32_t number);

    TListSubItems* SubItems() { return this; }
    const TListSubItems* SubItems() const { return this; }

    void* Data() const { return m_data; }
    void SetData(void* data) { m_data = data; }

    int Indent() const;
    // Raises as SetCaption does.
    void SetIndent(int indent);

    class RowWriter;

private:
    friend class TListItems;
    friend class TListSubItems;
    struct MovedOut;

    // Bits of m_shape.
    static constexpr uint8_t SubItemCountBits = 0x03; // sub-items in the room, 0 to 3
    static constexpr uint8_t MovedOutBit = 0x04;      // the texts are on the heap
    static constexpr uint8_t QuietBit = 0x08;         // changes tell nobody (the owner-data item)
    // The item made last, while its row is past the count the host was told: its changes need no
    // notice, known without reading the list (see changed()). Only TListItems::m_open has it.
    static constexpr uint8_t UntoldBit = 0x10;
    static constexpr size_t InlineSubItems = 3;
    // The least room an item is left with: enough for the address of texts moved out.
    static constexpr size_t LeastRoom = 8;
    static constexpr size_t MostRoom = 255;
    static constexpr size_t LongestNumber = 11; // "-2147483648"

    TListItem(TListItems* owner, int index, size_t roomBytes) noexcept
        : m_owner(owner)
        , m_index(index)
        , m_room(static_cast<uint8_t>(roomBytes))
    {
        room()[0] = u8'\0';
    }
    // Texts moved out are freed by the list (TListItems::freeMovedOut).
    ~TListItem() = default;

    char* texts() noexcept { return reinterpret_cast<char*>(this) + sizeof(TListItem); }
    const char* texts() const noexcept { return reinterpret_cast<const char*>(this) + sizeof(TListItem); }
    // The same bytes, to write the texts of a new row with (see DecimalText.h).
    char8_t* room() noexcept { return reinterpret_cast<char8_t*>(this) + sizeof(TListItem); }
    // The eight bytes of word at to, lowest first, as char8_t stores the compiler merges into one.
    static void putWord(char8_t* to, uint64_t word) noexcept
    {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            to[i] = static_cast<char8_t>(word >> (8 * i));
    }
    bool movedOut() const noexcept { return (m_shape & MovedOutBit) != 0; }
    MovedOut* moved() const noexcept;
    size_t inlineSubItems() const noexcept { return m_shape & SubItemCountBits; }
    // The text at position 0 (caption) .. inlineSubItems() in the room.
    const char* inlineText(size_t position) const noexcept;
    // Whether size more bytes fit the room after what is in use.
    bool roomFor(size_t size) const noexcept { return size <= size_t(m_room) - m_used; }
    // Replaces the room's text at position (inlineSubItems() appends one) by text; false, with
    // nothing changed, when it does not fit.
    bool putInline(size_t position, std::string_view text) noexcept;
    // Whether prefix and any number fit the room after used bytes of it.
    static bool numberFits(size_t room, size_t used, std::string_view prefix) noexcept
    {
        return prefix.size() <= 16 && prefix.size() + LongestNumber + 1 <= room - used;
    }
    // Writes prefix, number's digits and a NUL at byte used of room, which numberFits, and
    // returns the bytes in use after them. Each call converts anew.
    static size_t putNumber(char8_t* room, size_t used, std::string_view prefix, int32_t number) noexcept;
    [[gnu::noinline, gnu::cold]] void setCaptionNumberOther(int32_t number);
    [[gnu::noinline, gnu::cold]] int addNumberedOther(std::string_view prefix, int32_t number);
    MovedOut& moveOut();

    void changed();
    [[gnu::noinline, gnu::cold]] void tellChanged();

    TListItems* m_owner;
    void* m_data = nullptr;
    int m_index;
    int m_imageIndex = 0;
    uint8_t m_room;      // bytes of room for texts after the fixed part
    uint8_t m_used = 1;  // bytes of it in use: the texts with their NULs (an empty caption: 1)
    uint8_t m_shape = UntoldBit; // SubItemCountBits, MovedOutBit, QuietBit, UntoldBit
};

static_assert(sizeof(TListItem) == 27 && alignof(TListItem) == 1);

// Puts a row into an item through its setters, called in their order and doing what they do.
// Always inline, as PutTestRow is: kept in registers, the writer costs nothing of its own. An
// item whose changes tell nobody (the item made last while its row is untold, as in every fill,
// and the owner-data item), that holds an empty caption only and has room for a row of numbered
// texts is written straight: its room is checked once, the texts go into it, and the item's counts
// and image index are stored once, when the writer goes. Any other item, and a call beyond such a
// row, has the calls passed on to the item's own setters.
class TListItem::RowWriter {
public:
    // The room of a row of numbered texts: a caption and three sub-items of up to 9 bytes before
    // their numbers, each number up to 11 bytes with its sign, each text with its NUL.
    static constexpr size_t RowRoom = (LongestNumber + 1) + 3 * (9 + LongestNumber + 1);

    [[gnu::always_inline]] explicit RowWriter(TListItem& item) noexcept
        : m_item(item)
        , m_used(item.m_used)
        , m_shape(item.m_shape)
        , m_imageIndex(item.m_imageIndex)
        , m_direct(m_used == 1 && (m_shape & ~(UntoldBit | QuietBit)) == 0 && (m_shape & (UntoldBit | QuietBit)) != 0 &&
                   item.m_room >= RowRoom)
    {
    }
    [[gnu::always_inline]] ~RowWriter()
    {
        if (m_direct)
            store();
    }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // As TListItem::SetImageIndex.
    [[gnu::always_inline]] void SetImageIndex(int imageIndex)
    {
        if (m_direct) [[likely]] {
            m_imageIndex = imageIndex;
            return;
        }
        m_item.SetImageIndex(imageIndex);
    }
    // As TListItem::SetCaptionNumber.
    [[gnu::always_inline]] void SetCaptionNumber(int32_t number)
    {
        // Without sub-items the caption is the whole of the texts.
        if (m_direct && (m_shape & SubItemCountBits) == 0) [[likely]] {
            m_used = putNumber(m_item.room(), 0, {}, number);
            m_reserved = LongestNumber + 1;
            return;
        }
        passOn();
        m_item.SetCaptionNumber(number);
    }
    // As TListSubItems::AddNumbered.
    [[gnu::always_inline]] void AddSubItemNumbered(std::string_view prefix, int32_t number)
    {
        // Within the row's room whatever the numbers before were: a test the compiler answers.
        const size_t reserved = m_reserved + prefix.size() + LongestNumber + 1;
        if (m_direct && (m_shape & SubItemCountBits) < InlineSubItems && prefix.size() <= 9 && reserved <= RowRoom) [[likely]] {
            m_used = putNumber(m_item.room(), m_used, prefix, number);
            m_reserved = reserved;
            ++m_shape;
            return;
        }
        passOn();
        m_item.SubItems()->AddNumbered(prefix, number);
    }

private:
    [[gnu::always_inline]] void store() noexcept
    {
        m_item.m_imageIndex = m_imageIndex;
        m_item.m_used = static_cast<uint8_t>(m_used);
        m_item.m_shape = m_shape;
    }
    // What was written goes to the item, and its setters do the rest.
    [[gnu::always_inline]] void passOn() noexcept
    {
        if (m_direct) {
            store();
            m_direct = false;
        }
    }

    TListItem& m_item;
    size_t m_used;
    // The most the texts written so far can take: never less than m_used.
    size_t m_reserved = 1;
    uint8_t m_shape;
    int m_imageIndex;
    bool m_direct;
};

// What a TListItems tells the list view it belongs to. The list view implements it; items that
// belong to no list view (unit tests) tell nobody.
class TListItemsHost {
public:
    // Items were deleted (Clear, and SetOwnerData also in an owner-data list), or appended rows
    // were told at once (ItemsCountPending's default).
    virtual void ItemsCountChanged(int count) = 0;
    // Rows were appended past the count the host was last told: called for the first of them,
    // not for the rest. The host takes the count from items.TakePendingCount() when it needs it, and
    // hears here again of the next row appended after that. By default it takes it at once, and
    // so hears of every appended row.
    virtual void ItemsCountPending(TListItems& items);
    // The owner-data row count was set (every time, unchanged).
    virtual void ItemsOwnerDataCountSet(int count) = 0;
    // A count hint for a stored list (SetCount): room for it, if any, is the host's to make, with
    // Reserve.
    virtual void ItemsCountHint(int count) = 0;
    // An item's caption, sub-items or image changed; only for rows of the count the host was told.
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

    int Count() const { return m_ownerData ? m_ownerDataCount : static_cast<int>(m_items.size()); }
    // Owner data: the row count, passed to the list view every time, unchanged, even when negative.
    // Stored list: only a hint of how many items are coming, passed to the host every time; the
    // host makes room through Reserve, bounded as its hints are. Without a host, Reserve at once.
    void SetCount(int count);
    // The count, which the host is told by taking it: rows appended after this are pending again
    // (see TListItemsHost::ItemsCountPending).
    int TakePendingCount() noexcept
    {
        told();
        m_countPending = false;
        m_quickAddLimit = 0;
        m_reportedCount = Count();
        return m_reportedCount;
    }

    // Appends an empty item (empty caption and sub-items, ImageIndex 0) and returns it; the list
    // owns it. Raises EInvalidOperation in an owner-data list, which stores no items, and
    // EOutOfMemory when room for more items would not fit the stored rows' memory budget
    // (StoredRowsBudget); the items made so far stay.
    TListItem* Add();
    // Deletes every item, inside its own BeginUpdate / EndUpdate. The blocks of the items and the
    // position list are kept for the next fill (StoredRowBlocks), which then writes into memory
    // already faulted in; the host is told (ItemsMemoryKept). Only the items whose texts moved to
    // the heap are visited: the rest go with their blocks.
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
    TListItem* TempItem() { return m_tempItem; }
    // The same, its Index set to row, for a request for that row. A stored item keeps its position.
    TListItem* TempItemFor(int row)
    {
        m_tempItem->m_index = row;
        return m_tempItem;
    }

    // Stored items by position, unchecked: for the list view's own hot paths.
    TListItem* At(int index) const { return m_items[static_cast<size_t>(index)]; }

    // Items whose texts moved to the heap, of those stored now.
    size_t MovedOutItems() const { return m_movedOut.size(); }

private:
    friend class TListItem;

    // Items are made in blocks of RowBlockPool: the first SmallBlocks blocks are small ones, the
    // rest large ones, so a fill of a million rows takes about 25 blocks and a list of ten rows
    // 32 KiB.
    static constexpr size_t SmallBlocks = 8;
    // A new item goes into the last block while this much is left of it: its fixed part and room
    // for the longest generated row's texts, "2147483647" and its three sub-items, with their NULs.
    static constexpr size_t RoomForGeneratedRow = 72;
    static constexpr size_t ItemStartBytes = sizeof(TListItem) + RoomForGeneratedRow;
    struct Block {
        void* memory;
        size_t bytes;
    };
    enum class BlockMemory { Keep, Free };

    TListItem* makeItem();
    [[gnu::noinline]] void addBlock(); // makeItem's when the last block has too little left
    // Add's rare paths: the refusals, more room in the position list, the first row of a burst.
    [[gnu::noinline]] TListItem* addOther();
    [[noreturn, gnu::noinline, gnu::cold]] void raiseAddRefused() const;
    [[gnu::noinline]] void growPositions();
    [[gnu::noinline]] void countPending();
    void updateQuickAddLimit() noexcept;
    // The item made last no longer knows its row untold (TListItem::UntoldBit): the count was told,
    // or its row moved.
    void told() noexcept
    {
        if (m_open)
            m_open->m_shape = static_cast<uint8_t>(m_open->m_shape & ~TListItem::UntoldBit);
    }
    void destroyItems(BlockMemory memory) noexcept;
    static void freeMovedOut(TListItem* item) noexcept;
    [[noreturn]] static void raiseIndexError(int index);

    TListItemsHost* m_host;
    bool m_ownerData = false;
    // Rows were appended past m_reportedCount and the host was told so.
    bool m_countPending = false;
    // Add takes its quick path while the list holds fewer items than this: a stored list, with
    // room in the position list, whose host was told of the burst; 0 sends the next Add the rare
    // way. Kept by updateQuickAddLimit wherever one of those changes.
    size_t m_quickAddLimit = 0;
    int m_ownerDataCount = 0;
    int m_updateCount = 0;
    int m_reportedCount = 0; // the count the host was last told
    GrowingArray<TListItem*> m_items; // by position; they live in m_blocks
    std::vector<Block> m_blocks;
    // The last item made, whose room reaches to the end of its block until the next one is made;
    // without one (a new block), where the next one goes.
    TListItem* m_open = nullptr;
    char* m_next = nullptr;
    char* m_blockEnd = nullptr;
    std::vector<TListItem*> m_movedOut; // stored items whose texts are on the heap
    alignas(8) unsigned char m_tempRoom[sizeof(TListItem) + TListItem::MostRoom];
    TListItem* m_tempItem;
};

inline TListItem* TListItems::makeItem()
{
    // The item made last keeps the room its texts took; the new one may take the rest of the block.
    // Read once into locals: each field stored and read back would wait for its own store.
    TListItem* const open = m_open;
    char* at = m_next;
    if (open) {
        const uint8_t used = open->m_used;
        const uint8_t room = used > TListItem::LeastRoom ? used : static_cast<uint8_t>(TListItem::LeastRoom);
        open->m_room = room;
        open->m_shape = static_cast<uint8_t>(open->m_shape & ~TListItem::UntoldBit);
        at = open->texts() + room;
    }
    char* blockEnd = m_blockEnd;
    if (static_cast<size_t>(blockEnd - at) < ItemStartBytes) [[unlikely]] {
        addBlock();
        at = m_next;
        blockEnd = m_blockEnd;
    }
    const size_t room = std::min<size_t>(static_cast<size_t>(blockEnd - at) - sizeof(TListItem), TListItem::MostRoom);
    TListItem* const made = new (at) TListItem(this, static_cast<int>(m_items.size()), room);
    m_open = made;
    return made;
}

inline TListItem* TListItems::Add()
{
    // One test on the path every row takes. The refusals, the growth of the position list and the
    // first row of a burst all take the rare path, a call of its own: this one then keeps no stack
    // of its own, and a hardened build puts no stack guard on it.
    if (m_items.size() >= m_quickAddLimit) [[unlikely]]
        return addOther();
    TListItem* added = makeItem();
    m_items.push_back(added);
    return added;
}

inline void TListItem::changed()
{
    // Rows the host was not told of yet need no notice: it learns of them, in view or not, with
    // the count. A fill writes the item made last, which knows so by itself: its test reads no
    // field of the list. The temporary owner-data item is filled while its row is painted;
    // telling the list view would ask for that paint again.
    if (m_shape & (UntoldBit | QuietBit))
        return;
    if (m_index < m_owner->m_reportedCount && m_owner->m_host)
        tellChanged();
}

inline TListItem& TListSubItems::item() noexcept
{
    return static_cast<TListItem&>(*this);
}

inline const TListItem& TListSubItems::item() const noexcept
{
    return static_cast<const TListItem&>(*this);
}

// Every generated row's path: inline, with the digits written once where they stay.

inline size_t TListItem::putNumber(char8_t* room, size_t used, std::string_view prefix, int32_t number) noexcept
{
    // Written as char8_t (see DecimalText.h): the item's fields stay in registers meanwhile.
    char8_t* const at = room + used;
    // The prefix in two words that may overlap, when it has 8 to 16 bytes (a test row's has 9).
    if (prefix.size() >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, prefix.data(), 8);
        std::memcpy(&tail, prefix.data() + prefix.size() - 8, 8);
        putWord(at, head);
        putWord(at + prefix.size() - 8, tail);
    } else {
        for (size_t i = 0; i < prefix.size(); ++i)
            at[i] = static_cast<char8_t>(prefix[i]);
    }
    // Each call converts: the compiler may not fold the conversions of one number into one.
    asm volatile("" : "+r"(number));
    char8_t* const end = WriteInt(at + prefix.size(), number);
    *end = u8'\0';
    return static_cast<size_t>(end + 1 - room);
}

// The fields are read first, before any test, and the new ones stored at the end: then the
// compiler carries them in registers from one text of a row to the next instead of storing and
// reading them back, which would make each text wait on the store of the one before.

inline void TListItem::SetCaptionNumber(int32_t number)
{
    const size_t used = m_used, room = m_room, shape = m_shape;
    // An item with a caption only, as every new one: the caption is the whole of the texts.
    if (used == 1 && (shape & (SubItemCountBits | MovedOutBit)) == 0 && numberFits(room, 0, {})) [[likely]] {
        m_used = static_cast<uint8_t>(putNumber(this->room(), 0, {}, number));
        changed();
        return;
    }
    setCaptionNumberOther(number);
}

inline int TListSubItems::AddNumbered(std::string_view prefix, int32_t number)
{
    TListItem& it = item();
    const size_t used = it.m_used, room = it.m_room, shape = it.m_shape;
    const size_t count = shape & TListItem::SubItemCountBits;
    // Texts not moved out and fewer than three sub-items in the room, in one test: MovedOutBit lies
    // above the count's bits.
    static_assert(TListItem::MovedOutBit > TListItem::SubItemCountBits);
    if ((shape & (TListItem::SubItemCountBits | TListItem::MovedOutBit)) < TListItem::InlineSubItems &&
        TListItem::numberFits(room, used, prefix)) [[likely]] {
        it.m_used = static_cast<uint8_t>(TListItem::putNumber(it.room(), used, prefix, number));
        it.m_shape = static_cast<uint8_t>(shape + 1);
        it.changed();
        return static_cast<int>(count);
    }
    return it.addNumberedOther(prefix, number);
}
