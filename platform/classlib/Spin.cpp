#include "Spin.h"

#include "StrToInt.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <optional>

// The editor is the control's widget; the buttons are its children, over the right end of its
// text area, which the text margin keeps clear.
class TCSpinEdit::LineEdit : public QLineEdit {
public:
    explicit LineEdit(TCSpinEdit* spinEdit) : m_spinEdit(spinEdit) {}

    void detach() { m_spinEdit = nullptr; }

    // Accessibility clients see a spin box (Accessible, below) instead of Qt's plain line edit.
    class Accessible;
    static QAccessibleInterface* createAccessible(const QString& className, QObject* object);

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_spinEdit && event->modifiers() == Qt::NoModifier) {
            if (event->key() == Qt::Key_Up) {
                m_spinEdit->UpClick();
                return;
            }
            if (event->key() == Qt::Key_Down) {
                m_spinEdit->DownClick();
                return;
            }
        }
        if (refusesTypedText(*event)) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QLineEdit::resizeEvent(event);
        if (m_spinEdit)
            m_spinEdit->layoutButtons();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        if (m_spinEdit)
            m_spinEdit->editingLeft();
    }

private:
    // Printable characters other than digits and signs; control keys and shortcuts pass.
    static bool refusesTypedText(const QKeyEvent& event)
    {
        if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString text = event.text();
        for (QChar c : text) {
            if (c.isPrint() && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-')
                return true;
        }
        return false;
    }

    TCSpinEdit* m_spinEdit;
};

// A spin box to accessibility clients: its value is the integer its text holds, read without the
// side effect of Value() (which would replace a bad text), and its text stays readable as a line
// edit's is. The two buttons are its children.
class TCSpinEdit::LineEdit::Accessible final : public QAccessibleWidget,
                                               public QAccessibleValueInterface,
                                               public QAccessibleTextInterface {
public:
    explicit Accessible(LineEdit* editor) : QAccessibleWidget(editor, QAccessible::SpinBox) {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? editor()->text() : QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t == QAccessible::Value)
            editor()->setText(text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !editor()->isReadOnly();
        state.selectableText = true;
        return state;
    }
    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString& action) override
    {
        if (TCSpinEdit* spinEdit = editor()->m_spinEdit; spinEdit && action == increaseAction())
            spinEdit->UpClick();
        else if (spinEdit && action == decreaseAction())
            spinEdit->DownClick();
        else
            QAccessibleWidget::doAction(action);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleValueInterface
    QVariant currentValue() const override
    {
        const TCSpinEdit* spinEdit = editor()->m_spinEdit;
        if (!spinEdit)
            return {};
        const std::optional<int32_t> value = TryStrToInt(editor()->text().toStdString());
        return value ? spinEdit->checkValue(*value) : spinEdit->MinValue();
    }
    void setCurrentValue(const QVariant& value) override
    {
        if (TCSpinEdit* spinEdit = editor()->m_spinEdit)
            spinEdit->SetValue(value.toInt());
    }
    QVariant maximumValue() const override { return limit(true); }
    QVariant minimumValue() const override { return limit(false); }
    QVariant minimumStepSize() const override
    {
        const TCSpinEdit* spinEdit = editor()->m_spinEdit;
        return spinEdit ? QVariant(spinEdit->Increment()) : QVariant();
    }

    // QAccessibleTextInterface, over the line edit
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && editor()->hasSelectedText()) {
            *startOffset = editor()->selectionStart();
            *endOffset = *startOffset + editor()->selectionLength();
        }
    }
    int selectionCount() const override { return editor()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            editor()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            editor()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return editor()->cursorPosition(); }
    void setCursorPosition(int position) override { editor()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return editor()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(editor()->text().size()); }
    // FIXME: QLineEdit tells the place of its cursor only, not that of any character.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint& point) const override
    {
        return editor()->cursorPositionAt(editor()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    LineEdit* editor() const { return static_cast<LineEdit*>(widget()); }

    QVariant limit(bool maximum) const
    {
        const TCSpinEdit* spinEdit = editor()->m_spinEdit;
        if (!spinEdit)
            return {};
        if (spinEdit->MinValue() != spinEdit->MaxValue())
            return maximum ? spinEdit->MaxValue() : spinEdit->MinValue();
        return maximum ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    }
};

QAccessibleInterface* TCSpinEdit::LineEdit::createAccessible(const QString& className, QObject* object)
{
    // The editor declares no meta-object of its own, so Qt asks by its base's name.
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    auto* editor = dynamic_cast<LineEdit*>(object);
    return editor ? new Accessible(editor) : nullptr;
}

namespace {

QToolButton* makeSpinButton(QWidget* parent, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAccessibleName(arrow == Qt::UpArrow ? QStringLiteral("Up") : QStringLiteral("Down"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(TCSpinEdit::RepeatDelayMs);
    button->setAutoRepeatInterval(TCSpinEdit::RepeatIntervalMs);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

} // namespace

TCSpinEdit::TCSpinEdit(TComponent* owner)
    : TWinControl(owner, new LineEdit(this))
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&LineEdit::createAccessible);
        return true;
    }();
    (void)accessibleInstalled;
    QLineEdit* editor = Editor();
    editor->setText(QStringLiteral("0"));
    editor->setTextMargins(0, 0, ButtonWidthPx, 0);
    m_upButton = makeSpinButton(editor, Qt::UpArrow);
    m_downButton = makeSpinButton(editor, Qt::DownArrow);
    // A step on the press, as the platform's spin buttons do, and again on every repeat (the
    // button emits pressed again each time its repeat timer fires).
    QObject::connect(m_upButton, &QToolButton::pressed, editor, [this] {
        Editor()->setFocus(Qt::MouseFocusReason);
        UpClick();
    });
    QObject::connect(m_downButton, &QToolButton::pressed, editor, [this] {
        Editor()->setFocus(Qt::MouseFocusReason);
        DownClick();
    });
    QObject::connect(editor, &QLineEdit::textChanged, editor, [this, editor] {
        // Screen readers hear the new value; a test per change while none listens.
        if (QAccessible::isActive()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor);
            if (QAccessibleValueInterface* value = accessible ? accessible->valueInterface() : nullptr) {
                QAccessibleValueChangeEvent event(editor, value->currentValue());
                QAccessible::updateAccessibility(&event);
            }
        }
        Dispatch([this] {
            if (OnChange)
                OnChange(this);
        });
    });
    SetBounds(0, 0, 65, 22);
    layoutButtons();
}

