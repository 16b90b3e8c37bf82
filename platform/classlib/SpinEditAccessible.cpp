#include "SpinEditAccessible.h"

#include "StrToInt.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

TCSpinEdit::Accessible::Accessible(QLineEdit* editor) : AccessibleLineEdit(editor, QAccessible::SpinBox) {}

QString TCSpinEdit::Accessible::text(QAccessible::Text t) const { return AccessibleLineEdit::text(t); }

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
    return AccessibleLineEdit::interface_cast(type);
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
