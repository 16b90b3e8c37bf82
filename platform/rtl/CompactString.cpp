#include "CompactString.h"

#include <new>

namespace {

// A heap text's own copy, NUL-terminated.
char* copyToHeap(std::string_view text)
{
    char* buffer = new char[text.size() + 1];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return buffer;
}

} // namespace

CompactString::CompactString(std::string_view text)
{
    setInlineSize(0);
    assign(text);
}

CompactString::CompactString(std::string_view head, std::string_view tail)
{
    setInlineSize(0);
    assign(head, tail);
}

CompactString::CompactString(CompactString&& other) noexcept
{
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    other.setInlineSize(0);
}

CompactString& CompactString::operator=(const CompactString& other)
{
    assign(other.view());
    return *this;
}

CompactString& CompactString::operator=(CompactString&& other) noexcept
{
    if (this != &other) {
        release();
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.setInlineSize(0);
    }
    return *this;
}

void CompactString::assignOther(std::string_view text)
{
    if (text.size() <= InlineCapacity) {
        // A short text over a long one, which text may lie in: copied out before the buffer goes.
        char copy[InlineCapacity];
        if (!text.empty())
            std::memcpy(copy, text.data(), text.size());
        release();
        std::memcpy(m_bytes, copy, text.size());
        setInlineSize(text.size());
        return;
    }
    char* buffer = copyToHeap(text); // before the old text goes, which text may be
    release();
    setHeap(buffer, text.size());
}

void CompactString::assignJoined(std::string_view head, std::string_view tail)
{
    // Joined first: either piece may lie in this text, or be the heap text it replaces.
    AnsiString joined;
    joined.reserve(head.size() + tail.size());
    joined.append(head).append(tail);
    assign(joined);
}

void CompactString::clear() noexcept
{
    release();
    setInlineSize(0);
}

void CompactString::setHeap(char* buffer, size_t size) noexcept
{
    const uint64_t address = reinterpret_cast<uintptr_t>(buffer);
    const uint64_t length = size;
    std::memcpy(m_bytes, &address, sizeof address);
    std::memcpy(m_bytes + 8, &length, sizeof length);
    m_bytes[InlineCapacity] = static_cast<char>(HeapTag);
}

void CompactString::release() noexcept
{
    if (!isInline())
        delete[] heapData();
}