TCSpinEdit::~TCSpinEdit()
{
    // The editor outlives this object by the base destructor; it must not call back into it.
    static_cast<LineEdit*>(Widget())->detach();
}

QLineEdit* TCSpinEdit::Editor() const { return static_cast<QLineEdit*>(Widget()); }

AnsiString TCSpinEdit::Text() const { return Editor()->text().toStdString(); }

void TCSpinEdit::SetText(const AnsiString& text) { Editor()->setText(QString::fromStdString(text)); }

int TCSpinEdit::checkValue(int64_t value) const
{
    if (m_minValue != m_maxValue) {
        if (value < m_minValue)
            return m_minValue;
        if (value > m_maxValue)
            return m_maxValue;
    }
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int>(value);
}

int TCSpinEdit::Value()
{
    const std::optional<int32_t> value = TryStrToInt(Text());
    if (!value) {
        // Reentrant: an OnChange raised here may read Value again and finds the new text.
        const int minValue = m_minValue;
        SetText(IntToStr(minValue));
        return minValue;
    }
    return checkValue(*value);
}

void TCSpinEdit::SetValue(int value) { SetText(IntToStr(checkValue(value))); }

void TCSpinEdit::SetMinValue(int minValue) { m_minValue = minValue; }
void TCSpinEdit::SetMaxValue(int maxValue) { m_maxValue = maxValue; }

void TCSpinEdit::stepBy(int64_t delta)
{
    // Summed in 64 bits so that a step past the 32-bit range stops at its end instead of wrapping.
    const int64_t current = Value();
    SetValue(checkValue(current + delta));
}

void TCSpinEdit::UpClick() { stepBy(m_increment); }
void TCSpinEdit::DownClick() { stepBy(-int64_t(m_increment)); }

void TCSpinEdit::layoutButtons()
{
    if (!m_upButton)
        return;
    QLineEdit* editor = Editor();
    // Inside the editor's frame, stacked at its right end.
    constexpr int framePx = 2;
    const int x = editor->width() - framePx - ButtonWidthPx;
    const int innerHeight = std::max(2, editor->height() - 2 * framePx);
    const int upHeight = innerHeight / 2;
    m_upButton->setGeometry(x, framePx, ButtonWidthPx, upHeight);
    m_downButton->setGeometry(x, framePx + upHeight, ButtonWidthPx, innerHeight - upHeight);
}

void TCSpinEdit::editingLeft()
{
    if (m_minValue == m_maxValue)
        return;
    const std::optional<int32_t> value = TryStrToInt(Text());
    if (value && checkValue(*value) != *value)
        SetValue(*value);
}
