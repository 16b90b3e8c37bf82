#pragma once

#include <QAccessibleWidget>

class QLineEdit;

// A QLineEdit's text to accessibility clients, readable, selectable and editable as Qt's own line
// edit's is, for the line edits that need an interface of their own (a spin edit, a list's caption
// editor). Every call answers at once, bounded by the text's length, whatever offsets a client
// sends: offsets outside the text are clamped or refused, a range never walks past the text's end,
// and no arithmetic on two offsets can overflow. Qt's default textAtOffset() (Qt 6.4) loops for
// ever at the text's end with a word or sentence boundary; the boundaries here are found with
// QTextBoundaryFinder, one step at a time.
class AccessibleLineEdit : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    AccessibleLineEdit(QLineEdit* editor, QAccessible::Role role);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface, as a paste into the line edit. Nothing while the editor
    // is read-only or disabled.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

    // The unit of text (a character, word, sentence, or the whole line) around offset in text:
    // [*start, *end). Offset -1 is the text's end; an offset outside 0 .. length gives an empty
    // text at -1, -1. Public for tests.
    static QString unitAt(const QString& text, int offset, QAccessible::TextBoundaryType type, int* start, int* end);

protected:
    QLineEdit* editor() const;
    bool canChange() const;

private:
    enum class Side { Before, After };
    // The unit just before, or just after, the one at offset.
    QString unitBeside(int offset, QAccessible::TextBoundaryType type, Side side, int* startOffset, int* endOffset) const;
};
