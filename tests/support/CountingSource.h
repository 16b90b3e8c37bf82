#pragma once

// A fake source for the list-view control that answers every row itself and records every call:
// the rows the control asked for while painting are the rows it painted.

#include "ListViewSource.h"

#include <QString>

#include <utility>
#include <vector>

// Records every call; captions are "Row <n>" unless the test gives a list of them, the other
// columns "Sub<column>_<row>", for `columns` columns.
class CountingSource : public ListViewSource {
public:
    void row(int index, ListViewRow& out) override;
    void captionEdited(int row, const QString& text) override;
    int findCaption(int from, const QString& prefix) override;
    void reserveRows(int count) override;

    QString caption(int row) const;

    void clear();

    std::vector<int> requests; // the rows asked for, in order
    std::vector<std::pair<int, QString>> edits;
    std::vector<std::pair<int, QString>> searches;
    std::vector<int> reserved;
    std::vector<QString> captions;
    bool searchable = false;
    int imageIndex = -1;
    int columns = 4;
};
