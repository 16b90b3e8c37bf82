#include "ListViewAccessible.h"

#include "AccessibleBusGuard.h"
#include "AccessibleLineEdit.h"
#include "ListViewCaptionEditor.h"
#include "ListViewControl.h"
#include "ListViewFaults.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

// What a query that Qt checks for nullptr answers where memory ran out.
constexpr QAccessibleInterface* kNoInterface = nullptr;

// The control whose caption editor line is, or nullptr: the editor is the one line edit on a
// control's viewport.
ListViewControl* controlOfEditor(const QObject* line)
{
    const QWidget* viewport = line->parent() && line->parent()->isWidgetType() ? static_cast<QWidget*>(line->parent())
                                                                               : nullptr;
    auto* control = viewport ? qobject_cast<ListViewControl*>(viewport->parentWidget()) : nullptr;
    return control && control->viewport() == viewport ? control : nullptr;
}

// The caption editor: a line edit whose parent is the table that lists it (Qt's own line edit would
// name the viewport, which the table does not list), and whose text answers every offset at once.
class CaptionEditorAccessible final : public AccessibleLineEdit {
public:
    explicit CaptionEditorAccessible(QLineEdit* editor) : AccessibleLineEdit(editor, QAccessible::EditableText) {}

    // Qt drops the events of an interface that is not valid: none is heard while the editor takes
    // the text it opens with.
    bool isValid() const override { return AccessibleLineEdit::isValid() && !ListViewCaptionEditor::isFilling(object()); }

    QAccessibleInterface* parent() const override
    {
        if (ListViewControl* control = controlOfEditor(editor()))
            return QAccessible::queryAccessibleInterface(control);
        return AccessibleLineEdit::parent();
    }

    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t == QAccessible::Value && canChange())
            editor()->setText(text);
        else
            AccessibleLineEdit::setText(t, text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = AccessibleLineEdit::state();
        state.editable = canChange();
        state.selectableText = true;
        return state;
    }
};

QAccessibleInterface* createInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("QLineEdit")) {
        auto* line = qobject_cast<QLineEdit*>(object);
        ListViewControl* control = line ? controlOfEditor(line) : nullptr;
        if (!control)
            return nullptr;
        // Without the memory for it, Qt's own line edit interface stands in.
        return guardListViewEvent(control, kNoInterface, [line]() -> QAccessibleInterface* {
            return new CaptionEditorAccessible(line);
        });
    }
    if (className != QLatin1String(ListViewControl::staticMetaObject.className()))
        return nullptr;
    auto* control = qobject_cast<ListViewControl*>(object);
    if (!control)
        return nullptr;
    // Without the memory for it, Qt goes on to the interfaces of the control's base classes.
    return guardListViewEvent(control, kNoInterface, [control] { return new ListViewAccessible(control); });
}

QRect toGlobal(const QWidget* widget, const QRect& rect)
{
    return rect.isEmpty() ? QRect() : QRect(widget->mapToGlobal(rect.topLeft()), rect.size());
}

// What ListViewAccessible::cellAt() answers where there is no cell: Qt's bridge dereferences the
// answer and its table cell interface without a test. A cell at (-1, -1) that spans nothing.
class NoCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    explicit NoCell(const ListViewAccessible* table) : m_table(table) {}

    // QAccessibleInterface
    bool isValid() const override { return m_table->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_table->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return const_cast<ListViewAccessible*>(m_table); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true;
        state.offscreen = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return -1; }
    int rowIndex() const override { return -1; }
    int columnExtent() const override { return 0; }
    int rowExtent() const override { return 0; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    const ListViewAccessible* m_table;
};

} // namespace

// ---- ListViewAccessible -----------------------------------------------------------------------

ListViewAccessible::ListViewAccessible(ListViewControl* control)
    : QAccessibleWidget(control, QAccessible::Table)
    , m_moves(this)
{
    m_noCell = QAccessible::registerAccessibleInterface(new NoCell(this));
}

ListViewAccessible::~ListViewAccessible()
{
    dropAllCells();
    if (m_noCell)
        QAccessible::deleteAccessibleInterface(m_noCell);
}

void ListViewAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&createInterface);
        // The program's every window holds a list: the guard covers them all from here.
        AccessibleBusGuard::install();
        return true;
    }();
    (void)installed;
}

ListViewAccessible* ListViewAccessible::of(ListViewControl* control)
{
    return dynamic_cast<ListViewAccessible*>(QAccessible::queryAccessibleInterface(control));
}

void ListViewAccessible::announceSelection(ListViewControl* control, int oldRow, int newRow)
{
    (void)newRow; // read back when announced: it may have moved on by then
    if (!QAccessible::isActive())
        return;
    guardListViewEvent(control, [&] {
        if (ListViewAccessible* table = of(control))
            table->m_moves.selectionMoved(control, oldRow);
    });
}

void ListViewAccessible::announceFocus(ListViewControl* control, int row)
{
    if (!QAccessible::isActive() || !control->hasFocus() || row < 0 || row >= control->itemCount())
        return;
    guardListViewEvent(control, [&] {
        if (ListViewAccessible* table = of(control))
            table->m_moves.focusMoved(control);
    });
}

void ListViewAccessible::sendFocus(int row)
{
    if (row != m_focusedRow) {
        m_previousFocusedRow = m_focusedRow;
        m_focusedRow = row;
    }
    QAccessibleEvent event(cachedCell(row, 0), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void ListViewAccessible::sendSelectionChange(int row, QAccessible::Event type)
{
    QAccessibleEvent event(cachedCell(row, 0), type);
    QAccessible::updateAccessibility(&event);
}

void ListViewAccessible::announceSortOrder(ListViewControl* control, int column)
{
    if (!QAccessible::isActive())
        return;
    ListViewAccessible* table = of(control);
    if (!table || column < 0 || column >= table->headerCount())
        return;
    // Only a header cell a client has met can have a description it keeps.
    const auto found = table->m_cells.find(cellKey(-1, column));
    if (found == table->m_cells.end())
        return;
    if (QAccessibleInterface* header = QAccessible::accessibleInterface(found->second.id)) {
        QAccessibleEvent description(header, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
        QAccessibleEvent name(header, QAccessible::NameChanged); // the order is in the name
        QAccessible::updateAccessibility(&name);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QAccessibleEvent attributes(header, QAccessible::ObjectAttributeChanged);
        QAccessible::updateAccessibility(&attributes);
#endif
    }
}

void ListViewAccessible::announceModelChange(ListViewControl* control,
                                             QAccessibleTableModelChangeEvent::ModelChangeType change, int first,
                                             int last)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(control, change);
    switch (change) {
    case QAccessibleTableModelChangeEvent::RowsInserted:
    case QAccessibleTableModelChangeEvent::RowsRemoved:
        event.setFirstRow(first);
        event.setLastRow(last);
        break;
    case QAccessibleTableModelChangeEvent::ColumnsInserted:
    case QAccessibleTableModelChangeEvent::ColumnsRemoved:
        event.setFirstColumn(first);
        event.setLastColumn(last);
        break;
    default:
        break;
    }
    // Reaches modelChange() below, then the AT-SPI bridge.
    QAccessible::updateAccessibility(&event);
    // The bridge drops a table's model change (Qt 6.4) or sends it as row-inserted, row-deleted or
    // model-changed (Qt 6.8), and a screen reader may listen to none of these: Orca 48 keeps a
    // table's row and column counts until it hears of a child added or removed. A child of the
    // table created, as the bridge sends it (children-changed:add on the table, naming a live
    // child), tells such a client that what it holds of the table is out of date.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(control);
    if (QAccessibleInterface* first = table ? table->child(0) : nullptr) {
        QAccessibleEvent created(first, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    }
}

ListViewControl* ListViewAccessible::control() const
{
    // isValid() turns false as soon as QWidget's destructor starts.
    return isValid() ? static_cast<ListViewControl*>(widget()) : nullptr;
}

QAccessibleInterface* ListViewAccessible::headerCell(int column) const
{
    if (column < 0 || column >= headerCount())
        return nullptr;
    return cachedCell(-1, column);
}

QList<QAccessibleInterface*> ListViewAccessible::cachedCells() const
{
    QList<QAccessibleInterface*> cells;
    for (const auto& [key, cell] : m_cells) {
        if (QAccessibleInterface* iface = QAccessible::accessibleInterface(cell.id))
            cells.append(iface);
    }
    return cells;
}

QAccessibleInterface* ListViewAccessible::noCell() const
{
    if (QAccessibleInterface* cell = QAccessible::accessibleInterface(m_noCell))
        return cell;
    // Deleted through QAccessible by someone else.
    auto* cell = new NoCell(this);
    m_noCell = QAccessible::registerAccessibleInterface(cell);
    return cell;
}

QAccessible::Role ListViewAccessible::role() const
{
    const ListViewControl* c = control();
    if (!c)
        return QAccessible::Table;
    return c->viewStyle() == ListViewControl::ViewStyle::Report ? QAccessible::Table : QAccessible::List;
}

QString ListViewAccessible::text(QAccessible::Text t) const
{
    return control() ? QAccessibleWidget::text(t) : QString();
}

int ListViewAccessible::headerCount() const
{
    const ListViewControl* c = control();
    return c && c->viewStyle() == ListViewControl::ViewStyle::Report ? c->columnCount() : 0;
}

std::pair<int, int> ListViewAccessible::childRows() const
{
    const ListViewControl* c = control();
    if (!c)
        return {0, 0};
    const auto [first, end] = c->visibleRows();
    return {first, std::max(0, end - first)};
}

int ListViewAccessible::windowRows() const
{
    const qint64 all = qint64(rowCount()) * columnCount() + headerCount() + 1;
    if (all <= kMaxCachedCells)
        return rowCount();
    return std::max(1, m_followedRows.second - m_followedRows.first);
}

int ListViewAccessible::tailStart() const
{
    return windowRows() * columnCount();
}

int ListViewAccessible::cellIndex(int row, int column) const
{
    const int columns = columnCount();
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns)
        return -1;
    return (row % windowRows()) * columns + column;
}

int ListViewAccessible::rowOfIndex(int index) const
{
    const int window = windowRows();
    const int slot = index / columnCount();
    // The row of that slot among the rows in view (all rows while they are few).
    const int first = m_followedRows.first;
    qint64 row = qint64(first) + (qint64(slot) - first % window + window) % window;
    if (row >= rowCount())
        row -= window;
    return row >= 0 && row < rowCount() ? static_cast<int>(row) : -1;
}

int ListViewAccessible::childCount() const
{
    const ListViewControl* c = control();
    if (!c)
        return 0;
    followView();
    return tailStart() + headerCount() + (c->editor() ? 1 : 0);
}

QAccessibleInterface* ListViewAccessible::child(int index) const
{
    return guardListViewEvent(control(), kNoInterface, [&]() -> QAccessibleInterface* {
        const ListViewControl* c = control();
        if (!c || index < 0)
            return nullptr;
        followView();
        const int tail = tailStart();
        if (index < tail) {
            const int columns = columnCount();
            // A cell out of view that a client has just asked the index of keeps it.
            if (index == m_indexedAway.index) {
                const auto found = m_cells.find(m_indexedAway.key);
                if (found != m_cells.end())
                    return cachedCell(rowOfKey(m_indexedAway.key), columnOfKey(m_indexedAway.key));
            }
            const int row = rowOfIndex(index);
            return row >= 0 ? cachedCell(row, index % columns) : nullptr;
        }
        const qint64 rel = qint64(index) - tail;
        const int headers = headerCount();
        if (rel < headers)
            return headerCell(static_cast<int>(rel));
        if (rel == headers && c->editor())
            return QAccessible::queryAccessibleInterface(c->editor());
        return nullptr;
    });
}

int ListViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const ListViewControl* c = control();
    if (!c || !child)
        return -1;
    // Everything read from child comes before followView(), which may delete it.
    const auto* cell = dynamic_cast<const ListViewAccessibleCell*>(child);
    if (cell && (cell->tableInterface() != this || !cell->isValid()))
        return -1;
    const bool isEditor = !cell && c->editor() && child->object() == c->editor();
    const bool isHeader = cell && cell->isHeader();
    const int row = cell ? cell->rowIndex() : -1;
    const int column = cell ? cell->columnIndex() : -1;
    followView();
    const int headers = headerCount();
    const int tail = tailStart();
    if (isEditor)
        return tail + headers;
    if (!cell)
        return -1;
    if (isHeader)
        return column < headers ? tail + column : -1;
    // Still the cell registered for its place (compared by address only: it may have gone).
    const auto found = m_cells.find(cellKey(row, column));
    if (found == m_cells.end() || QAccessible::accessibleInterface(found->second.id) != child)
        return -1;
    const int index = cellIndex(row, column);
    // The last cell asked about is the one its index gives: a cell in view needs nothing kept.
    m_indexedAway = index >= 0 && rowOfIndex(index) != row ? IndexedAway{index, found->first} : IndexedAway{};
    return index;
}

QAccessibleInterface* ListViewAccessible::childAt(int x, int y) const
{
    return guardListViewEvent(control(), kNoInterface, [&]() -> QAccessibleInterface* {
        const ListViewControl* c = control();
        if (!c)
            return nullptr;
        const QPoint global(x, y);
        if (QLineEdit* editor = c->editor()) {
            if (editor->isVisible() && editor->rect().contains(editor->mapFromGlobal(global)))
                return QAccessible::queryAccessibleInterface(editor);
        }
        // The header lies over the rows' viewport and scrolls with it: a column spans both.
        const QPoint pos = c->viewport()->mapFromGlobal(global);
        const QHeaderView* header = c->header();
        if (headerCount() > 0 && header->isVisible()) {
            const QWidget* headerViewport = header->viewport();
            if (headerViewport->rect().contains(headerViewport->mapFromGlobal(global)))
                return headerCell(c->columnAt(pos.x()));
        }
        return liveCell(c->rowAt(pos), c->columnAt(pos.x()));
    });
}

QAccessibleInterface* ListViewAccessible::focusChild() const
{
    return guardListViewEvent(control(), kNoInterface, [&]() -> QAccessibleInterface* {
        const ListViewControl* c = control();
        if (!c)
            return nullptr;
        if (QLineEdit* editor = c->editor(); editor && editor->hasFocus())
            return QAccessible::queryAccessibleInterface(editor);
        if (!c->hasFocus())
            return nullptr;
        if (QAccessibleInterface* cell = liveCell(c->currentRow(), 0))
            return cell;
        return QAccessible::queryAccessibleInterface(widget());
    });
}

void* ListViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* ListViewAccessible::cellAt(int row, int column) const
{
    QAccessibleInterface* cell = guardListViewEvent(control(), kNoInterface, [&]() -> QAccessibleInterface* {
        if (QAccessibleInterface* cell = liveCell(row, column))
            return cell;
        // Qt's bridge finds a column's header (GetColumnHeader) through the cell at row 0: an empty
        // list answers with the header itself, so that clients still find its columns' headers.
        if (row == 0 && rowCount() == 0) {
            if (QAccessibleInterface* header = headerCell(column))
                return header;
        }
        return noCell();
    });
    return cell ? cell : noCell();
}

QAccessibleInterface* ListViewAccessible::liveCell(int row, int column) const
{
    if (!control() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return cachedCell(row, column);
}

int ListViewAccessible::selectedCellCount() const
{
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface*> ListViewAccessible::selectedCells() const
{
    return guardListViewEvent(control(), QList<QAccessibleInterface*>(), [&] {
        QList<QAccessibleInterface*> cells;
        const ListViewControl* c = control();
        if (!c || c->selectedRow() < 0)
            return cells;
        const int columns = columnCount();
        cells.reserve(columns);
        for (int column = 0; column < columns; ++column)
            cells.append(cachedCell(c->selectedRow(), column));
        return cells;
    });
}

QString ListViewAccessible::columnDescription(int column) const
{
    const ListViewControl* c = control();
    return c && column >= 0 && column < columnCount() ? c->columnCaption(column) : QString();
}

int ListViewAccessible::selectedRowCount() const
{
    const ListViewControl* c = control();
    return c && c->selectedRow() >= 0 ? 1 : 0;
}

int ListViewAccessible::columnCount() const
{
    const ListViewControl* c = control();
    if (!c)
        return 0;
    // List style shows the captions only.
    return c->viewStyle() == ListViewControl::ViewStyle::Report ? c->columnCount() : 1;
}

int ListViewAccessible::rowCount() const
{
    const ListViewControl* c = control();
    return c ? c->itemCount() : 0;
}

QList<int> ListViewAccessible::selectedRows() const
{
    const ListViewControl* c = control();
    if (!c || c->selectedRow() < 0)
        return {};
    return {c->selectedRow()};
}

bool ListViewAccessible::isRowSelected(int row) const
{
    const ListViewControl* c = control();
    return c && row >= 0 && row == c->selectedRow();
}

bool ListViewAccessible::selectRow(int row)
{
    return guardListViewEvent(control(), false, [&] {
        ListViewControl* c = control();
        if (!c || row < 0 || row >= c->itemCount())
            return false;
        c->setSelectedRow(row); // one selected row: this replaces the selection
        return true;
    });
}

bool ListViewAccessible::unselectRow(int row)
{
    return guardListViewEvent(control(), false, [&] {
        ListViewControl* c = control();
        if (!c || row < 0 || row != c->selectedRow())
            return false;
        c->setSelectedRow(-1);
        return true;
    });
}

void ListViewAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    switch (event->modelChangeType()) {
    case QAccessibleTableModelChangeEvent::RowsRemoved: {
        // A cell stands for a row index, not for an item: the cells of the rows still there keep
        // answering for whatever item now has their index; only those past the end go.
        const int count = rowCount();
        dropCells([count](int row, int) { return row >= count; });
        break;
    }
    case QAccessibleTableModelChangeEvent::RowsInserted:
    case QAccessibleTableModelChangeEvent::DataChanged:
        break;
    case QAccessibleTableModelChangeEvent::ModelReset:
        // Other rows (a fill, a sort): the header cells stay what they were.
        dropCells([](int row, int) { return row >= 0; });
        break;
    default:
        dropAllCells();
        break;
    }
}

quint64 ListViewAccessible::cellKey(int row, int column)
{
    return (quint64(quint32(row + 1)) << 32) | quint32(column);
}

int ListViewAccessible::rowOfKey(quint64 key)
{
    return static_cast<int>(quint32(key >> 32)) - 1;
}

int ListViewAccessible::columnOfKey(quint64 key)
{
    return static_cast<int>(quint32(key));
}

void ListViewAccessible::followView() const
{
    const ListViewControl* c = control();
    if (!c)
        return;
    const auto [first, rows] = childRows();
    const std::pair<int, int> inView{first, first + rows};
    const bool report = c->viewStyle() == ListViewControl::ViewStyle::Report;
    if (inView == m_followedRows && report == m_followedReport)
        return;
    const std::pair<int, int> before = std::exchange(m_followedRows, inView);
    m_followedReport = report;
    m_indexedAway = {};
    const auto within = [](int row, std::pair<int, int> range) { return row >= range.first && row < range.second; };
    const auto isFocusCell = [&](int row, int column) {
        return column == 0 && (row == c->currentRow() || row == m_focusedRow || row == m_previousFocusedRow);
    };
    // Kept: the headers, the cells of the focus, and the cells that were in view and still are.
    dropCells([&](int row, int column) {
        return row >= 0 && !isFocusCell(row, column) && !(within(row, before) && within(row, inView));
    });
}

QAccessibleInterface* ListViewAccessible::cachedCell(int row, int column) const
{
    followView();
    const quint64 key = cellKey(row, column);
    const auto found = m_cells.find(key);
    if (found != m_cells.end()) {
        if (QAccessibleInterface* cell = QAccessible::accessibleInterface(found->second.id)) {
            m_uses.splice(m_uses.begin(), m_uses, found->second.use);
            return cell;
        }
        // Deleted through QAccessible by someone else: make it anew.
        m_uses.erase(found->second.use);
        m_cells.erase(found);
    }
    if (m_cells.size() >= kMaxCachedCells) {
        const auto oldest = m_cells.find(m_uses.back());
        const QAccessible::Id id = oldest->second.id;
        m_uses.pop_back();
        m_cells.erase(oldest);
        QAccessible::deleteAccessibleInterface(id);
    }
    // Listed first, and unlisted again where memory runs out: no cell is registered unlisted.
    m_uses.push_front(key);
    auto listed = m_cells.end();
    try {
        listed = m_cells.emplace(key, CachedCell{0, m_uses.begin()}).first;
        auto* cell = new ListViewAccessibleCell(this, row, column);
        listed->second.id = QAccessible::registerAccessibleInterface(cell);
        return cell;
    } catch (...) {
        if (listed != m_cells.end())
            m_cells.erase(listed);
        m_uses.pop_front();
        throw;
    }
}

template <class Predicate>
void ListViewAccessible::dropCells(Predicate matches) const
{
    std::vector<quint64> keys;
    try {
        for (const auto& [key, cell] : m_cells) {
            if (matches(rowOfKey(key), columnOfKey(key)))
                keys.push_back(key);
        }
    } catch (const std::bad_alloc&) {
        // Clients find the cells they hold defunct and ask again.
        listViewFailed(control(), std::current_exception());
        dropAllCells();
        return;
    }
    for (quint64 key : keys) {
        const auto found = m_cells.find(key);
        const QAccessible::Id id = found->second.id;
        m_uses.erase(found->second.use);
        m_cells.erase(found);
        QAccessible::deleteAccessibleInterface(id);
    }
}

void ListViewAccessible::dropAllCells() const
{
    // Taken out first: deleting an interface must not find it listed here any more.
    const std::unordered_map<quint64, CachedCell> cells = std::exchange(m_cells, {});
    m_uses.clear();
    for (const auto& [key, cell] : cells)
        QAccessible::deleteAccessibleInterface(cell.id);
}

// ---- ListViewAccessibleCell -------------------------------------------------------------------

ListViewAccessibleCell::ListViewAccessibleCell(const ListViewAccessible* table, int row, int column)
    : m_table(table)
    , m_row(row)
    , m_column(column)
{
}

bool ListViewAccessibleCell::isValid() const
{
    const ListViewControl* c = m_table->control();
    if (!c)
        return false;
    if (isHeader())
        return c->viewStyle() == ListViewControl::ViewStyle::Report && m_column < c->columnCount();
    return m_row < m_table->rowCount() && m_column < m_table->columnCount();
}

QWindow* ListViewAccessibleCell::window() const
{
    return m_table->window();
}

QAccessibleInterface* ListViewAccessibleCell::parent() const
{
    // The registry hands out non-const interfaces; the table is one of them.
    return const_cast<ListViewAccessible*>(m_table);
}

QString ListViewAccessibleCell::text(QAccessible::Text t) const
{
    return guardListViewEvent(m_table->control(), QString(), [&]() -> QString {
        const ListViewControl* c = m_table->control();
        if (!isValid())
            return {};
        if (t == QAccessible::Description && isHeader())
            return sortOrderText();
        if (t != QAccessible::Name)
            return {};
        if (isHeader()) {
            // The name is what a screen reader reads of a header with a cell (where-am-I) and in a
            // review of the screen, with or without the attribute "sort": the order goes with it.
            if (const QString order = sortOrderText(); !order.isEmpty())
                return c->columnCaption(m_column) + QStringLiteral(", ") + order;
            return c->columnCaption(m_column);
        }
        // The one place a cell's text is read: an owner-data list builds this row now, and only it.
        return c->cell(m_row, m_column).text;
    });
}

QString ListViewAccessibleCell::sortOrderText() const
{
    const std::optional<Qt::SortOrder> order = m_table->control()->columnSortOrder(m_column);
    if (!order)
        return {};
    return *order == Qt::AscendingOrder ? QStringLiteral("sorted ascending") : QStringLiteral("sorted descending");
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
QList<QAccessible::Attribute> ListViewAccessibleCell::attributeKeys() const
{
    return {QAccessible::Attribute::Custom};
}

QVariant ListViewAccessibleCell::attributeValue(QAccessible::Attribute key) const
{
    return guardListViewEvent(m_table->control(), QVariant(), [&]() -> QVariant {
        QHash<QString, QString> attributes;
        if (key == QAccessible::Attribute::Custom && isHeader() && isValid()) {
            // As web tables tell it (aria-sort), which screen readers read with the header.
            if (const std::optional<Qt::SortOrder> order = m_table->control()->columnSortOrder(m_column))
                attributes.insert(QStringLiteral("sort"), *order == Qt::AscendingOrder ? QStringLiteral("ascending")
                                                                                       : QStringLiteral("descending"));
        }
        return QVariant::fromValue(attributes);
    });
}
#endif

QRect ListViewAccessibleCell::rect() const
{
    const ListViewControl* c = m_table->control();
    if (!isValid() || !c->isVisible())
        return {};
    if (isHeader()) {
        const QWidget* headerViewport = c->header()->viewport();
        const QRect section(c->columnViewportPosition(m_column), 0, c->columnWidth(m_column), headerViewport->height());
        return toGlobal(headerViewport, section.intersected(headerViewport->rect()));
    }
    return toGlobal(c->viewport(), c->cellRect(m_row, m_column));
}

QAccessible::Role ListViewAccessibleCell::role() const
{
    if (isHeader())
        return QAccessible::ColumnHeader;
    const ListViewControl* c = m_table->control();
    return c && c->viewStyle() == ListViewControl::ViewStyle::List ? QAccessible::ListItem : QAccessible::Cell;
}

QAccessible::State ListViewAccessibleCell::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    if (rect().isEmpty()) {
        state.invisible = true;
        state.offscreen = true;
    }
    if (isHeader())
        return state;
    const ListViewControl* c = m_table->control();
    state.selectable = true;
    state.focusable = true;
    state.selected = m_row == c->selectedRow();
    // The control focuses rows; the caption cell stands for the row.
    state.focused = m_column == 0 && m_row == c->currentRow() && c->hasFocus();
    return state;
}

void* ListViewAccessibleCell::interface_cast(QAccessible::InterfaceType type)
{
    // Headers too: a header is its own column header, which is how an empty list still answers
    // for its columns' headers (ListViewAccessible::cellAt()).
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface && isHeader())
        return static_cast<QAccessibleActionInterface*>(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (type == QAccessible::AttributesInterface && isHeader())
        return static_cast<QAccessibleAttributesInterface*>(this);
#endif
    return nullptr;
}

bool ListViewAccessibleCell::isSelected() const
{
    const ListViewControl* c = m_table->control();
    return isValid() && !isHeader() && m_row == c->selectedRow();
}

QList<QAccessibleInterface*> ListViewAccessibleCell::columnHeaderCells() const
{
    return guardListViewEvent(m_table->control(), QList<QAccessibleInterface*>(), [&] {
        QAccessibleInterface* header = m_table->headerCell(m_column);
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>();
    });
}

QAccessibleInterface* ListViewAccessibleCell::table() const
{
    return parent();
}

QString ListViewAccessibleCell::clickAction()
{
    return QStringLiteral("click");
}

bool ListViewAccessibleCell::clickable() const
{
    return isHeader() && isValid() && m_table->control()->header()->sectionsClickable();
}

QStringList ListViewAccessibleCell::actionNames() const
{
    return guardListViewEvent(m_table->control(), QStringList(),
                              [&] { return clickable() ? QStringList{clickAction()} : QStringList(); });
}

QString ListViewAccessibleCell::localizedActionDescription(const QString& name) const
{
    return name == clickAction() ? QStringLiteral("Clicks the column header") : QString();
}

void ListViewAccessibleCell::doAction(const QString& name)
{
    if (name != clickAction() || !clickable())
        return;
    // What a mouse click on the section does, from the event loop as a click comes: a sort the
    // click starts may take a while, and it replaces this cell's table's cells. Without the memory
    // to post it, the click is done at once (this cell is not used after it).
    ListViewControl* control = m_table->control();
    QHeaderView* header = control->header();
    const int column = m_column;
    const auto click = [control, header, column] {
        // A click on the header takes the focus from an open editor, which ends the edit with its
        // text before the click is seen: Enter does the same here, so that a sort the click
        // starts finds the edit over, and the text goes to the item it was edited on.
        if (QLineEdit* editor = control->editor()) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &enter);
        }
        if (header->sectionsClickable() && column < header->count())
            emit header->sectionClicked(column);
    };
    if (!postListViewCall(header, click))
        guardListViewEvent(header, click);
}
