// The list view's accessible table and cells as an accessibility client drives them: random calls
// with random arguments between random changes of the count, the view style, the rows in view, the
// current row and the editor, on a stored or an owner-data list; and the texts of a spin edit and
// of the open caption editor, at random offsets. Whatever the calls, cellAt() never answers
// nullptr, every cell's index leads back to it through child(), every index below childCount()
// names a child, an event never names a cell that has gone, and a text's answers stay within the
// text. Runs on Qt's offscreen platform with one QApplication.

#include "FuzzApplication.h"
#include "FuzzCheck.h"
#include "StoredRowsBudgetScope.h"

#include <QWidget> // before ListView.h: Controls.h holds a QPointer<QWidget>, which needs the whole class

#include "FormListView.h"
#include "ListItems.h"
#include "ListView.h"
#include "Spin.h"
#include "ListViewAccessible.h"
#include "ListViewControl.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Fontconfig keeps what it loads for the first font until the process ends, unreachable.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int32_t int32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return static_cast<int32_t>(value);
    }
    // A number near one that matters here: the edges of count, and of int.
    int near(qint64 count)
    {
        auto clamp = [](qint64 v) { return static_cast<int>(std::clamp<qint64>(v, INT_MIN, INT_MAX)); };
        switch (byte() % 10) {
        case 0: return -1;
        case 1: return 0;
        case 2: return 1;
        case 3: return clamp(count - 1);
        case 4: return clamp(count);
        case 5: return clamp(count + 1);
        case 6: return INT_MAX;
        case 7: return INT_MIN;
        case 8: return count > 0 ? static_cast<int>(static_cast<uint32_t>(int32()) % static_cast<uint64_t>(count)) : 0;
        default: return int32();
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The events the list sends, checked as they come: a cell an event names lives and is valid.
void checkEvent(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::TableModelChanged)
        return;
    QAccessibleInterface* iface = event->accessibleInterface();
    if (!iface || !iface->tableCellInterface())
        return;
    FUZZ_CHECK(iface->isValid());
    FUZZ_CHECK(iface->tableCellInterface()->rowIndex() >= 0 || iface->role() == QAccessible::ColumnHeader);
}

void pressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The form's list; owner data gives every row its number for a caption.
std::unique_ptr<TListView> makeList(bool ownerData)
{
    std::unique_ptr<TListView> list = makeFormListView(ownerData);
    if (ownerData) {
        list->OnData = [](TObject*, TListItem* item) {
            item->SetCaption(std::to_string(item->Index()));
            item->SubItems()->Add("a");
            item->SubItems()->Add("b");
            item->SubItems()->Add("c");
        };
    }
    return list;
}

void setCount(TListView* list, int count)
{
    if (list->OwnerData()) {
        list->Items()->SetCount(std::max(count, 0));
        return;
    }
    // Stored rows are made one by one: few of them.
    list->Items()->Clear();
    const int rows = static_cast<int>(static_cast<unsigned>(count) % 300);
    for (int row = 0; row < rows; ++row)
        list->Items()->Add()->SetCaption(std::to_string(row));
}

// What every index and cell must answer, checked after each call.
void checkIndex(QAccessibleInterface* iface, int index)
{
    QAccessibleTableInterface* table = iface->tableInterface();
    const int columns = table->columnCount();
    QAccessibleInterface* child = iface->child(index);
    if (!child || child->role() == QAccessible::ColumnHeader || !child->tableCellInterface())
        return;
    FUZZ_CHECK(columns > 0 && index >= 0 && index < iface->childCount());
    QAccessibleTableCellInterface* place = child->tableCellInterface();
    FUZZ_CHECK(place->columnIndex() == index % columns);
    FUZZ_CHECK(table->cellAt(place->rowIndex(), place->columnIndex()) == child);
    FUZZ_CHECK(iface->indexOfChild(child) == index);
}

void checkCell(QAccessibleInterface* iface, int row, int column)
{
    QAccessibleTableInterface* table = iface->tableInterface();
    QAccessibleInterface* cell = table->cellAt(row, column);
    FUZZ_CHECK(cell != nullptr);
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    FUZZ_CHECK(place != nullptr);
    (void)place->isSelected();
    (void)place->rowExtent();
    (void)place->columnExtent();
    (void)place->rowHeaderCells();
    (void)place->columnHeaderCells();
    (void)cell->text(QAccessible::Name);
    (void)cell->state();
    (void)cell->rect();
    const int rows = table->rowCount();
    const int columns = table->columnCount();
    if (row >= 0 && row < rows && column >= 0 && column < columns) {
        FUZZ_CHECK(place->rowIndex() == row && place->columnIndex() == column);
        // Every cell has an index, at any row, and right after a client asked it, it leads back.
        const int index = iface->indexOfChild(cell);
        FUZZ_CHECK(index >= 0 && index % columns == column && index < iface->childCount());
        FUZZ_CHECK(iface->child(index) == cell);
    } else if (!(row == 0 && rows == 0 && cell->role() == QAccessible::ColumnHeader)) {
        FUZZ_CHECK(place->rowIndex() == -1 && place->columnIndex() == -1);
        FUZZ_CHECK(place->rowExtent() == 0 && place->columnExtent() == 0 && !place->isSelected());
    }
}

// A line edit's text as a client reads and edits it, at offsets near its ends and the ends of int:
// every answer lies within the text.
void driveText(QAccessibleInterface* field, Input& in)
{
    QAccessibleTextInterface* text = field ? field->textInterface() : nullptr;
    FUZZ_CHECK(text != nullptr);
    const int length = text->characterCount();
    const int a = in.near(length);
    const int b = in.near(length);
    int start = 0;
    int end = 0;
    const auto type = static_cast<QAccessible::TextBoundaryType>(in.byte() % 6);
    QString unit;
    switch (in.byte() % 9) {
    case 0: unit = text->textAtOffset(a, type, &start, &end); break;
    case 1: unit = text->textBeforeOffset(a, type, &start, &end); break;
    case 2: unit = text->textAfterOffset(a, type, &start, &end); break;
    case 3:
        unit = text->text(a, b);
        FUZZ_CHECK(unit.size() <= length);
        return;
    case 4:
        text->setSelection(0, a, b);
        text->selection(0, &start, &end);
        FUZZ_CHECK(0 <= start && start <= end && end <= length);
        return;
    case 5:
        text->setCursorPosition(a);
        FUZZ_CHECK(text->cursorPosition() >= 0 && text->cursorPosition() <= length);
        return;
    case 6:
        (void)text->characterRect(a);
        (void)text->attributes(a, &start, &end);
        return;
    case 7:
        if (QAccessibleEditableTextInterface* editable = field->editableTextInterface()) {
            if (in.byte() & 1)
                editable->replaceText(a, b, QStringLiteral("1-"));
            else
                editable->deleteText(a, b);
        }
        return;
    default:
        text->removeSelection(in.byte() % 2);
        (void)text->selectionCount();
        return;
    }
    if (start < 0) {
        FUZZ_CHECK(start == -1 && end == -1 && unit.isEmpty());
        return;
    }
    FUZZ_CHECK(start <= end && end <= length && unit.size() == end - start);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzApplication("fuzz_accessible_table");
    static const TestProgramBudget budget;
    // As an accessibility client's arrival does: the list then sends its events, to the checker.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QAccessible::installUpdateHandler(&checkEvent);
    // Every move announced at once, while the input's state is still the one that made it.
    ListViewMoveAnnouncer::setPacing({0, 0});
    // One list made, shown and freed here loads the fonts and styles, which Qt then keeps.
    auto warmUp = makeList(true);
    warmUp->Widget()->show();
    QApplication::processEvents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    auto list = makeList(in.byte() & 1);
    auto spinEdit = std::make_unique<TCSpinEdit>(nullptr);
    spinEdit->SetText("10000");
    ListViewControl* control = list->Control();
    list->Widget()->show();
    control->setFocus();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    FUZZ_CHECK(iface && iface->tableInterface());
    QAccessibleTableInterface* table = iface->tableInterface();
    auto* accessible = dynamic_cast<ListViewAccessible*>(iface);
    FUZZ_CHECK(accessible != nullptr);
    std::vector<QAccessible::Id> held; // cells a client keeps, by id: they may go meanwhile

    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const int rows = table->rowCount();
        const int columns = table->columnCount();
        switch (in.byte() % 14) {
        case 0: setCount(list.get(), in.near(rows)); break;
        case 1:
            list->SetViewStyle(list->ViewStyle() == vsReport ? vsList : vsReport);
            break;
        case 2: control->scrollToRow(in.near(rows)); break;
        case 3: control->setCurrentRow(in.near(rows)); break;
        case 4: control->setSelectedRow(in.near(rows)); break;
        case 5: {
            static const int keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_F2, Qt::Key_Escape};
            pressKey(control->editor() ? static_cast<QWidget*>(control->editor()) : control, keys[in.byte() % 7]);
            break;
        }
        case 6: checkCell(iface, in.near(rows), in.near(columns)); break;
        case 7: checkIndex(iface, in.near(qint64(rows) * columns)); break;
        case 8: {
            // A walk of the children, as a review of the screen makes.
            const int count = iface->childCount();
            for (int index = 0; index < count; ++index) {
                QAccessibleInterface* child = iface->child(index);
                FUZZ_CHECK(child != nullptr);
                FUZZ_CHECK(iface->indexOfChild(child) == index);
            }
            break;
        }
        case 9: {
            QAccessibleInterface* cell = table->cellAt(in.near(rows), in.near(columns));
            held.push_back(QAccessible::uniqueId(cell));
            break;
        }
        case 10:
            for (QAccessible::Id id : held) {
                if (QAccessibleInterface* cell = QAccessible::accessibleInterface(id)) {
                    (void)cell->text(QAccessible::Name);
                    (void)cell->state();
                    const int index = iface->indexOfChild(cell);
                    if (index >= 0)
                        FUZZ_CHECK(iface->child(index) == cell);
                }
            }
            break;
        case 12: driveText(QAccessible::queryAccessibleInterface(spinEdit->Editor()), in); break;
        case 13:
            if (QLineEdit* editor = control->editor())
                driveText(QAccessible::queryAccessibleInterface(editor), in);
            break;
        default: {
            const int row = in.near(rows);
            (void)table->isRowSelected(row);
            (void)table->columnDescription(in.near(columns));
            (void)table->selectedCells();
            (void)(in.byte() & 1 ? table->selectRow(row) : table->unselectRow(row));
            (void)iface->focusChild();
            (void)iface->childAt(in.int32(), in.int32());
            break;
        }
        }
        FUZZ_CHECK(accessible->cachedCellCount() <= ListViewAccessible::kMaxCachedCells);
    }
    list.reset();
    spinEdit.reset();
    QApplication::processEvents();
    return 0;
}
