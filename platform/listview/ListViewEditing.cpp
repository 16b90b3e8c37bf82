#include "ListViewEditing.h"

#include "ListViewFaults.h"
#include "ListViewRowPainter.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTimerEvent>

#include <utility>

ListViewEditing::ListViewEditing(ListViewControl* control)
    : m_control(control)
    , m_editor(control->viewport(), control)
{
    connect(&m_editor, &ListViewCaptionEditor::finished, this, &ListViewEditing::editorFinished);
    connect(&m_editor, &ListViewCaptionEditor::focusChanged, this,
            [this] { guardListViewEvent(m_control, [this] { m_control->invalidateFocusRows({}); }); });
    // Installed after QAbstractScrollArea's own viewport filter, so this one sees an event first,
    // before the control handles it.
    control->installEventFilter(this);
    control->viewport()->installEventFilter(this);
}

void ListViewEditing::editRow(int row, Trigger trigger)
{
    switch (trigger) {
    case Trigger::Request:
    case Trigger::EditKey:
        open(row);
        return;
    case Trigger::SelectedClicked:
        // Wait out the double-click interval: a double-click on the row is no edit.
        m_delayedRow = row;
        m_delayTimer.start(QApplication::doubleClickInterval(), this);
        return;
    }
}

void ListViewEditing::dropDelayedEdit()
{
    m_delayTimer.stop();
    m_pressedSelectedRow = -1;
    m_delayedRow = -1;
}

void ListViewEditing::rowsRemovedFrom(int count)
{
    if (m_editor.row() >= count)
        stopEditing(End::Cancel);
    if (m_delayedRow >= count || m_pressedSelectedRow >= count)
        dropDelayedEdit();
}

void ListViewEditing::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (readOnly) {
        dropDelayedEdit();
        stopEditing(End::Cancel);
    }
}

void ListViewEditing::updateGeometry()
{
    // Scrolling keeps the edit open on its row (the editor parks outside the view meanwhile).
    if (m_editor.isOpen())
        m_editor.place(editorRect());
}

bool ListViewEditing::eventFilter(QObject* watched, QEvent* event)
{
    return guardListViewEvent(m_control, false, [&]() -> bool {
        if (watched == m_control) {
            switch (event->type()) {
            case QEvent::FocusIn:
                if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
                    // The press that brought the focus is handled next, inside the same event; after
                    // it, the control has had the focus.
                    m_focusFromPress = true;
                    m_focusFromPressEnd.start(0, this);
                }
                break;
            case QEvent::KeyPress:
            case QEvent::FocusOut:
                dropDelayedEdit();
                break;
            default:
                break;
            }
            return false;
        }
        if (watched != m_control->viewport())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool hadFocus = m_control->hasFocus() && !m_focusFromPress;
            m_focusFromPress = false;
            dropDelayedEdit();
            // Only a click on the row that was already selected in the focused control edits; the
            // click that selects or focuses does not.
            if (mouse->button() != Qt::LeftButton || !hadFocus || m_readOnly || mouse->modifiers() != Qt::NoModifier)
                break;
            const int row = m_control->rowAt(mouse->position().toPoint());
            if (row >= 0 && row == m_control->selectedRow())
                m_pressedSelectedRow = row;
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int row = std::exchange(m_pressedSelectedRow, -1);
            if (mouse->button() == Qt::LeftButton && row >= 0 && m_control->rowAt(mouse->position().toPoint()) == row)
                editRow(row, Trigger::SelectedClicked);
            break;
        }
        case QEvent::MouseButtonDblClick:
            dropDelayedEdit();
            break;
        default:
            break;
        }
        return false;
    });
}

void ListViewEditing::timerEvent(QTimerEvent* event)
{
    guardListViewEvent(m_control, [&] {
        if (event->timerId() == m_focusFromPressEnd.timerId()) {
            m_focusFromPressEnd.stop();
            m_focusFromPress = false;
            return;
        }
        if (event->timerId() != m_delayTimer.timerId()) {
            QObject::timerEvent(event);
            return;
        }
        m_delayTimer.stop();
        const int row = std::exchange(m_delayedRow, -1);
        // Still the selected and focused row of the focused control.
        if (row >= 0 && row == m_control->selectedRow() && row == m_control->currentRow() && m_control->hasFocus())
            open(row);
    });
}

void ListViewEditing::open(int row)
{
    if (m_readOnly || !m_control->source() || row < 0 || row >= m_control->itemCount() || row == m_editor.row())
        return;
    stopEditing(End::Commit);
    dropDelayedEdit();
    m_control->scrollToRow(row);
    // As read for outside readers: a row that fails opens with an empty caption.
    m_editedCaption = m_control->cell(row, 0);
    m_editor.open(row, m_editedCaption.text, m_control->columnCaption(0));
    updateGeometry();
    emit m_control->editingStarted(row);
}

void ListViewEditing::editorFinished(int row, const QString& text, bool committed)
{
    if (committed && m_control->source())
        m_control->source()->captionEdited(row, text);
    // Skips a row beyond a count that just dropped: the count change repaints that one.
    m_control->invalidateRow(row);
    m_control->invalidateFocusRows({});
    emit m_control->editingEnded(row);
}

QRect ListViewEditing::editorRect() const
{
    const QRect cellRect = m_control->cellRect(m_editor.row(), 0);
    if (cellRect.isEmpty())
        return {};
    // Over the caption's text, right of the row's image, where the style puts the text.
    const bool report = m_control->viewStyle() == ListViewControl::ViewStyle::Report;
    return ListViewRowPainter(m_control, m_control->smallIcons({}), report).captionTextRect(cellRect, m_editedCaption);
}
