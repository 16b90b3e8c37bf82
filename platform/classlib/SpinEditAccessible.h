#pragma once

#include "AccessibleLineEdit.h"
#include "Spin.h"

// A spin edit to accessibility clients: a spin box instead of Qt's plain line edit. Its value is
// the integer its text holds, read without the side effect of Value() (which would replace a bad
// text), and its text stays readable, selectable and editable as a line edit's is (an edit from
// outside is a paste: the text may then hold anything, which Value copes with). The two buttons
// are its children. Made by the factory that TCSpinEdit installs, for the editors of spin edits only.
class TCSpinEdit::Accessible final : public AccessibleLineEdit, public QAccessibleValueInterface {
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

    using AccessibleLineEdit::text;

private:
    // nullptr once the spin edit has gone and only its editor is left.
    TCSpinEdit* spinEdit() const { return TCSpinEdit::ofEditor(editor()); }
    QVariant limit(bool maximum) const;
};
