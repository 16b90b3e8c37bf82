// TCSpinEdit: Value on any text, OnChange on every change of the text, steps by button and key,
// the held button's repeat, and the limits.

#include "Forms.h"
#include "Spin.h"

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetClientWidth(200);
        form->SetClientHeight(100);
        spin = new TCSpinEdit(form.get());
        spin->SetParent(form.get());
        spin->SetBounds(10, 10, 65, 22);
        // As the program's handlers do: read the value on every change.
        spin->OnChange = [this](TObject* Sender) {
            EXPECT_EQ(Sender, spin);
            changes.push_back(spin->Text());
            if (readValueOnChange)
                valuesSeen.push_back(spin->Value());
        };
    }

    void show()
    {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    }

    QLineEdit* editor() const { return spin->Editor(); }

    std::unique_ptr<TForm> form;
    TCSpinEdit* spin = nullptr;
    // Puts a text in without the handler reading it (which would put "0" back at once).
    void setTextUnread(const char* text)
    {
        readValueOnChange = false;
        spin->SetText(text);
        readValueOnChange = true;
        changes.clear();
        valuesSeen.clear();
    }

    std::vector<std::string> changes;
    std::vector<int> valuesSeen;
    bool readValueOnChange = true;
};

TEST_F(SpinEditTest, StartsAtZeroWithItsButtonsInsideItsRightEnd)
{
    EXPECT_EQ(spin->Text(), "0");
    EXPECT_EQ(spin->Value(), 0);
    EXPECT_EQ(spin->Increment(), 1);
    EXPECT_EQ(spin->MinValue(), 0);
    EXPECT_EQ(spin->MaxValue(), 0);
    EXPECT_EQ(spin->Width(), 65);
    EXPECT_EQ(spin->Height(), 22);
    const QRect inside = editor()->rect();
    for (QToolButton* button : {spin->UpButton(), spin->DownButton()}) {
        EXPECT_TRUE(inside.contains(button->geometry())) << button->geometry().x();
        EXPECT_GE(button->geometry().left(), inside.width() - TCSpinEdit::ButtonWidthPx - 2);
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_LE(spin->UpButton()->geometry().bottom(), spin->DownButton()->geometry().top());
    EXPECT_TRUE(changes.empty());
}

struct ValueCase {
    const char* text;
    int value;
    bool putsMinValueBack;
};

TEST_F(SpinEditTest, ReadsTheValueOfAnyText)
{
    const ValueCase cases[] = {
        {"123", 123, false},
        {"-7", -7, false},
        {"+5", 5, false},
        {" 42 ", 42, false},
        {"05", 5, false},
        {"2147483647", INT_MAX, false},
        {"-2147483648", INT_MIN, false},
        {"2147483648", 0, true},
        {"-2147483649", 0, true},
        {"99999999999999999999", 0, true},
        {"", 0, true},
        {"-", 0, true},
        {"abc", 0, true},
        {"12a", 0, true},
        {"1 2", 0, true},
        {"0x10", 0, true},
    };
    for (const ValueCase& c : cases) {
        setTextUnread(c.text);
        EXPECT_EQ(spin->Value(), c.value) << c.text;
        if (c.putsMinValueBack) {
            // "0" goes back into the text, which raises OnChange once more; its handler reads 0.
            EXPECT_EQ(spin->Text(), "0") << c.text;
            EXPECT_EQ(changes, std::vector<std::string>{"0"}) << c.text;
            EXPECT_EQ(valuesSeen, std::vector<int>{0}) << c.text;
        } else {
            EXPECT_EQ(spin->Text(), c.text) << "the text stays";
            EXPECT_TRUE(changes.empty()) << c.text;
        }
    }

    // A handler that reads the value of a bad text puts "0" back from inside itself, and is
    // raised again, nested, for that.
    changes.clear();
    valuesSeen.clear();
    spin->SetText("12x");
    EXPECT_EQ(changes, (std::vector<std::string>{"12x", "0"}));
    EXPECT_EQ(valuesSeen, (std::vector<int>{0, 0}));
    EXPECT_EQ(spin->Text(), "0");
}

// Value follows the text however the editor's text changed, not only through SetText: a paste, an
// undo, a typed key over a selection. A text that holds no integer still goes back to "0".
TEST_F(SpinEditTest, ReadsTheValueAfterEveryWayTheEditorChangesItsText)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"paste", [&] { editor()->selectAll(); editor()->insert("250"); }, "250", 250},
        {"paste at the end", [&] { editor()->end(false); editor()->insert("7"); }, "2507", 2507},
        {"undo of both pastes", [&] { editor()->undo(); }, "10", 10},
        {"typed over the selection", [&] { editor()->selectAll(); QTest::keyClicks(editor(), "-3"); }, "-3", -3},
        {"step", [&] { spin->UpClick(); }, "-2", -2},
        {"paste of letters", [&] { editor()->selectAll(); editor()->insert("12a"); }, "0", 0},
        {"paste beyond the range", [&] { editor()->selectAll(); editor()->insert("2147483648"); }, "0", 0},
        {"paste of the largest", [&] { editor()->selectAll(); editor()->insert("2147483647"); }, "2147483647", INT_MAX},
    };
    readValueOnChange = false;
    spin->SetValue(10);
    for (const Case& c : cases) {
        c.change();
        changes.clear();
        EXPECT_EQ(spin->Value(), c.value) << c.name;
        EXPECT_EQ(spin->Text(), c.text) << c.name;
        // A bad text goes back to "0", which raises OnChange once more; a good one raises nothing.
        if (std::string(c.text) == "0") {
            EXPECT_EQ(changes, std::vector<std::string>{"0"}) << c.name;
        } else {
            EXPECT_TRUE(changes.empty()) << c.name;
        }
        EXPECT_EQ(spin->Value(), c.value) << c.name << ", read again";
    }
}

