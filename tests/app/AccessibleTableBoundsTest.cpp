// The table and cell interfaces of both lists as Qt 6.4's AT-SPI bridge uses them: the bridge takes
// a client's row, column or index as they come, dereferences what cellAt() returns without a test,
// and maps an index to a cell two ways (child(index), and cellAt(index / columns, index % columns)).
#include "AccessibilityFixture.h"

#include <optional>

namespace {

// What the bridge replies to the calls that name a cell, computed as the bridge computes it. Where
// the bridge would dereference nullptr, the test fails instead and the reply is an error.
class Bridge {
public:
    explicit Bridge(QAccessibleInterface* table) : m_iface(table), m_table(table->tableInterface()) {}

    // GetAccessibleAt: checks its arguments first.
    QAccessibleInterface* accessibleAt(int row, int column) const
    {
        if (row < 0 || column < 0 || row >= m_table->rowCount() || column >= m_table->columnCount())
            return nullptr;
        return m_table->cellAt(row, column);
    }

    // GetIndexAt; nullopt for an error reply.
    std::optional<int> indexAt(int row, int column) const
    {
        QAccessibleInterface* cell = m_table->cellAt(row, column);
        if (!cell)
            return std::nullopt;
        return m_iface->indexOfChild(cell);
    }

    // GetRowAtIndex and GetColumnAtIndex; nullopt for an error reply.
    std::optional<int> rowAtIndex(int index) const { return atIndex(index, true); }
    std::optional<int> columnAtIndex(int index) const { return atIndex(index, false); }

    struct Extents {
        bool success = false;
        int row = -1;
        int column = -1;
        int rowExtent = -1;
        int columnExtent = -1;
        bool selected = false;
    };
    // GetRowColumnExtentsAtIndex.
    Extents extentsAtIndex(int index) const
    {
        Extents extents;
        const int columns = m_table->columnCount();
        if (columns <= 0)
            return extents;
        QAccessibleTableCellInterface* cell = cellInterface(index / columns, index % columns);
        if (!cell)
            return extents;
        return {true, cell->rowIndex(), cell->columnIndex(), cell->rowExtent(), cell->columnExtent(), cell->isSelected()};
    }

    // GetRowExtentAt, GetColumnExtentAt, IsSelected, GetRowHeader: cellAt() dereferenced at once.
    int rowExtentAt(int row, int column) const { return deref(row, column, &QAccessibleTableCellInterface::rowExtent); }
    int columnExtentAt(int row, int column) const
    {
        return deref(row, column, &QAccessibleTableCellInterface::columnExtent);
    }
    bool isSelected(int row, int column) const { return deref(row, column, &QAccessibleTableCellInterface::isSelected); }
    QAccessibleInterface* rowHeader(int row) const
    {
        QAccessibleTableCellInterface* cell = cellInterface(row, 0);
        return cell && !cell->rowHeaderCells().isEmpty() ? cell->rowHeaderCells().front() : nullptr;
    }
    // GetColumnHeader: through the cell at row 0, tested.
    QAccessibleInterface* columnHeader(int column) const
    {
        QAccessibleInterface* cell = m_table->cellAt(0, column);
        if (!cell || !cell->tableCellInterface())
            return nullptr;
        const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->columnHeaderCells();
        return headers.isEmpty() ? nullptr : headers.front();
    }

private:
    std::optional<int> atIndex(int index, bool row) const
    {
        if (index < 0)
            return -1;
        QAccessibleInterface* cell = m_iface->child(index);
        if (!cell)
            return std::nullopt;
        if (cell->role() == QAccessible::ColumnHeader)
            return row ? -1 : index;
        if (!cell->tableCellInterface())
            return std::nullopt;
        return row ? cell->tableCellInterface()->rowIndex() : cell->tableCellInterface()->columnIndex();
    }

    QAccessibleTableCellInterface* cellInterface(int row, int column) const
    {
        QAccessibleInterface* cell = m_table->cellAt(row, column);
        EXPECT_NE(cell, nullptr) << "the bridge would dereference nullptr at cellAt(" << row << ", " << column << ")";
        if (!cell)
            return nullptr;
        QAccessibleTableCellInterface* tableCell = cell->tableCellInterface();
        EXPECT_NE(tableCell, nullptr) << "cellAt(" << row << ", " << column << ") has no table cell interface";
        return tableCell;
    }

    template <class Result>
    Result deref(int row, int column, Result (QAccessibleTableCellInterface::*read)() const) const
    {
        QAccessibleTableCellInterface* cell = cellInterface(row, column);
        return cell ? (cell->*read)() : Result{};
    }

    QAccessibleInterface* m_iface;
    QAccessibleTableInterface* m_table;
};

int clampToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// The arguments worth trying around a count of rows (or of cells).
std::vector<int> around(qint64 count)
{
    return {-1, 0, 1, clampToInt(count - 1), clampToInt(count), clampToInt(count + 1), INT_MAX, INT_MIN};
}

} // namespace

