#pragma once

#include "AnsiString.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// A text in 20 bytes, as a stored list row keeps its sub-items: up to 19 bytes inside the object
// itself, a longer text on the heap. 19 bytes hold every generated row's sub-item text, up to
// "SubItem2_2147483647", so a fill allocates nothing per text at any count; a row costs 12 bytes
// more than with 16-byte texts, against 17 or more for each of three texts kept elsewhere. The
// object has no alignment of its own (words are read and written through memcpy), so three of them
// take 60 bytes. A NUL byte always follows the text, so it reads in place as an AnsiStringView.
class CompactString {
public:
    CompactString() noexcept { setInlineSize(0); }
    explicit CompactString(std::string_view text);
    CompactString(std::string_view head, std::string_view tail); // head followed by tail
    CompactString(const CompactString& other) : CompactString(other.view()) {}
    CompactString(CompactString&& other) noexcept; // leaves other empty
    CompactString& operator=(const CompactString& other);
    CompactString& operator=(CompactString&& other) noexcept;
    ~CompactString() { release(); }

    // Raises std::bad_alloc (the text is then as it was) when a long text finds no room.
    void assign(std::string_view text)
    {
        // A short text over a short one, the case of every fill, without a call.
        if (text.size() <= InlineCapacity && isInline()) {
            copyInline(0, text.data(), text.size());
            setInlineSize(text.size());
            return;
        }
        assignOther(text);
    }
    // head followed by tail, written in place without the joined text made first; either may lie in
    // this text. Raises as assign does.
    void assign(std::string_view head, std::string_view tail)
    {
        if (head.size() + tail.size() <= InlineCapacity && isInline() && !within(head) && !within(tail)) {
            copyInline(0, head.data(), head.size());
            copyInline(head.size(), tail.data(), tail.size());
            setInlineSize(head.size() + tail.size());
            return;
        }
        assignJoined(head, tail);
    }
    void clear() noexcept;

    size_t size() const noexcept { return isInline() ? InlineCapacity - tag() : heapSize(); }
    bool empty() const noexcept { return size() == 0; }
    const char* data() const noexcept { return isInline() ? m_bytes : heapData(); }
    std::string_view view() const noexcept { return {data(), size()}; }
    AnsiStringView ref() const noexcept { return AnsiStringView(data(), size()); }
    AnsiString str() const { return AnsiString(data(), size()); }

private:
    // Inline: the text, its NUL, and in the last byte 19 minus its length, so a text of 19 bytes
    // ends in the NUL that last byte then is. Heap: the buffer's address in bytes 0-7, the length
    // in bytes 8-15 and HeapTag in the last byte.
    static constexpr size_t InlineCapacity = 19;
    static constexpr unsigned char HeapTag = 0x80;
    static_assert(sizeof(void*) == 8);

    unsigned char tag() const noexcept { return static_cast<unsigned char>(m_bytes[InlineCapacity]); }
    bool isInline() const noexcept { return tag() != HeapTag; }
    void setInlineSize(size_t size) noexcept
    {
        m_bytes[size] = '\0';
        m_bytes[InlineCapacity] = static_cast<char>(InlineCapacity - size);
    }
    uint64_t word(size_t offset) const noexcept
    {
        uint64_t value;
        std::memcpy(&value, m_bytes + offset, sizeof value);
        return value;
    }
    const char* heapData() const noexcept { return reinterpret_cast<const char*>(static_cast<uintptr_t>(word(0))); }
    size_t heapSize() const noexcept { return static_cast<size_t>(word(8)); }
    // Whether text's bytes lie in this object.
    bool within(std::string_view text) const noexcept
    {
        const auto begin = reinterpret_cast<uintptr_t>(m_bytes);
        const auto at = reinterpret_cast<uintptr_t>(text.data());
        return at < begin + sizeof m_bytes && at + text.size() > begin;
    }
    // Copies size <= InlineCapacity - at bytes to offset at, in pieces of 16, 8, 4 or 1 bytes that
    // may overlap; everything is read before anything is written, so from may lie inside this text.
    void copyInline(size_t at, const char* from, size_t size) noexcept
    {
        char* to = m_bytes + at;
        if (size >= 16) {
            uint64_t head0, head1, tail;
            std::memcpy(&head0, from, 8);
            std::memcpy(&head1, from + 8, 8);
            std::memcpy(&tail, from + size - 8, 8);
            std::memcpy(to, &head0, 8);
            std::memcpy(to + 8, &head1, 8);
            std::memcpy(to + size - 8, &tail, 8);
        } else if (size >= 8) {
            uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + size - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + size - 8, &tail, 8);
        } else if (size >= 4) {
            uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + size - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + size - 4, &tail, 4);
        } else if (size > 0) {
            const char first = from[0], middle = from[size / 2], last = from[size - 1];
            to[0] = first;
            to[size / 2] = middle;
            to[size - 1] = last;
        }
    }
    void assignOther(std::string_view text);
    void assignJoined(std::string_view head, std::string_view tail);
    void setHeap(char* buffer, size_t size) noexcept;
    void release() noexcept;

    char m_bytes[InlineCapacity + 1];
};

static_assert(sizeof(CompactString) == 20 && alignof(CompactString) == 1);
