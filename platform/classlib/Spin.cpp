#include "Spin.h"

#include "StrToInt.h"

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

namespace {

QToolButton* makeSpinButton(QWidget* parent, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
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
    QObject::connect(editor, &QLineEdit::textChanged, editor, [this] {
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