TEST_F(SpinEditTest, LimitsTheValueOnlyWhenMinValueAndMaxValueDiffer)
{
    spin->SetMinValue(10);
    spin->SetMaxValue(20);
    const ValueCase cases[] = {
        {"15", 15, false}, {"25", 20, false}, {"5", 10, false}, {"x", 10, true}, {"2147483648", 10, true},
    };
    for (const ValueCase& c : cases) {
        setTextUnread(c.text);
        EXPECT_EQ(spin->Value(), c.value) << c.text;
        if (c.putsMinValueBack) {
            EXPECT_EQ(spin->Text(), "10") << c.text;
        }
    }
    spin->SetValue(100);
    EXPECT_EQ(spin->Text(), "20");
    spin->SetValue(-100);
    EXPECT_EQ(spin->Text(), "10");
    spin->UpClick();
    EXPECT_EQ(spin->Text(), "11");
    spin->SetValue(20);
    spin->UpClick();
    EXPECT_EQ(spin->Text(), "20");

    // Equal limits, whatever their value, limit nothing.
    spin->SetMinValue(5);
    spin->SetMaxValue(5);
    spin->SetValue(1000);
    EXPECT_EQ(spin->Value(), 1000);

    // Limits set after the text hold for the next read.
    spin->SetMaxValue(500);
    EXPECT_EQ(spin->Value(), 500);
    spin->SetMinValue(500);
    EXPECT_EQ(spin->Value(), 1000) << "equal limits again";
}

TEST_F(SpinEditTest, LeavingTheEditorPutsAValueBeyondTheLimitsBack)
{
    spin->SetMinValue(0);
    spin->SetMaxValue(100);
    show();
    spin->SetFocus();
    ASSERT_TRUE(waitUntil([&] { return editor()->hasFocus(); }));
    spin->SetText("250");
    form->Widget()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return !editor()->hasFocus(); }));
    EXPECT_EQ(spin->Text(), "100");
}

TEST_F(SpinEditTest, RaisesOnChangeForEveryKeystrokeThatChangesTheText)
{
    spin->SetValue(10000);
    changes.clear();
    valuesSeen.clear();
    editor()->selectAll();
    QTest::keyClicks(editor(), "250");
    EXPECT_EQ(changes, (std::vector<std::string>{"2", "25", "250"}));
    EXPECT_EQ(valuesSeen, (std::vector<int>{2, 25, 250}));

    // Keys that leave the text as it is raise nothing; letters are refused.
    changes.clear();
    QTest::keyClick(editor(), Qt::Key_Home);
    QTest::keyClick(editor(), Qt::Key_Delete);
    QTest::keyClick(editor(), Qt::Key_Backspace);
    QTest::keyClicks(editor(), "x.");
    EXPECT_EQ(changes, std::vector<std::string>{"50"});
    EXPECT_EQ(spin->Text(), "50");

    // Setting the text it has raises nothing, a new one raises once.
    changes.clear();
    spin->SetValue(50);
    spin->SetText("050");
    EXPECT_EQ(changes, std::vector<std::string>{"050"});
}

