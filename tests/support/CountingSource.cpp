#include "CountingSource.h"

void CountingSource::row(int index, ListViewRow& out)
{
    requests.push_back(index);
    out.texts.append(caption(index));
    for (int column = 1; column < columns; ++column)
        out.texts.append(QStringLiteral("Sub%1_%2").arg(column).arg(index));
    out.imageIndex = imageIndex;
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

void CountingSource::clear()
{
    requests.clear();
    edits.clear();
    searches.clear();
    reserved.clear();
}
