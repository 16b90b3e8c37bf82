#include "Spin.h"

#include "SpinEditAccessible.h"
#include "StrToInt.h"

#include <QAccessible>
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
    void setSpinEdit(BackLink<TCSpinEdit> spinEdit) { m_spinEdit = spinEdit; }
    TCSpinEdit* spinEdit() const { return m_spinEdit.get(); }

    // Accessibility clients see a spin box (TCSpinEdit::Accessible) instead of Qt's plain line edit.
    static QAccessibleInterface* createAccessible(const QString& className, QObject* object);

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Up and Down step whatever the modifiers (Shift, Ctrl, Alt), and so do the keypad's
        // arrows (Num Lock off), which come with KeypadModifier.
        if (TCSpinEdit* spin = spinEdit()) {
            if (event->key() == Qt::Key_Up) {
                spin->UpClick();
                return;
            }
            if (event->key() == Qt::Key_Down) {
                spin->DownClick();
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
        if (TCSpinEdit* spin = spinEdit())
            spin->layoutButtons();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        if (TCSpinEdit* spin = spinEdit())
            spin->editingLeft();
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

    BackLink<TCSpinEdit> m_spinEdit;
};

QAccessibleInterface* TCSpinEdit::LineEdit::createAccessible(const QString& className, QObject* object)
{
    // The editor declares no meta-object of its own, so Qt asks by its base's name.
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    auto* editor = dynamic_cast<LineEdit*>(object);
    return editor ? new TCSpinEdit::Accessible(editor) : nullptr;
}

TCSpinEdit* TCSpinEdit::ofEditor(const QLineEdit* editor)
{
    return static_cast<const LineEdit*>(editor)->spinEdit();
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
    : TWinControl(owner, new LineEdit)
{
    static_cast<LineEdit*>(Widget())->setSpinEdit(m_backLinks.to(this));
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
    // A step on the press, not on the release, and again on every repeat (the button emits
    // pressed again each time its repeat timer fires).
    m_backLinks.connect(m_upButton, &QToolButton::pressed, [this] {
        Editor()->setFocus(Qt::MouseFocusReason);
        UpClick();
    });
    m_backLinks.connect(m_downButton, &QToolButton::pressed, [this] {
        Editor()->setFocus(Qt::MouseFocusReason);
        DownClick();
    });
    // Connected before anyone else can connect, so the parsed value is current for every receiver.
    m_backLinks.connect(editor, &QLineEdit::textChanged, [this, editor] {
        textChanged();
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

QLineEdit* TCSpinEdit::Editor() const { return static_cast<QLineEdit*>(Widget()); }

AnsiString TCSpinEdit::Text() const { return Editor()->text().toStdString(); }

void TCSpinEdit::SetText(const AnsiString& text) { Editor()->setText(QString::fromStdString(text)); }

void TCSpinEdit::textChanged()
{
    m_textValue = TryStrToInt(Text());
    updateValue();
}

void TCSpinEdit::updateValue()
{
    m_value = m_textValue ? std::optional<int>(checkValue(*m_textValue)) : std::nullopt;
}

int TCSpinEdit::putMinValueBack()
{
    // Reentrant: an OnChange raised here may read Value again and finds the new text.
    const int minValue = m_minValue;
    SetText(IntToStr(minValue));
    return minValue;
}

void TCSpinEdit::SetValue(int value) { SetText(IntToStr(checkValue(value))); }

void TCSpinEdit::SetMinValue(int minValue)
{
    m_minValue = minValue;
    updateValue();
}

void TCSpinEdit::SetMaxValue(int maxValue)
{
    m_maxValue = maxValue;
    updateValue();
}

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
    const std::optional<int32_t> value = m_textValue;
    if (value && checkValue(*value) != *value)
        SetValue(*value);
}
