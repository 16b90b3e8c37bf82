#include "ListViewControl.h"

#include "ListViewAccessible.h"
#include "ListViewControlPrivate.h"
#include "ListViewFaults.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

// Input from the mouse, the keys and the focus. A click on the selected row that edits it is
// ListViewEditing's business; it sees the same events first.

namespace {

// Keys typed closer together than this extend one search prefix.
constexpr qint64 kTypeAheadJoinMs = 1000;

} // namespace

void ListViewControl::mousePressEvent(QMouseEvent* event)
{
    guardListViewEvent(this, [&] {
        d->pressAt(event->position().toPoint(), event->button());
        event->accept();
    });
}

void ListViewControl::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

// The second press of a double-click selects and focuses as the first did.
void ListViewControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void ListViewControl::wheelEvent(QWheelEvent* event)
{
    guardListViewEvent(this, [&] {
        d->ensureScrollBars();
        if (d->isReport()) {
            QAbstractScrollArea::wheelEvent(event);
            return;
        }
        // List style scrolls only sideways, so the wheel turns the columns.
        QCoreApplication::sendEvent(horizontalScrollBar(), event);
    });
}

void ListViewControl::keyPressEvent(QKeyEvent* event)
{
    guardListViewEvent(this, [&] {
        d->ensureScrollBars();
        const int count = d->geometry.itemCount;
        const int current = d->currentRow;
        d->measureViewport();
        const ListViewLayout& layout = d->layout();
        // Without a focused row the moving keys start from the first row in view.
        const int start = layout.topRow();
        int target = -1;
        switch (event->key()) {
        case Qt::Key_Up:
            target = current < 0 ? start : std::max(0, current - 1);
            break;
        case Qt::Key_Down:
            target = current < 0 ? start : std::min(count - 1, current + 1);
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            target = current < 0 ? start : layout.pageTarget(current, event->key() == Qt::Key_PageUp);
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = count - 1;
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (d->isReport()) {
                horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                                                  : QAbstractSlider::SliderSingleStepAdd);
                event->accept();
                return;
            }
            target = current < 0 ? start : d->sidewaysTarget(current, event->key() == Qt::Key_Right);
            break;
        case Qt::Key_F2:
            if (d->isRow(current))
                d->editing.editRow(current, ListViewEditing::Trigger::EditKey);
            event->accept();
            return;
        case Qt::Key_Space:
            // Selects the focused row (after a press on empty space), unless it goes on a typed prefix.
            if (!d->typeAheadJoins() && d->isRow(current) && event->modifiers() == Qt::NoModifier) {
                d->setSelected(current);
                event->accept();
                return;
            }
            [[fallthrough]];
        default:
            if (d->typeAhead(event))
                event->accept();
            else
                QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        if (d->isRow(target))
            d->moveFocusTo(target);
        event->accept();
    });
}

void ListViewControl::focusInEvent(QFocusEvent* event)
{
    guardListViewEvent(this, [&] {
        // The focus lands on a row: the first one when none is current, without selecting it.
        if (d->currentRow < 0 && d->isRow(0))
            d->setCurrent(0, Private::FocusNews::Later);
        d->invalidateFocusRows();
        QAbstractScrollArea::focusInEvent(event);
        // QWidget announces the control itself after this returns; the focused row comes after it.
        // Without the memory to post that, the row is announced at once: before the control, but
        // told all the same.
        if (QAccessible::isActive()
            && !postListViewCall(this, [this] { ListViewAccessible::announceFocus(this, d->currentRow); }))
            ListViewAccessible::announceFocus(this, d->currentRow);
    });
}

void ListViewControl::focusOutEvent(QFocusEvent* event)
{
    guardListViewEvent(this, [&] {
        d->invalidateFocusRows();
        QAbstractScrollArea::focusOutEvent(event);
    });
}

// ---- Private: focus moves and type-ahead ----------------------------------------------------

void ListViewControl::Private::moveFocusTo(int row)
{
    // Into view first, so that what accessibility clients hear of the move, and read back at once,
    // is about the rows in view after it, however far it went.
    q->scrollToRow(row);
    setCurrent(row);
    setSelected(row);
}

int ListViewControl::Private::sidewaysTarget(int current, bool right)
{
    const int rows = listLayout.rowsPerColumn();
    const int count = geometry.itemCount;
    if (!right)
        return current >= rows ? current - rows : current;
    if (qint64(current) + rows < count)
        return current + rows;
    // The next column is shorter: its last row, so Right moves on as long as there is a column.
    return current / rows < (count - 1) / rows ? count - 1 : current;
}

bool ListViewControl::Private::typeAheadJoins() const
{
    return typeAheadTimer.isValid() && typeAheadTimer.elapsed() < kTypeAheadJoinMs;
}

bool ListViewControl::Private::typeAhead(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    const bool joins = typeAheadJoins();
    typeAheadTimer.start();
    typeAheadPrefix = joins ? typeAheadPrefix + text : text;
    const int count = geometry.itemCount;
    if (!source || count == 0)
        return true;
    // A new search looks past the current row, so typing the same letter again moves on; a longer
    // prefix may still match the current row. The source does the search: an owner-data source
    // answers -1 at once instead of building every row.
    const int from = joins ? std::max(currentRow, 0) : (currentRow < 0 || currentRow >= count - 1 ? 0 : currentRow + 1);
    const int found = source->findCaption(from, typeAheadPrefix);
    if (isRow(found))
        moveFocusTo(found);
    return true;
}

int ListViewControl::Private::pressAt(const QPoint& pos, Qt::MouseButton button)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return -1;
    const int row = q->rowAt(pos);
    if (row < 0) {
        // Empty space deselects and keeps the focused row, so the keys go on from there.
        setSelected(-1);
        return -1;
    }
    moveFocusTo(row);
    return row;
}
