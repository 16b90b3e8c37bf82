#pragma once

#include "BackLinks.h"
#include "Controls.h"

class QCheckBox;
class QLabel;
class QPushButton;

class TWinControl;

// A line of text on the form's background. With AutoSize (the default) it takes the size of its
// text in its font; an empty caption keeps the size of one space, so the label never shrinks to nothing.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(AnsiString caption);

    // The control the label stands for, or nullptr (the default). Screen readers name that
    // control after the caption (the label is its Qt buddy, and Qt names a widget after the label
    // whose buddy it is); an & in the caption makes Alt with the next letter focus it. Reads
    // nullptr again once the control has been freed.
    TWinControl* FocusControl() const;
    void SetFocusControl(TWinControl* control);

    // The control the label names for screen readers without taking the focus for it: a label that
    // shows a figure, say, is then read with what the figure means. A label stands for one control:
    // setting this clears FocusControl, and setting FocusControl clears this. Reads nullptr again
    // once the control has been freed.
    TControl* LabelFor() const;
    void SetLabelFor(TControl* control);

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);

    // While AutoSize is on, the text decides the size and these do nothing.
    void SetWidth(int width) override;
    void SetHeight(int height) override;

protected:
    void FontChanged() override;

private:
    QLabel* label() const;
    void adjustSize();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Announces the new caption to accessibility clients where another label names this one.
    void announceCaption();
#endif

    AnsiString m_caption;
    bool m_autoSize = true;
    // Valid while the label's buddy widget lives; at most one of them is set.
    TWinControl* m_focusControl = nullptr;
    TControl* m_labelFor = nullptr;
};

// A push button: OnClick when the user clicks it or presses Space, Return or keypad Enter while it
// has the focus.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(AnsiString caption);

    // Raises OnClick as a click of the user does.
    void Click();

    TNotifyEvent OnClick;

private:
    QPushButton* button() const;

    AnsiString m_caption;
    BackLinks m_backLinks;
};

// A check box with its caption at the right: OnClick on every change of Checked, by the user or
// by the program.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(AnsiString caption);

    bool Checked() const;
    void SetChecked(bool checked);

    TNotifyEvent OnClick;

private:
    QCheckBox* checkBox() const;

    AnsiString m_caption;
    BackLinks m_backLinks;
};
