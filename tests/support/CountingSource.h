#pragma once

// A fake source for the list-view control that answers every cell itself and records every call:
// what the control asked for while painting is what it painted.

#include "ListViewSource.h"

#include <QString>

#include <ostream>
#include <utility>
#include <vector>

struct CellRequest {
    int row;
    int column;
    bool operator==(const CellRequest&) const = default;
};

// How GoogleTest prints a request.
void PrintTo(const CellRequest& r, std::ostream* os);

// Records every call; captions are "Row <n>" unless the test gives a list of them, the other
// columns "Sub<column>_<row>".
class CountingSource : public ListViewSource {
public:
    ListViewCell cell(int row, int column) override;
    void captionEdited(int row, const QString& text) override;
    int findCaption(int from, const QString& prefix) override;
    void reserveRows(int count) override;

    QString caption(int row) const;

    // The rows asked for column 0, in order.
    std::vector<int> captionRows() const;

    // The requests a full paint of rows first .. end - 1 over `columns` columns makes: each row
    // column 0 first, then the others in order.
    static std::vector<CellRequest> rowsInOrder(int first, int end, int columns);

    void clear();

    std::vector<CellRequest> requests;
    std::vector<std::pair<int, QString>> edits;
    std::vector<std::pair<int, QString>> searches;
    std::vector<int> reserved;
    std::vector<QString> captions;
    bool searchable = false;
    int imageIndex = -1;
};
