#pragma once

#include "Spin.h"

#include <QAccessibleWidget>

// A spin edit to accessibility clients: a spin box instead of Qt's plain line edit. Its value is
// the integer its text holds, read without the side effect of Value() (which would replace a bad
// text), and its text stays readable, selectable and editable as a line edit's is. The two buttons
// are its children. Made by the factory that TCSpinEdit installs, for the editors of spin edits only.
class TCSpinEdit::Accessible final : public QAccessibleWidget,
                                     public QAccessibleValueInterface,
                                     public QAccessibleTextInterface,
                                     public QAccessibleEditableTextInterface {
public:
    explicit Accessible(QLineEdit* editor);

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleValueInterface
    QVariant currentValue() const override;
    // Rounded to the nearest integer and limited to minimumValue() .. maximumValue(); a value that
    // is no number (NaN, a text) is ignored, and so is any value while the editor is read-only or
    // disabled.
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // QAccessibleTextInterface, over the line edit
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface, as a paste into the line edit: the text may then hold
    // anything, which Value copes with. Nothing while the editor is read-only or disabled.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    QLineEdit* editor() const;
    // nullptr once the spin edit has gone and only its editor is left.
    TCSpinEdit* spinEdit() const { return TCSpinEdit::ofEditor(editor()); }
    QVariant limit(bool maximum) const;
    bool canChange() const;
};
