#pragma once

#include "ListViewMoveAnnouncer.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

class ListViewControl;

// ListViewControl through Qt's accessibility interfaces: a Table (report style) or a List (list
// style) with QAccessibleTableInterface over the control's rows and columns, whose cells are
// ListViewAccessibleCell. It asks the control for what a client asks for and for nothing else: a
// cell's text is the control's cell(), so an owner-data list builds only the rows a client reads,
// and rowCount() stays O(1) at 2^31 - 1 rows.
//
// Child indexes: Qt 6.4's AT-SPI bridge has no TableCell interface, and takes a child's index as an
// int; clients find a cell's row and column from its index (GetIndexInParent, then GetRowAtIndex /
// GetColumnAtIndex, which the bridge answers through child(index)). Rows times columns overflow an
// int from row 536870912 on, so the indexes are those of a window: while the list has few cells
// (kMaxCachedCells with the headers), the cell (row, column) is child row * columns + column;
// beyond that, the window is the rows in view, and the cell's index is
// (row % rows in view) * columns + column. child(index) gives the cell of that index among the
// rows in view, so every row in view, at any count, has an index that leads back to it, and its
// row and column read as row 0's do. The header cells and the open caption editor come after the
// window's cells; childCount() counts them all, so a client that walks the children (the bridge's
// GetChildren, a screen reader's review of the screen) meets the rows in view and the headers,
// and no more, anywhere in the list.
//
// What the window costs: a cell out of view (the focused one, kept while scrolled away) shares its
// index with a cell in view; child() gives it back only right after a client asked its index, until
// the view moves. The bridge's GetRowColumnExtentsAtIndex reads row and column by arithmetic
// (cellAt(index / columns, index % columns)) and names, beyond the first window, a row in the
// window's place instead: it carries only the spans, which are 1 for every cell.
//
// cellAt() never returns nullptr: the bridge dereferences what it returns for any row and column a
// client's arguments make. Where there is no cell, it returns the table's one placeholder, a cell
// at row and column -1 that spans nothing, is never selected and has no header.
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
//
// Qt calls these interfaces from its own code, which cannot unwind an exception. Where memory runs
// out while a query makes a cell or reads a row, the query answers what Qt can take (cellAt() the
// placeholder, child() and the like nullptr, a list or a text empty) and the failure goes to the
// control's source, which reports it after the event, not inside the query. The cells are kept in
// a std::unordered_map, which is left as it was when an insertion fails (QHash inserts in noexcept
// functions, where a failed allocation ends the process).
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
    // a count change costs one test when nobody listens.
    //
    // The selection and the focus follow ListViewMoveAnnouncer's pacing.
    //
    // The selected row's caption cell stands for the row, as it carries the focus: one event for
    // the row that lost the selection and one for the row that gained it.
    static void announceSelection(ListViewControl* control, int oldRow, int newRow);
    // The focused row's caption cell takes the keyboard focus (only while the control has it).
    static void announceFocus(ListViewControl* control, int row);

    // The column's image now says another sort order (ListViewControl::setSortImage()): its header
    // cell's description changed.
    static void announceSortOrder(ListViewControl* control, int column);
    // Rows (or columns) first .. last were inserted or removed, or everything changed (ModelReset).
    static void announceModelChange(ListViewControl* control, QAccessibleTableModelChangeEvent::ModelChangeType change,
                                    int first = -1, int last = -1);

    // The control's interface, where it is one of these.
    static ListViewAccessible* of(ListViewControl* control);
    // The control while it lives; nullptr once its destruction has begun.
    ListViewControl* control() const;
    // The header cell of column (report style only), or nullptr.
    QAccessibleInterface* headerCell(int column) const;
    // How many cells are registered now; for tests of the bound.
    int cachedCellCount() const { return static_cast<int>(m_cells.size()); }
    // The cells registered now, headers among them; for tests that check every live cell.
    QList<QAccessibleInterface*> cachedCells() const;
    // What cellAt() returns where there is no cell.
    QAccessibleInterface* noCell() const;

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
    // The cell (row, column) while there is one, else nullptr.
    QAccessibleInterface* liveCell(int row, int column) const;
    // How many rows the cells' indexes take before they repeat (see the class comment). This and
    // the three below read the rows in view as followView() last saw them: call it first.
    int windowRows() const;
    // The header cells' first index, the editor's after them: windowRows() times the columns.
    int tailStart() const;
    // The child index of the cell (row, column), or -1.
    int cellIndex(int row, int column) const;
    // The row whose cells have the child index (a cell's, below tailStart()) in the window of the
    // rows in view, or -1.
    int rowOfIndex(int index) const;
    // Deletes the cells whose being in view changed since the rows in view last did (see the class
    // comment). O(1) while they stay the same, which is every call but the first after a scroll.
    void followView() const;
    // Deletes the registered cells that match; all of them without a predicate.
    // Without the memory to list them, all of them go.
    template <class Predicate>
    void dropCells(Predicate matches) const;
    void dropAllCells() const;
    int headerCount() const;
    // The rows in view as children: first row and how many.
    std::pair<int, int> childRows() const;

    struct CachedCell {
        QAccessible::Id id;
        std::list<quint64>::iterator use;
    };
    // Lookups and creation happen in const functions (child(), cellAt()).
    mutable std::unordered_map<quint64, CachedCell> m_cells;
    mutable std::list<quint64> m_uses; // most recently asked for first
    // The rows in view (first, end) and the style when the cells last followed them: the window of
    // the child indexes.
    mutable std::pair<int, int> m_followedRows{0, 0};
    mutable bool m_followedReport = true;
    // The last cell whose index a client asked for, where it is out of view: child() of that index
    // gives it back (instead of the cell in view that shares the index) until the rows in view
    // change or a client asks the index of another cell.
    struct IndexedAway {
        int index = -1;
        quint64 key = 0;
    };
    mutable IndexedAway m_indexedAway;
    // The rows whose caption cells were last announced as focused: the latest and the one before.
    int m_focusedRow = -1;
    int m_previousFocusedRow = -1;

    // What m_moves sends: the row's caption cell as focused, or as having gained or lost the selection.
    friend class ListViewMoveAnnouncer;
    void sendFocus(int row);
    void sendSelectionChange(int row, QAccessible::Event type);
    ListViewMoveAnnouncer m_moves;
    // The placeholder's registration, made with the table, so that cellAt() has it without memory.
    mutable QAccessible::Id m_noCell = 0;
};

