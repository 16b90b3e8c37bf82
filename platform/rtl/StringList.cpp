#include "StringList.h"

#include "Exception.h"

int TStringList::Add(AnsiString text)
{
    if (m_count < InlineCapacity)
        m_inline[static_cast<size_t>(m_count)] = std::move(text);
    else
        m_overflow.push_back(std::move(text));
    return m_count++;
}

const AnsiString& TStringList::Strings(int index) const
{
    if (index < 0 || index >= Count())
        raiseIndexError(index);
    return at(*this, index);
}

void TStringList::SetStrings(int index, AnsiString text)
{
    if (index < 0 || index >= Count())
        raiseIndexError(index);
    at(*this, index) = std::move(text);
}

void TStringList::Clear()
{
    for (int i = 0; i < m_count && i < InlineCapacity; ++i)
        m_inline[static_cast<size_t>(i)].clear();
    m_overflow.clear();
    m_count = 0;
}

void TStringList::raiseIndexError(int index)
{
    throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}
