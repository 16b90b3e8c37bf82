#pragma once

#include "BackLinks.h"
#include "Controls.h"

#include <cstdint>
#include <limits>
#include <optional>

class QLineEdit;
class QToolButton;

// An integer spin edit: a one-line editor with up and down buttons at its right, inside its frame.
//
// The text is what counts: Value reads it, SetValue and the steps write it, and OnChange follows
// every change of it (each keystroke that changes it, each step, each change by the program).
// Typed characters other than digits and signs are refused, but pasted text can still hold
// anything, so Value copes with any text.
//
// MinValue and MaxValue limit the value only when they differ; while they are equal (0 and 0 by
// default) any signed 32-bit value is allowed.
class TCSpinEdit : public TWinControl {
public:
    explicit TCSpinEdit(TComponent* owner);

    // The integer the text holds, within the limits. A text that holds no integer, or one beyond
    // the signed 32-bit range, is replaced by the text of MinValue (which raises OnChange once
    // more), and MinValue is returned. The text is parsed when it changes, not here, so a fill
    // that reads the value before every row pays a few nanoseconds a read.
    int Value();
    // Writes the decimal text of value, within the limits; raises OnChange when the text changes.
    void SetValue(int value);

    AnsiString Text() const;
    void SetText(const AnsiString& text);

    // The step of the buttons and of the Up and Down keys (of either block, whatever the modifiers:
    // Shift, Ctrl and Alt step as well); steps beyond the 32-bit range stop at its end.
    int Increment() const { return m_increment; }
    void SetIncrement(int increment) { m_increment = increment; }
    int MinValue() const { return m_minValue; }
    void SetMinValue(int minValue);
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int maxValue);

    // One step up or down, as a click on a button does.
    void UpClick();
    void DownClick();

    // The editor is the control's widget, and what takes the focus; the buttons never do.
    QLineEdit* Editor() const;
    QToolButton* UpButton() const { return m_upButton; }
    QToolButton* DownButton() const { return m_downButton; }

    TNotifyEvent OnChange;

    // A held button repeats its step: first after this long, then at this interval.
    static constexpr int RepeatDelayMs = 400;
    static constexpr int RepeatIntervalMs = 100;
    static constexpr int ButtonWidthPx = 15;

private:
    class LineEdit;
    class Accessible;

    // The spin edit of one of its editors; nullptr once it has gone and left the editor behind.
    static TCSpinEdit* ofEditor(const QLineEdit* editor);

    // The value limited to MinValue .. MaxValue while they differ.
    int checkValue(int64_t value) const;
    void stepBy(int64_t delta);
    void layoutButtons();
    // Leaving the editor puts a value beyond the limits back within them.
    void editingLeft();
    // Called first on every change of the editor's text, before OnChange.
    void textChanged();
    // m_value from the text's value and the limits, after a change of either.
    void updateValue();
    // Value's rare path, kept out of the per-row read: a text with no value becomes MinValue's.
    [[gnu::noinline, gnu::cold]] int putMinValueBack();

    QToolButton* m_upButton = nullptr;
    QToolButton* m_downButton = nullptr;
    int m_increment = 1;
    int m_minValue = 0;
    int m_maxValue = 0;
    // What the editor's text holds, as TryStrToInt reads it; kept up to date by textChanged.
    std::optional<int32_t> m_textValue = 0;
    // What Value returns while the text holds a value: that value within the limits. Worked out
    // when the text or a limit changes, not by each read, as a fill reads it before every row.
    std::optional<int> m_value = 0;
    BackLinks m_backLinks;
};

// Inline: a fill reads it before every row.
inline int TCSpinEdit::Value()
{
    if (!m_value) [[unlikely]]
        return putMinValueBack();
    return *m_value;
}

inline int TCSpinEdit::checkValue(int64_t value) const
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
