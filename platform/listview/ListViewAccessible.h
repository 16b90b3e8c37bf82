#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

#include <list>
#include <utility>
#include <vector>

class ListViewControl;

// ListViewControl through Qt's accessibility interfaces: a Table (report style) or a List (list
// style) with QAccessibleTableInterface over the control's rows and columns, whose cells are
// ListViewAccessibleCell. It asks the control for what a client asks for and for nothing else: a
// cell's text is the control's cell(), so an owner-data list builds only the rows a client reads,
// and rowCount() stays O(1) at 2^31 - 1 rows.
//
// Children, in this order: the header cells (report style), the cells of the rows in view, the
// registered cells of rows out of view (by row, then column), and the caption editor while it is
// open. All rows times all columns would overflow int at 2^31 - 1 rows, and the AT-SPI bridge
// answers GetChildren by walking every child, which would build every row; any row stays reachable
// through cellAt(), and the bridge marks tables as managing their descendants, so clients do not
// expect every cell among the children. Every live cell has a child index that maps back to it:
// Qt 6.4's AT-SPI bridge offers no TableCell interface, so a screen reader learns a cell's row and
// column from the table's GetRowAtIndex / GetColumnAtIndex over that index.
//
// Cells are made on demand and registered with QAccessible, at most kMaxCachedCells at a time: the
// least recently asked for is deleted when one more is needed, so reading a long list leaves no
// trail of interfaces behind. A cell stands for a place (row, column), not for an item: it reads
// the control anew on every call, and stays right after a sort or a new count.
//
// When the rows in view change, every cell that came into view or left it is deleted, except the
// focused one and the one focused before it: clients cache a cell's states (showing among them)
// and Qt's bridge sends no event when a cell scrolls, so a cell kept across would be read with
// stale states. A client still holding a deleted cell finds it defunct; asking the table again
// gives a new one. The focus keeps its cells alive because a screen reader compares the newly
// focused cell with the one it left (Orca says nothing at all for the new one when the old one
// has gone).
class ListViewAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // Far more than the cells in view (about 60 rows of 4 columns fill a 4K screen at twice the
    // size), so that walking the children never deletes a cell that the same walk returned.
    static constexpr int kMaxCachedCells = 1024;

    explicit ListViewAccessible(ListViewControl* control);

    // Makes QAccessible::queryAccessibleInterface() answer ListViewControl with this class. Once
    // per process; the control's constructor calls it, so no static initializer has to be linked.
    static void installFactory();

    // What the control announces. Each returns at once while no accessibility client is active, so
    // a fill that changes the count once per row pays one test per row.
    static void announceSelection(ListViewControl* control, int oldRow, int newRow);
    // The focused row's caption cell takes the keyboard focus (only while the control has it).
    static void announceFocus(ListViewControl* control, int row);
    // Rows (or columns) first .. last were inserted or removed, or everything changed (ModelReset).
    static void announceModelChange(ListViewControl* control, QAccessibleTableModelChangeEvent::ModelChangeType change,
                                    int first = -1, int last = -1);

    // The control while it lives; nullptr once its destruction has begun.
    ListViewControl* control() const;
    // The header cell of column (report style only), or nullptr.
    QAccessibleInterface* headerCell(int column) const;
    // How many cells are registered now; for tests of the bound.
    int cachedCellCount() const { return static_cast<int>(m_cells.size()); }

    // QAccessibleInterface
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

protected:
    ~ListViewAccessible() override;

private:
    // row -1 is the header.
    static quint64 cellKey(int row, int column);
    static int rowOfKey(quint64 key);
    static int columnOfKey(quint64 key);
    QAccessibleInterface* cachedCell(int row, int column) const;
    bool isInView(int row) const;
    // Deletes the cells whose being in view changed since the rows in view last did (see the class
    // comment). O(1) while they stay the same, which is every call but the first after a scroll.
    void followView() const;
    // The registered cells out of view, by row and then column: the children after those in view.
    std::vector<quint64> cellsOutOfView() const;
    // Deletes the registered cells that match; all of them without a predicate.
    template <class Predicate>
    void dropCells(Predicate matches) const;
    void dropAllCells();
    int headerCount() const;
    // The rows in view as children: first row and how many.
    std::pair<int, int> childRows() const;

    struct CachedCell {
        QAccessible::Id id;
        std::list<quint64>::iterator use;
    };
    // Lookups and creation happen in const functions (child(), cellAt()).
    mutable QHash<quint64, CachedCell> m_cells;
    mutable std::list<quint64> m_uses; // most recently asked for first
    // The rows in view (first, end) and the style when the cells last followed them.
    mutable std::pair<int, int> m_followedRows{0, 0};
    mutable bool m_followedReport = true;
    // The rows whose caption cells were last announced as focused: the latest and the one before.
    int m_focusedRow = -1;
    int m_previousFocusedRow = -1;
};

// One cell of the control, or (row -1) one header section. Made only by ListViewAccessible, which
// owns it through QAccessible's registry and deletes it before it goes itself.
class ListViewAccessibleCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    ListViewAccessibleCell(const ListViewAccessible* table, int row, int column);

    bool isHeader() const { return m_row < 0; }
    const ListViewAccessible* tableInterface() const { return m_table; }

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    const ListViewAccessible* m_table;
    int m_row;
    int m_column;
};
