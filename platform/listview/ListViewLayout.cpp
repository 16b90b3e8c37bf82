#include "ListViewLayout.h"

#include <algorithm>

void ListViewGeometry::setColumnWidths(const std::vector<int>& widthsPx)
{
    columnEdgesPx.assign(1, 0);
    columnEdgesPx.reserve(widthsPx.size() + 1);
    for (int widthPx : widthsPx)
        columnEdgesPx.push_back(columnEdgesPx.back() + widthPx);
}

std::pair<int, int> ListViewLayout::rowsFromTop(qint64 rows) const
{
    const int count = m_geometry.itemCount;
    const int top = std::min(topRow(), count);
    return {top, static_cast<int>(std::clamp<qint64>(qint64(top) + rows, top, count))};
}

int ListViewLayout::firstToShow(qint64 index, int first, int whole, int maxFirst)
{
    qint64 newFirst = first;
    if (index < first)
        newFirst = index;
    else if (index - first >= whole)
        newFirst = index - whole + 1;
    return static_cast<int>(std::clamp<qint64>(newFirst, 0, maxFirst));
}

int ListViewLayout::pageTarget(int current, bool up) const
{
    const int count = m_geometry.itemCount;
    if (count <= 0)
        return -1;
    auto [first, end] = wholeRows();
    const int last = std::max(first, end - 1);
    // One page is the distance between the first and the last whole row, so the row at one edge
    // of the view ends at the other.
    const qint64 page = std::max(1, last - first);
    qint64 target;
    if (up)
        target = (current > first && current <= last) ? first : current - page;
    else
        target = (current >= first && current < last) ? last : current + page;
    return static_cast<int>(std::clamp<qint64>(target, 0, count - 1));
}
