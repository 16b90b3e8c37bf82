#pragma once

#include "AnsiString.h"

#include <vector>

// An ordered list of texts that grows at its end and is read by position.
class TStringList {
public:
    int Count() const { return static_cast<int>(m_strings.size()); }

    // Appends text and returns its position.
    int Add(AnsiString text);

    // Raises EStringListError for a position outside 0 .. Count() - 1.
    const AnsiString& Strings(int index) const;
    const AnsiString& operator[](int index) const { return Strings(index); }
    void SetStrings(int index, AnsiString text);

    void Clear() { m_strings.clear(); }

private:
    [[noreturn]] static void raiseIndexError(int index);

    std::vector<AnsiString> m_strings;
};
