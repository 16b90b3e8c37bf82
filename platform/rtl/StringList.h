#pragma once

#include "AnsiString.h"
#include "CompactString.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

// An ordered list of texts that grows at its end and is read by position. The first few texts live
// inside the list itself, each in 20 bytes while it is short: a list view row's sub-items then
// cost no allocation of their own.
class TStringList {
public:
    // A report row shows three sub-items; any further ones go to a vector of their own.
    static constexpr int InlineCapacity = 3;

    int Count() const { return m_count; }

    // Appends text and returns its position.
    int Add(std::string_view text);
    // Appends head followed by tail, as Add of the joined text would, without making it first.
    // Inline, as a fill adds each row's sub-items: only texts beyond the inline ones make a call.
    int Add(std::string_view head, std::string_view tail)
    {
        if (m_count >= InlineCapacity) [[unlikely]]
            return addBeyondInline(head, tail);
        m_inline[static_cast<size_t>(m_count)].assign(head, tail);
        return m_count++;
    }

    // The text at a position, as a copy; raises EStringListError outside 0 .. Count() - 1.
    AnsiString Strings(int index) const { return StringView(index).str(); }
    AnsiString operator[](int index) const { return Strings(index); }
    // The same text read in place, valid until the list changes; raises as Strings does.
    AnsiStringView StringView(int index) const;
    void SetStrings(int index, std::string_view text);

    void Clear();

private:
    [[noreturn]] static void raiseIndexError(int index);
    [[gnu::noinline]] int addBeyondInline(std::string_view head, std::string_view tail);

    template <class Self>
    static auto& at(Self& self, int index)
    {
        return index < InlineCapacity ? self.m_inline[static_cast<size_t>(index)]
                                      : (*self.m_overflow)[static_cast<size_t>(index - InlineCapacity)];
    }

    int m_count = 0;
    std::array<CompactString, InlineCapacity> m_inline;
    std::unique_ptr<std::vector<CompactString>> m_overflow; // made for the first text beyond m_inline
};
