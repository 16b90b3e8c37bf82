#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Faults a growing room's new pages in before its array reaches them, elsewhere than on the thread
// that fills it. Whoever owns the array chooses one, or none: the pages are then faulted in as
// they are written.
class PageFaulter {
public:
    // Faults the pages of [at, at + bytes) in, keeping what they hold; the pages asked for before
    // are finished first.
    virtual void FaultInAhead(void* at, size_t bytes) noexcept = 0;
    // Once this returns, the pages asked for are no longer touched: they may be unmapped or moved.
    virtual void FinishFaultIn() noexcept = 0;

protected:
    ~PageFaulter() = default;
};

// The room of a GrowingArray: operator new while small, mapped memory from 256 KiB on, which grows in
// place or is moved by the kernel (mremap) instead of copied, and is advised for transparent huge
// pages. Raise std::bad_alloc when there is no room; data is kept then. A faulter, if given, faults
// a grown room's new pages in ahead.
namespace growing_room {
void* allocate(size_t bytes);
void* grow(void* data, size_t usedBytes, size_t oldBytes, size_t newBytes, PageFaulter* faulter);
void release(void* data, size_t bytes, PageFaulter* faulter) noexcept;
// The rooms mapped now, across the process: memory that malloc's own figures do not show.
size_t mappedBytes() noexcept;
} // namespace growing_room

// An array of trivially copyable values that grows at its end, as a stored list's position list:
// growing to ten million entries neither copies them nor faults their pages in twice, as a vector's
// growth would.
template <class T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit GrowingArray(PageFaulter* faulter = nullptr) noexcept : m_faulter(faulter) {}
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;
    ~GrowingArray() { growing_room::release(m_data, m_capacity * sizeof(T), m_faulter); }

    size_t size() const noexcept { return m_size; }
    size_t capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_size == 0; }
    T* begin() noexcept { return m_data; }
    T* end() noexcept { return m_data + m_size; }
    const T* begin() const noexcept { return m_data; }
    const T* end() const noexcept { return m_data + m_size; }
    T& operator[](size_t index) noexcept { return m_data[index]; }
    const T& operator[](size_t index) const noexcept { return m_data[index]; }

    // Room for capacity values; raises std::bad_alloc (and keeps what it holds) when there is none.
    void reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        if (capacity > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        m_data = static_cast<T*>(
            growing_room::grow(m_data, m_size * sizeof(T), m_capacity * sizeof(T), capacity * sizeof(T), m_faulter));
        m_capacity = capacity;
    }
    // Within the room reserved.
    void push_back(T value) noexcept { m_data[m_size++] = value; }
    // Keeps the room.
    void clear() noexcept { m_size = 0; }
    // Room for what it holds only; on no room, the room stays.
    void shrink_to_fit() noexcept
    {
        if (m_capacity == m_size)
            return;
        T* data = nullptr;
        if (m_size > 0) {
            try {
                data = static_cast<T*>(growing_room::allocate(m_size * sizeof(T)));
            } catch (const std::bad_alloc&) {
                return;
            }
            std::memcpy(data, m_data, m_size * sizeof(T));
        }
        growing_room::release(m_data, m_capacity * sizeof(T), m_faulter);
        m_data = data;
        m_capacity = m_size;
    }

private:
    PageFaulter* m_faulter;
    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
