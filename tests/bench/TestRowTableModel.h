#pragma once

#include "TestRow.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <memory>

// The virtual list a Qt developer writes: a table model that stores only a count and builds each
// cell's text when a view asks for it. The last row built is kept, so a view asking for the four
// cells of a row builds it once, as our owner-data list does.
class TestRowTableModel : public QAbstractTableModel {
public:
    explicit TestRowTableModel(int rows = 0) : m_rows(rows) {}

    void setRowCount(int rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // How many rows were built since the last reset; a view that asks for hidden rows shows here.
    mutable int64_t rowsBuilt = 0;

private:
    int m_rows;
    mutable int m_cachedRow = -1;
    mutable TestRow m_cached{};
};

// A QTableView over the model, set up as a list in report style: the form's 241 x 273 geometry,
// four 50 px columns with the list's captions, no row header, no grid, one line of elided text a
// cell, whole rows selected, rows as high as our list's. Shown and painted once.
std::unique_ptr<QTableView> MakeShownTableView(QAbstractItemModel* model, int rowHeightPx);
