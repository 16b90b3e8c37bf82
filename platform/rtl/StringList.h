#pragma once

#include "AnsiString.h"

#include <array>
#include <vector>

// An ordered list of texts that grows at its end and is read by position. The first few texts live
// inside the list itself: a list view row's sub-items then cost no allocation of their own.
class TStringList {
public:
    static constexpr int InlineCapacity = 4;

    int Count() const { return m_count; }

    // Appends text and returns its position.
    int Add(AnsiString text);

    // Raises EStringListError for a position outside 0 .. Count() - 1.
    const AnsiString& Strings(int index) const;
    const AnsiString& operator[](int index) const { return Strings(index); }
    void SetStrings(int index, AnsiString text);

    void Clear();

private:
    [[noreturn]] static void raiseIndexError(int index);

    template <class Self>
    static auto& at(Self& self, int index)
    {
        return index < InlineCapacity ? self.m_inline[static_cast<size_t>(index)]
                                      : self.m_overflow[static_cast<size_t>(index - InlineCapacity)];
    }

    int m_count = 0;
    std::array<AnsiString, InlineCapacity> m_inline;
    std::vector<AnsiString> m_overflow;
};
