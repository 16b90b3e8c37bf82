#include "StringList.h"

#include "Exception.h"

int TStringList::Add(std::string_view text) { return Add(text, {}); }

int TStringList::addBeyondInline(std::string_view head, std::string_view tail)
{
    if (!m_overflow)
        m_overflow = std::make_unique<std::vector<CompactString>>();
    m_overflow->emplace_back(head, tail);
    return m_count++;
}

AnsiStringView TStringList::StringView(int index) const
{
    if (index < 0 || index >= Count())
        raiseIndexError(index);
    return at(*this, index).ref();
}

void TStringList::SetStrings(int index, std::string_view text)
{
    if (index < 0 || index >= Count())
        raiseIndexError(index);
    at(*this, index).assign(text);
}

void TStringList::Clear()
{
    for (int i = 0; i < m_count && i < InlineCapacity; ++i)
        m_inline[static_cast<size_t>(i)].clear();
    if (m_overflow)
        m_overflow->clear();
    m_count = 0;
}

void TStringList::raiseIndexError(int index)
{
    throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}
