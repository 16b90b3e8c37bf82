#include "StringList.h"

#include "Exception.h"

int TStringList::Add(AnsiString text)
{
    // Lists start small and mostly stay so: grow by four first, as a sub-item list of a row
    // holds a handful of texts, then geometrically.
    if (m_strings.capacity() == 0)
        m_strings.reserve(4);
    m_strings.push_back(std::move(text));
    return Count() - 1;
}

const AnsiString& TStringList::Strings(int index) const
{
    if (index < 0 || index >= Count())
        raiseIndexError(index);
    return m_strings[static_cast<size_t>(index)];
}

void TStringList::SetStrings(int index, AnsiString text)
{
    if (index < 0 || index >= Count())
        raiseIndexError(index);
    m_strings[static_cast<size_t>(index)] = std::move(text);
}

void TStringList::raiseIndexError(int index)
{
    throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}
