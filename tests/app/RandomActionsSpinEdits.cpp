#include "RandomActionsSpinEdits.h"

#include "StrToInt.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// What a spin edit's text turns into: a text that holds no integer is replaced by "0".
std::string afterRepair(const std::string& text)
{
    return TryStrToInt(text) ? text : "0";
}

} // namespace

int RandomSpinEditActions::randomCount()
{
    const int kind = uniform(0, 19);
    if (kind < 14)
        return uniform(0, 300);
    if (kind < 17)
        return uniform(-50, -1);
    if (kind < 19)
        return uniform(301, 1500);
    return pick(std::array{0, 1, 2, 9, 10, 11, 99, 100, 101});
}

std::string RandomSpinEditActions::randomBadText()
{
    return pick(std::array<std::string, 16>{"", "x", "abc", "12x", "-", "+", "--5", "+-3", "1 2", "5.0", "0x1F",
                                             "2147483648", "-2147483649", "99999999999", "\t", "ü"});
}

void RandomSpinEditActions::clickInto(QLineEdit* editor, bool selectAll)
{
    // Somewhere in the text area, left of the spin buttons; the click places the cursor there.
    const int x = uniform(2, std::max(3, editor->width() - TCSpinEdit::ButtonWidthPx - 4));
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(x, editor->height() / 2));
    if (selectAll)
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
}

void RandomSpinEditActions::clickSpinButton()
{
    TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
    const bool up = chance(0.5);
    const int64_t before = TryStrToInt(spinEdit->Text()).value_or(0);
    m_detail << "click the " << (up ? "up" : "down") << " button of " << spinEditName(spinEdit) << " at "
             << spinEdit->Text();
    QTest::mouseClick(up ? spinEdit->UpButton() : spinEdit->DownButton(), Qt::LeftButton);
    expectStepped(spinEdit, before, up);
}

void RandomSpinEditActions::stepWithArrowKey()
{
    TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
    const bool up = chance(0.5);
    clickInto(spinEdit->Editor(), false);
    const int64_t before = TryStrToInt(spinEdit->Text()).value_or(0);
    m_detail << "key " << (up ? "Up" : "Down") << " in " << spinEditName(spinEdit) << " at " << spinEdit->Text();
    QTest::keyClick(spinEdit->Editor(), up ? Qt::Key_Up : Qt::Key_Down);
    expectStepped(spinEdit, before, up);
}

void RandomSpinEditActions::typeIntoSpinEdit()
{
    TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
    const bool selectAll = chance(0.6);
    std::string typed;
    if (chance(0.6)) {
        typed = std::to_string(randomCount());
    } else {
        const int length = uniform(1, 4);
        for (int i = 0; i < length; ++i)
            typed += pick(std::array{'0', '1', '2', '3', '5', '7', '9', '-', '+', 'a', ' ', '.'});
    }
    m_detail << "type \"" << typed << "\" into " << spinEditName(spinEdit) << " (\"" << spinEdit->Text() << "\")"
             << (selectAll ? " after Ctrl+A" : " at the clicked place");
    clickInto(spinEdit->Editor(), selectAll);
    typeText(spinEdit->Editor(), q(typed));
    // Over a selected text, plain digits (other characters are refused) end as typed.
    std::string digits;
    bool signs = false;
    for (char c : typed) {
        if (c >= '0' && c <= '9')
            digits += c;
        signs = signs || c == '-' || c == '+';
    }
    if (selectAll && !signs && !digits.empty() && digits.size() <= 9) {
        EXPECT_EQ(spinEdit->Text(), digits);
    }
}

void RandomSpinEditActions::pasteIntoSpinEdit()
{
    TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
    const bool selectAll = chance(0.7);
    std::string text;
    if (chance(0.45))
        text = randomBadText();
    else
        text = pick(std::array<std::string, 4>{"", " ", "  ", "+"}) + std::to_string(randomCount())
               + pick(std::array<std::string, 3>{"", "", " "});
    if (text.rfind("+-", 0) == 0)
        text.erase(0, 1);
    m_detail << "paste \"" << text << "\" into " << spinEditName(spinEdit) << " (\"" << spinEdit->Text() << "\")"
             << (selectAll ? " over all" : " at the clicked place");
    QGuiApplication::clipboard()->setText(q(text));
    clickInto(spinEdit->Editor(), selectAll);
    QTest::keyClick(spinEdit->Editor(), Qt::Key_V, Qt::ControlModifier);
    if (selectAll) {
        EXPECT_EQ(spinEdit->Text(), afterRepair(text));
    }
}

void RandomSpinEditActions::backspaceInSpinEdit()
{
    TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
    const bool selectAll = chance(0.4);
    const int presses = uniform(1, 3);
    m_detail << presses << " x Backspace in " << spinEditName(spinEdit) << " (\"" << spinEdit->Text() << "\")"
             << (selectAll ? " after Ctrl+A" : " at the clicked place");
    clickInto(spinEdit->Editor(), selectAll);
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(spinEdit->Editor(), Qt::Key_Backspace);
    if (selectAll) {
        EXPECT_EQ(spinEdit->Text(), "0") << "an emptied text reads 0";
    }
}

void RandomSpinEditActions::pasteHugeCount()
{
    TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
    int count = chance(0.5) ? std::numeric_limits<int32_t>::max() : uniform(1000000, std::numeric_limits<int32_t>::max());
    if (spinEdit == form->CSpinEdit2 && chance(0.3))
        count = std::numeric_limits<int32_t>::min();
    m_detail << "paste " << count << " into " << spinEditName(spinEdit);
    QGuiApplication::clipboard()->setText(QString::number(count));
    clickInto(spinEdit->Editor(), true);
    QTest::keyClick(spinEdit->Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spinEdit->Text(), std::to_string(count));
    m_model.paintCheckDue = true;
}

void RandomSpinEditActions::holdSpinButton()
{
    TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
    const bool up = chance(0.5);
    const int heldMs = uniform(550, 750);
    const int64_t before = TryStrToInt(spinEdit->Text()).value_or(0);
    m_detail << "hold the " << (up ? "up" : "down") << " button of " << spinEditName(spinEdit) << " at "
             << spinEdit->Text() << " for " << heldMs << " ms";
    QToolButton* button = up ? spinEdit->UpButton() : spinEdit->DownButton();
    QElapsedTimer held;
    held.start();
    QTest::mousePress(button, Qt::LeftButton);
    QTest::qWait(heldMs);
    const qint64 heldForMs = held.elapsed();
    QTest::mouseRelease(button, Qt::LeftButton);
    const std::optional<int32_t> after = TryStrToInt(spinEdit->Text());
    ASSERT_TRUE(after.has_value()) << spinEdit->Text();
    const auto clamp = [](int64_t value) {
        return std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    };
    // At least the press and the first repeat; at most one step per 100 ms after the first 400,
    // less Qt's coarse-timer slack (a timer may fire up to 5 % early).
    const int64_t most = 2 + (heldForMs - 380) / 95;
    const int64_t sign = up ? 1 : -1;
    const int64_t fewest = clamp(before + sign * 2);
    const int64_t farthest = clamp(before + sign * most);
    EXPECT_TRUE(std::min(fewest, farthest) <= *after && *after <= std::max(fewest, farthest))
        << "from " << before << " held " << heldForMs << " ms: " << *after;
}

void RandomSpinEditActions::expectStepped(TCSpinEdit* spinEdit, int64_t before, bool up)
{
    const int64_t stepped = std::clamp<int64_t>(before + (up ? 1 : -1), std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max());
    EXPECT_EQ(spinEdit->Text(), std::to_string(stepped)) << "one step from " << before;
}
