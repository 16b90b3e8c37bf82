#include "AccessibleLineEdit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

int lengthOf(const QString& text) { return static_cast<int>(text.size()); }

// An offset from a client, within 0 .. length (QString::insert would pad a text with spaces up to
// an offset beyond its end).
int clampedOffset(int offset, const QString& text) { return std::clamp(offset, 0, lengthOf(text)); }

} // namespace

AccessibleLineEdit::AccessibleLineEdit(QLineEdit* editor, QAccessible::Role role) : QAccessibleWidget(editor, role) {}

QLineEdit* AccessibleLineEdit::editor() const { return static_cast<QLineEdit*>(widget()); }

bool AccessibleLineEdit::canChange() const { return !editor()->isReadOnly() && editor()->isEnabled(); }

QString AccessibleLineEdit::text(QAccessible::Text t) const
{
    return t == QAccessible::Value ? editor()->text() : QAccessibleWidget::text(t);
}

void* AccessibleLineEdit::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void AccessibleLineEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && editor()->hasSelectedText()) {
        *startOffset = editor()->selectionStart();
        *endOffset = *startOffset + editor()->selectionLength();
    }
}

int AccessibleLineEdit::selectionCount() const { return editor()->hasSelectedText() ? 1 : 0; }

void AccessibleLineEdit::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void AccessibleLineEdit::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        editor()->deselect();
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // Within the text first: the length between two clamped offsets cannot overflow. An end
    // before the start selects backwards, as QLineEdit does for a negative length.
    const QString contents = editor()->text();
    const int start = clampedOffset(startOffset, contents);
    const int end = clampedOffset(endOffset, contents);
    editor()->setSelection(start, end - start);
}

int AccessibleLineEdit::cursorPosition() const { return editor()->cursorPosition(); }

void AccessibleLineEdit::setCursorPosition(int position)
{
    editor()->setCursorPosition(clampedOffset(position, editor()->text()));
}

QString AccessibleLineEdit::text(int startOffset, int endOffset) const
{
    const QString contents = editor()->text();
    if (endOffset == -1)
        endOffset = lengthOf(contents); // to the end, as clients ask for the whole text
    const int start = clampedOffset(startOffset, contents);
    const int end = std::max(start, clampedOffset(endOffset, contents));
    return contents.mid(start, end - start);
}

QString AccessibleLineEdit::unitAt(const QString& text, int offset, QAccessible::TextBoundaryType type, int* start,
                                   int* end)
{
    const int length = lengthOf(text);
    if (offset == -1)
        offset = length;
    *start = *end = -1;
    if (offset < 0 || offset > length)
        return {};
    QTextBoundaryFinder::BoundaryType finderType;
    switch (type) {
    case QAccessible::CharBoundary:
        finderType = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        finderType = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        finderType = QTextBoundaryFinder::Sentence;
        break;
    default:
        // One line: a line, a paragraph and the whole text are the same.
        *start = 0;
        *end = length;
        return text;
    }
    if (length == 0 || (type == QAccessible::CharBoundary && offset == length)) {
        *start = *end = offset;
        return {};
    }
    // At the end a word or sentence is the last one; elsewhere, the one that holds offset.
    QTextBoundaryFinder finder(finderType, text);
    finder.setPosition(std::min(offset, length - 1));
    const int from = finder.isAtBoundary() ? int(finder.position()) : int(finder.toPreviousBoundary());
    finder.setPosition(std::max(from, 0));
    const int to = int(finder.toNextBoundary());
    *start = std::max(from, 0);
    *end = to < 0 ? length : to;
    return text.mid(*start, *end - *start);
}

QString AccessibleLineEdit::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    if (offset == -2)
        offset = cursorPosition();
    return unitAt(editor()->text(), offset, boundaryType, startOffset, endOffset);
}

QString AccessibleLineEdit::unitBeside(int offset, QAccessible::TextBoundaryType type, Side side, int* startOffset,
                                       int* endOffset) const
{
    if (offset == -2)
        offset = cursorPosition();
    const QString contents = editor()->text();
    const int length = lengthOf(contents);
    int start = -1;
    int end = -1;
    unitAt(contents, offset, type, &start, &end);
    // Nothing before the first unit or after the last: an empty text at that end.
    const bool none = side == Side::Before ? start <= 0 : end < 0 || end >= length;
    if (none) {
        *startOffset = *endOffset = start < 0 ? -1 : side == Side::Before ? 0 : length;
        return {};
    }
    return unitAt(contents, side == Side::Before ? start - 1 : end, type, startOffset, endOffset);
}

QString AccessibleLineEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const
{
    return unitBeside(offset, boundaryType, Side::Before, startOffset, endOffset);
}

QString AccessibleLineEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    return unitBeside(offset, boundaryType, Side::After, startOffset, endOffset);
}

int AccessibleLineEdit::characterCount() const { return lengthOf(editor()->text()); }

// A screen reader's review of the screen shows a text where its characters are, and the name in
// place of a text without places. QLineEdit tells the place of its cursor only: the characters
// sit at their advances from it.
QRect AccessibleLineEdit::characterRect(int offset) const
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

int AccessibleLineEdit::offsetAtPoint(const QPoint& point) const
{
    return editor()->cursorPositionAt(editor()->mapFromGlobal(point));
}

void AccessibleLineEdit::scrollToSubstring(int, int) {}

QString AccessibleLineEdit::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void AccessibleLineEdit::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void AccessibleLineEdit::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void AccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString& text)
{
    if (!canChange())
        return;
    QString contents = editor()->text();
    const int start = clampedOffset(startOffset, contents);
    const int end = std::max(start, clampedOffset(endOffset, contents));
    editor()->setText(contents.replace(start, end - start, text));
}
