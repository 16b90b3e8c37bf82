#include "CountingSource.h"

void PrintTo(const CellRequest& r, std::ostream* os)
{
    *os << "(" << r.row << ", " << r.column << ")";
}

ListViewCell CountingSource::cell(int row, int column)
{
    requests.push_back({row, column});
    if (column > 0)
        return {QStringLiteral("Sub%1_%2").arg(column).arg(row), -1};
    return {caption(row), imageIndex};
}

void CountingSource::captionEdited(int row, const QString& text)
{
    edits.emplace_back(row, text);
}

int CountingSource::findCaption(int from, const QString& prefix)
{
    searches.emplace_back(from, prefix);
    if (!searchable)
        return -1; // as an owner-data source answers
    const int count = static_cast<int>(captions.size());
    for (int i = 0; i < count; ++i) {
        const int row = (from + i) % count;
        if (captions[static_cast<size_t>(row)].startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

void CountingSource::reserveRows(int count)
{
    reserved.push_back(count);
}

QString CountingSource::caption(int row) const
{
    if (row >= 0 && row < static_cast<int>(captions.size()))
        return captions[static_cast<size_t>(row)];
    return QStringLiteral("Row %1").arg(row);
}

std::vector<int> CountingSource::captionRows() const
{
    std::vector<int> rows;
    for (const CellRequest& r : requests) {
        if (r.column == 0)
            rows.push_back(r.row);
    }
    return rows;
}

std::vector<CellRequest> CountingSource::rowsInOrder(int first, int end, int columns)
{
    std::vector<CellRequest> expected;
    for (int row = first; row < end; ++row) {
        for (int column = 0; column < columns; ++column)
            expected.push_back({row, column});
    }
    return expected;
}

void CountingSource::clear()
{
    requests.clear();
    edits.clear();
    searches.clear();
    reserved.clear();
}