class AccessibleTableBounds : public Accessibility {
protected:
    // Every call the bridge makes, with the arguments around rows and columns and the indexes
    // around their product; each index that names a cell names the same one through every call.
    void checkEveryCall(ListViewControl* control, qint64 rows, int columns)
    {
        QAccessibleInterface* iface = of(control);
        QAccessibleTableInterface* table = iface->tableInterface();
        const Bridge bridge(iface);
        const int liveRows = table->rowCount();
        const int liveColumns = table->columnCount();
        std::vector<int> columnArgs = around(columns);
        columnArgs.push_back(columns + 1);

        for (int row : around(rows)) {
            for (int column : columnArgs) {
                SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
                const bool validColumn = column >= 0 && column < liveColumns;
                const bool live = row >= 0 && row < liveRows && validColumn;
                // An empty list answers row 0 with the header, for GetColumnHeader.
                const bool header = liveRows == 0 && row == 0 && validColumn &&
                                    control->viewStyle() == ListViewControl::ViewStyle::Report;
                QAccessibleInterface* cell = bridge.accessibleAt(row, column);
                EXPECT_EQ(cell != nullptr, live);
                if (cell) {
                    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
                    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), column);
                    EXPECT_EQ(cell->parent(), iface);
                }
                EXPECT_EQ(bridge.rowExtentAt(row, column), live || header ? 1 : 0);
                EXPECT_EQ(bridge.columnExtentAt(row, column), live || header ? 1 : 0);
                EXPECT_EQ(bridge.isSelected(row, column), live && row == control->selectedRow());
                const std::optional<int> index = bridge.indexAt(row, column);
                ASSERT_TRUE(index.has_value());
                if (header) {
                    EXPECT_EQ(*index, column);
                } else if (*index >= 0) {
                    EXPECT_TRUE(live);
                    EXPECT_EQ(*index % liveColumns, column);
                    EXPECT_EQ(iface->child(*index), cell) << "the index leads back to the cell";
                }
            }
            EXPECT_EQ(bridge.rowHeader(row), nullptr);
            (void)table->rowDescription(row);
            EXPECT_EQ(table->isRowSelected(row), row >= 0 && row == control->selectedRow());
        }
        for (int column : columnArgs) {
            QAccessibleInterface* header = bridge.columnHeader(column);
            const bool hasHeader = column >= 0 && column < liveColumns && control->viewStyle() == ListViewControl::ViewStyle::Report;
            EXPECT_EQ(header != nullptr, hasHeader) << column;
            if (header) {
                EXPECT_EQ(header->text(QAccessible::Name), control->columnCaption(column));
            }
            EXPECT_EQ(table->columnDescription(column).isEmpty(), !(column >= 0 && column < liveColumns));
            EXPECT_FALSE(table->isColumnSelected(column));
            EXPECT_FALSE(table->selectColumn(column));
            EXPECT_FALSE(table->unselectColumn(column));
        }

        std::vector<int> indexes = around(rows * columns);
        for (int index : around(rows * columns + columns))
            indexes.push_back(index);
        for (int index : around(iface->childCount()))
            indexes.push_back(index);
        indexes.push_back(40);
        for (int index : indexes) {
            SCOPED_TRACE(testing::Message() << "index " << index);
            const std::optional<int> row = bridge.rowAtIndex(index);
            const std::optional<int> column = bridge.columnAtIndex(index);
            const Bridge::Extents extents = bridge.extentsAtIndex(index);
            QAccessibleInterface* child = index >= 0 ? iface->child(index) : nullptr;
            if (child && child->role() != QAccessible::ColumnHeader && child->tableCellInterface()) {
                // A cell: the same place through the child and its index; the arithmetic of
                // GetRowColumnExtentsAtIndex gives its column and its spans.
                EXPECT_EQ(row, child->tableCellInterface()->rowIndex());
                EXPECT_EQ(column, index % liveColumns);
                EXPECT_TRUE(extents.success);
                EXPECT_EQ(extents.column, *column);
                EXPECT_EQ(extents.rowExtent, 1);
                EXPECT_EQ(extents.columnExtent, 1);
                EXPECT_EQ(iface->indexOfChild(child), index);
                EXPECT_EQ(bridge.indexAt(*row, *column), index);
            } else if (!child && index >= 0) {
                EXPECT_FALSE(row.has_value());
                EXPECT_FALSE(column.has_value());
            }
        }
    }

    // Sets the rows of a list: a fill of the left one, a count of the right one.
    void setRows(ListViewControl* control, const char* rows)
    {
        if (control == left())
            populate(rows);
        else
            pasteInto(form->CSpinEdit1, rows);
        QApplication::processEvents();
    }
};