// One cell of the control, or (row -1) one header section. Made only by ListViewAccessible, which
// owns it through QAccessible's registry and deletes it before it goes itself.
//
// A header section offers the action "click", which does what a mouse click on it does, and tells
// its column's sort order in its description ("sorted ascending", "sorted descending") and after
// the caption in its name ("test, sorted ascending"): the name is the one text of a header that
// Orca reads with a cell (where-am-I) and in a review of the screen. Where Qt has object attributes
// (6.8 on), the header also carries the attribute "sort" ("ascending", "descending"), as web tables
// tell it.
class ListViewAccessibleCell final : public QAccessibleInterface,
                                     public QAccessibleTableCellInterface,
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
                                     public QAccessibleAttributesInterface,
#endif
                                     public QAccessibleActionInterface {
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

    // QAccessibleActionInterface: "click" on a header, while its sections can be clicked.
    static QString clickAction();
    bool clickable() const;
    QStringList actionNames() const override;
    QString localizedActionDescription(const QString& name) const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // QAccessibleAttributesInterface: "sort" on a sorted column's header.
    QList<QAccessible::Attribute> attributeKeys() const override;
    QVariant attributeValue(QAccessible::Attribute key) const override;
#endif

private:
    // "sorted ascending" or "sorted descending" for a sorted column's header, else empty.
    QString sortOrderText() const;
    const ListViewAccessible* m_table;
    int m_row;
    int m_column;
};
