#include "SpinEditAccessible.h"

#include "StrToInt.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

TCSpinEdit::Accessible::Accessible(QLineEdit* editor) : QAccessibleWidget(editor, QAccessible::SpinBox) {}

QLineEdit* TCSpinEdit::Accessible::editor() const { return static_cast<QLineEdit*>(widget()); }

QString TCSpinEdit::Accessible::text(QAccessible::Text t) const
{
    return t == QAccessible::Value ? editor()->text() : QAccessibleWidget::text(t);
}

void TCSpinEdit::Accessible::setText(QAccessible::Text t, const QString& text)
{
    if (t == QAccessible::Value && canChange())
        editor()->setText(text);
}

QAccessible::State TCSpinEdit::Accessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = canChange();
    state.selectableText = true;
    return state;
}

QStringList TCSpinEdit::Accessible::actionNames() const
{
    return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
}

void TCSpinEdit::Accessible::doAction(const QString& action)
{
    if (TCSpinEdit* spin = spinEdit(); spin && action == increaseAction())
        spin->UpClick();
    else if (spin && action == decreaseAction())
        spin->DownClick();
    else
        QAccessibleWidget::doAction(action);
}

void* TCSpinEdit::Accessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QVariant TCSpinEdit::Accessible::currentValue() const
{
    const TCSpinEdit* spin = spinEdit();
    if (!spin)
        return {};
    const std::optional<int32_t> value = TryStrToInt(editor()->text().toStdString());
    return value ? spin->checkValue(*value) : spin->MinValue();
}

void TCSpinEdit::Accessible::setCurrentValue(const QVariant& value)
{
    TCSpinEdit* spin = spinEdit();
    bool isNumber = false;
    const double wanted = value.toDouble(&isNumber);
    if (!spin || !canChange() || !isNumber || std::isnan(wanted))
        return;
    // Limited as a double first: clients send doubles, and one beyond the 32-bit range (an infinity
    // too) must stop at the limit instead of wrapping on the way to an int.
    const double minimum = limit(false).toInt();
    const double maximum = limit(true).toInt();
    spin->SetValue(static_cast<int>(std::lround(std::clamp(wanted, minimum, maximum))));
}

QVariant TCSpinEdit::Accessible::maximumValue() const { return limit(true); }
QVariant TCSpinEdit::Accessible::minimumValue() const { return limit(false); }

QVariant TCSpinEdit::Accessible::minimumStepSize() const
{
    const TCSpinEdit* spin = spinEdit();
    return spin ? QVariant(spin->Increment()) : QVariant();
}

QVariant TCSpinEdit::Accessible::limit(bool maximum) const
{
    const TCSpinEdit* spin = spinEdit();
    if (!spin)
        return {};
    if (spin->MinValue() != spin->MaxValue())
        return maximum ? spin->MaxValue() : spin->MinValue();
    return maximum ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

bool TCSpinEdit::Accessible::canChange() const { return !editor()->isReadOnly() && editor()->isEnabled(); }

void TCSpinEdit::Accessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && editor()->hasSelectedText()) {
        *startOffset = editor()->selectionStart();
        *endOffset = *startOffset + editor()->selectionLength();
    }
}

int TCSpinEdit::Accessible::selectionCount() const { return editor()->hasSelectedText() ? 1 : 0; }

void TCSpinEdit::Accessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void TCSpinEdit::Accessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        editor()->deselect();
}

void TCSpinEdit::Accessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        editor()->setSelection(startOffset, endOffset - startOffset);
}

int TCSpinEdit::Accessible::cursorPosition() const { return editor()->cursorPosition(); }
void TCSpinEdit::Accessible::setCursorPosition(int position) { editor()->setCursorPosition(position); }

QString TCSpinEdit::Accessible::text(int startOffset, int endOffset) const
{
    return editor()->text().mid(startOffset, endOffset - startOffset);
}

int TCSpinEdit::Accessible::characterCount() const { return static_cast<int>(editor()->text().size()); }

// A screen reader's review of the screen shows a text where its characters are, and the name in
// place of a text without places. QLineEdit tells the place of its cursor only: the characters
// sit at their advances from it.
QRect TCSpinEdit::Accessible::characterRect(int offset) const
{
    const QLineEdit* edit = editor();
    const QString text = edit->displayText();
    if (offset < 0 || offset >= text.size() || !edit->isVisible())
        return {};
    // A line edit's cursor rectangle is centred on the cursor.
    const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QFontMetrics metrics(edit->font());
    const int cursorX = cursor.center().x();
    const int x = cursorX + metrics.horizontalAdvance(text.left(offset)) -
                  metrics.horizontalAdvance(text.left(edit->cursorPosition()));
    const QRect rect(x, cursor.top(), metrics.horizontalAdvance(text.mid(offset, 1)), cursor.height());
    return QRect(edit->mapToGlobal(rect.topLeft()), rect.size()).intersected(
        QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()));
}

int TCSpinEdit::Accessible::offsetAtPoint(const QPoint& point) const
{
    return editor()->cursorPositionAt(editor()->mapFromGlobal(point));
}

void TCSpinEdit::Accessible::scrollToSubstring(int, int) {}

QString TCSpinEdit::Accessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

namespace {

// An offset from a client, within 0 .. length (QString::insert would pad a text with spaces up to
// an offset beyond its end).
int clampedOffset(int offset, const QString& text) { return std::clamp(offset, 0, static_cast<int>(text.size())); }

} // namespace

void TCSpinEdit::Accessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void TCSpinEdit::Accessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void TCSpinEdit::Accessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    if (!canChange())
        return;
    QString contents = editor()->text();
    const int start = clampedOffset(startOffset, contents);
    const int end = std::max(start, clampedOffset(endOffset, contents));
    editor()->setText(contents.replace(start, end - start, text));
}