TEST_F(SpinEditTest, StepsByIncrementWithTheButtonsAndTheArrowKeys)
{
    show();
    spin->SetValue(10);
    changes.clear();
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(spin->Text(), "11");
    EXPECT_TRUE(editor()->hasFocus()) << "a button takes the focus to the editor";
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(spin->Text(), "9");
    QTest::keyClick(editor(), Qt::Key_Up);
    EXPECT_EQ(spin->Text(), "10");
    QTest::keyClick(editor(), Qt::Key_Down);
    EXPECT_EQ(spin->Text(), "9");
    EXPECT_EQ(changes, (std::vector<std::string>{"11", "10", "9", "10", "9"}));

    spin->SetIncrement(5);
    QTest::keyClick(editor(), Qt::Key_Up);
    EXPECT_EQ(spin->Text(), "14");

    // A step from a text that holds no number starts from MinValue, which goes back first.
    spin->SetIncrement(1);
    setTextUnread("abc");
    QTest::keyClick(editor(), Qt::Key_Up);
    EXPECT_EQ(changes, (std::vector<std::string>{"0", "1"}));
}

TEST_F(SpinEditTest, StepsOnTheArrowKeysOfEitherBlockWhateverTheModifiers)
{
    // The keypad's arrows, with Num Lock off, come with KeypadModifier.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    };
    const Case cases[] = {
        {Qt::Key_Up, Qt::NoModifier, "11"},
        {Qt::Key_Down, Qt::NoModifier, "9"},
        {Qt::Key_Up, Qt::KeypadModifier, "11"},
        {Qt::Key_Down, Qt::KeypadModifier, "9"},
        {Qt::Key_Up, Qt::ShiftModifier, "11"},
        {Qt::Key_Down, Qt::ControlModifier, "9"},
        {Qt::Key_Up, Qt::AltModifier, "11"},
        {Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier, "9"},
        {Qt::Key_Down, Qt::ShiftModifier | Qt::KeypadModifier, "9"},
        {Qt::Key_Up, Qt::ControlModifier | Qt::KeypadModifier, "11"},
        {Qt::Key_Down, Qt::AltModifier | Qt::KeypadModifier, "9"},
    };
    for (const Case& c : cases) {
        spin->SetValue(10);
        QTest::keyClick(editor(), c.key, c.modifiers);
        EXPECT_EQ(spin->Text(), c.text) << c.key << " with modifiers " << c.modifiers.toInt();
    }
}

TEST_F(SpinEditTest, StopsAtTheEndsOfThe32BitRange)
{
    struct Case {
        int start;
        int increment;
        bool up;
        const char* text;
    };
    const Case cases[] = {
        {INT_MAX, 1, true, "2147483647"},
        {INT_MAX - 1, 10, true, "2147483647"},
        {INT_MIN, 1, false, "-2147483648"},
        {INT_MIN + 3, 1000, false, "-2147483648"},
        {0, INT_MIN, true, "-2147483648"},
        {-1, INT_MIN, false, "2147483647"},
    };
    for (const Case& c : cases) {
        spin->SetValue(c.start);
        spin->SetIncrement(c.increment);
        QTest::keyClick(editor(), c.up ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(spin->Text(), c.text) << c.start << " " << c.increment;
    }
}

TEST_F(SpinEditTest, AHeldButtonRepeatsAfterADelay)
{
    show();
    // A click steps once.
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(spin->Value(), 1);

    // Held for 650 ms: one step on the press, then repeats at 400, 500 and 600 ms.
    spin->SetValue(0);
    changes.clear();
    QTest::mousePress(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(changes.size(), 1u) << "the press steps at once";
    QTest::qWait(650);
    QTest::mouseRelease(spin->UpButton(), Qt::LeftButton);
    const int steps = spin->Value();
    // 4 on time; a slow machine delivers the timer late, never early.
    EXPECT_GE(steps, 3);
    EXPECT_LE(steps, 5);

    // Held shorter than the delay: no repeat.
    spin->SetValue(0);
    QTest::mousePress(spin->DownButton(), Qt::LeftButton);
    QTest::qWait(200);
    QTest::mouseRelease(spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(spin->Value(), -1);
}

} // namespace