TEST_F(AccessibleTableBounds, EveryCallTheBridgeMakesAnswersForAnyArgumentsAndCount)
{
    struct Case {
        const char* list;
        ListViewControl* control;
        const char* rows;
    };
    const Case cases[] = {
        {"stored", left(), "0"},     {"stored", left(), "10"},      {"stored", left(), "10000"},
        {"owner data", right(), "0"}, {"owner data", right(), "10"}, {"owner data", right(), "2147483647"},
    };
    for (const Case& c : cases) {
        for (const auto style : {ListViewControl::ViewStyle::Report, ListViewControl::ViewStyle::List}) {
            SCOPED_TRACE(testing::Message() << c.list << " list, " << c.rows << " rows, "
                                            << (style == ListViewControl::ViewStyle::Report ? "report" : "list"));
            c.control->setViewStyle(style);
            setRows(c.control, c.rows);
            c.control->setFocus();
            c.control->setCurrentRow(c.control->itemCount() - 1);
            c.control->setSelectedRow(c.control->itemCount() - 1);
            const int rows = c.control->itemCount();
            const int columns = tableOf(c.control)->columnCount();
            checkEveryCall(c.control, rows, columns);

            // A client still asks about the count it last heard of after the count went down, and up.
            std::vector<QAccessible::Id> held;
            for (QAccessibleInterface* cell : dynamic_cast<ListViewAccessible*>(of(c.control))->cachedCells())
                held.push_back(QAccessible::uniqueId(cell));
            setRows(c.control, "3");
            checkEveryCall(c.control, rows, columns);
            for (QAccessible::Id id : held) {
                if (QAccessibleInterface* cell = QAccessible::accessibleInterface(id)) {
                    const int index = of(c.control)->indexOfChild(cell);
                    if (index >= 0) {
                        EXPECT_EQ(of(c.control)->child(index), cell);
                    }
                    (void)cell->text(QAccessible::Name);
                    (void)cell->state();
                    (void)cell->rect();
                }
            }
            setRows(c.control, c.rows);
            checkEveryCall(c.control, 3, columns);
            c.control->setViewStyle(ListViewControl::ViewStyle::Report);
        }
    }
}

// What screen readers do for every cell they meet: its index in the table, then GetRowAtIndex and
// GetColumnAtIndex (through child(index)), or GetRowColumnExtentsAtIndex, which asks
// cellAt(index / columns, index % columns). Every cell has an index, at any row.
TEST_F(AccessibleTableBounds, EveryLiveCellMapsBackToItselfThroughItsIndex)
{
    struct Case {
        const char* list;
        ListViewControl* control;
        const char* rows;
    };
    for (const Case& c : {Case{"stored", left(), "10000"}, Case{"owner data", right(), "2147483647"}}) {
        SCOPED_TRACE(c.list);
        setRows(c.control, c.rows);
        QAccessibleInterface* iface = of(c.control);
        QAccessibleTableInterface* table = iface->tableInterface();
        const Bridge bridge(iface);
        const int rows = table->rowCount();
        // A client's walk: the children, moves, jumps, and 1,200 cells of far rows.
        for (int index = 0; index < iface->childCount(); ++index)
            ASSERT_NE(iface->child(index), nullptr);
        c.control->setFocus();
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp})
            QTest::keyClick(c.control, key);
        for (int i = 0; i < 1200; ++i)
            (void)table->cellAt(rows - 1 - i * (rows / 1200), i % 4);
        for (int row : {536870909, 536870910, rows - 1})
            (void)table->cellAt(std::min(row, rows - 1), 3);
        // Every index below the count names a child, whatever the walk made and dropped.
        const int count = iface->childCount();
        for (int index = 0; index < count; ++index)
            ASSERT_NE(iface->child(index), nullptr) << index << " of " << count;

        // By id: the arithmetic of GetRowColumnExtentsAtIndex makes cells of other rows, which may
        // take the place of cells not checked yet.
        std::vector<QAccessible::Id> ids;
        for (QAccessibleInterface* cell : dynamic_cast<ListViewAccessible*>(iface)->cachedCells())
            ids.push_back(QAccessible::uniqueId(cell));
        ASSERT_GT(ids.size(), 1000u);
        for (QAccessible::Id id : ids) {
            QAccessibleInterface* cell = QAccessible::accessibleInterface(id);
            if (!cell)
                continue;
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            const int row = place->rowIndex();
            const int column = place->columnIndex();
            SCOPED_TRACE(testing::Message() << "cell (" << row << ", " << column << ")");
            const int index = iface->indexOfChild(cell);
            if (row < 0) {
                if (index >= 0) {
                    EXPECT_EQ(iface->child(index), cell) << "a header";
                }
                continue;
            }
            ASSERT_GE(index, 0);
            EXPECT_EQ(index % 4, column);
            // Right after its index was asked, as a client asks, the index leads back to it: for a
            // cell out of view too, which shares its index with one in view.
            EXPECT_EQ(iface->child(index), cell);
            EXPECT_EQ(bridge.rowAtIndex(index), row);
            EXPECT_EQ(bridge.columnAtIndex(index), column);
            EXPECT_EQ(bridge.indexAt(row, column), index);
            const Bridge::Extents extents = bridge.extentsAtIndex(index); // last: it may drop cell
            EXPECT_TRUE(extents.success);
            EXPECT_EQ(extents.column, column);
            EXPECT_EQ(extents.rowExtent, 1);
        }
    }
}
