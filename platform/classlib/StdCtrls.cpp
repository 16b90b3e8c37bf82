#include "StdCtrls.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Return and keypad Enter click the focused button, as Space does. QPushButton does that only for
// a default or auto-default button, which the style draws with a heavier frame. A held key clicks
// once: each click may start a long fill, and repeats would queue up behind it.
class PushButton final : public QPushButton {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!event->isAutoRepeat())
                click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

} // namespace

TLabel::TLabel(TComponent* owner)
    : TControl(owner, new QLabel)
{
    QLabel* widget = label();
    widget->setTextFormat(Qt::PlainText);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    widget->setMargin(0);
    widget->setIndent(0);
    widget->setWordWrap(false);
    adjustSize();
}

QLabel* TLabel::label() const { return static_cast<QLabel*>(Widget()); }

void TLabel::SetCaption(AnsiString caption)
{
    m_caption = std::move(caption);
    label()->setText(QString::fromStdString(m_caption));
    adjustSize();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    announceCaption();
#endif
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
void TLabel::announceCaption()
{
    // A label that another label names shows a value (the time a fill took): a screen reader
    // hears the new one with what it means, "Time [ticks]: 123", wherever the focus is.
    if (!QAccessible::isActive() || m_caption.empty())
        return;
    QAccessibleInterface* self = QAccessible::queryAccessibleInterface(label());
    if (!self)
        return;
    const auto labels = self->relations(QAccessible::Label); // the labels that name it
    if (labels.isEmpty() || !labels.front().first)
        return;
    QAccessibleAnnouncementEvent event(label(), labels.front().first->text(QAccessible::Name) + u' ' + label()->text());
    QAccessible::updateAccessibility(&event);
}
#endif

TWinControl* TLabel::FocusControl() const
{
    // The buddy is held by a QPointer: it turns null when the control frees its widget.
    return label()->buddy() ? m_focusControl : nullptr;
}

void TLabel::SetFocusControl(TWinControl* control)
{
    m_focusControl = control;
    m_labelFor = nullptr;
    label()->setBuddy(control ? control->FocusWidget() : nullptr);
}

TControl* TLabel::LabelFor() const { return label()->buddy() ? m_labelFor : nullptr; }

void TLabel::SetLabelFor(TControl* control)
{
    // Qt relates a label to its buddy for screen readers (labelled-by and label-for); a buddy that
    // cannot take the focus just has no shortcut to move it there.
    m_labelFor = control;
    m_focusControl = nullptr;
    label()->setBuddy(control ? control->Widget() : nullptr);
}

void TLabel::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    adjustSize();
}

void TLabel::SetWidth(int width)
{
    if (!m_autoSize)
        TControl::SetWidth(width);
}

void TLabel::SetHeight(int height)
{
    if (!m_autoSize)
        TControl::SetHeight(height);
}

void TLabel::FontChanged() { adjustSize(); }

void TLabel::adjustSize()
{
    if (!m_autoSize)
        return;
    // Measured as the text is drawn: one line, the advance of its characters and the font's
    // line height. An empty caption measures as a space so that the label stays findable.
    const QFontMetrics metrics(label()->font());
    const QString text = m_caption.empty() ? QStringLiteral(" ") : label()->text();
    Widget()->resize(metrics.horizontalAdvance(text), metrics.height());
}

TButton::TButton(TComponent* owner)
    : TWinControl(owner, new PushButton)
{
    button()->setAutoDefault(false);
    m_backLinks.connect(button(), &QPushButton::clicked, [this] {
        Dispatch([this] {
            if (OnClick)
                OnClick(this);
        });
    });
}

QPushButton* TButton::button() const { return static_cast<QPushButton*>(Widget()); }

void TButton::SetCaption(AnsiString caption)
{
    m_caption = std::move(caption);
    button()->setText(QString::fromStdString(m_caption));
}

void TButton::Click() { button()->click(); }

TCheckBox::TCheckBox(TComponent* owner)
    : TWinControl(owner, new QCheckBox)
{
    m_backLinks.connect(checkBox(), &QCheckBox::toggled, [this] {
        Dispatch([this] {
            if (OnClick)
                OnClick(this);
        });
    });
}

QCheckBox* TCheckBox::checkBox() const { return static_cast<QCheckBox*>(Widget()); }

void TCheckBox::SetCaption(AnsiString caption)
{
    m_caption = std::move(caption);
    checkBox()->setText(QString::fromStdString(m_caption));
}

bool TCheckBox::Checked() const { return checkBox()->isChecked(); }
void TCheckBox::SetChecked(bool checked) { checkBox()->setChecked(checked); }
