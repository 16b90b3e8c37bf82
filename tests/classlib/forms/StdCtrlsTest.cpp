// TLabel's sizing to its text and its focus control, TButton's and TCheckBox's OnClick.

#include "Forms.h"
#include "Spin.h"
#include "StdCtrls.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

namespace {

class StdCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetClientWidth(300);
        form->SetClientHeight(200);
    }

    template <class C>
    C* add()
    {
        auto* control = new C(form.get());
        control->SetParent(form.get());
        return control;
    }

    std::unique_ptr<TForm> form;
};

QSize textSize(const TFont& font, const QString& text)
{
    const QFontMetrics metrics(font.ToQFont());
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

TEST_F(StdCtrlsTest, ALabelTakesTheSizeOfItsText)
{
    TLabel* label = add<TLabel>();
    label->SetBounds(8, 384, 200, 50);
    TFont bold = label->Font();
    bold.Bold = true;
    struct Case {
        const char* caption;
        bool boldFont;
    };
    for (const Case c : {Case{"Time [ticks]:", true}, Case{"Items:", true}, Case{"AllocBy", false}, Case{"12345", false}}) {
        label->SetFont(c.boldFont ? bold : form->Font());
        label->SetCaption(c.caption);
        EXPECT_EQ(QSize(label->Width(), label->Height()), textSize(label->Font(), c.caption)) << c.caption;
        EXPECT_EQ(static_cast<QLabel*>(label->Widget())->text().toStdString(), c.caption);
    }
    EXPECT_EQ(QPoint(label->Left(), label->Top()), QPoint(8, 384));

    // Empty: the size of a space, so a few pixels wide and one line high.
    label->SetCaption("");
    EXPECT_EQ(QSize(label->Width(), label->Height()), textSize(label->Font(), " "));
    EXPECT_GT(label->Width(), 0);
    EXPECT_LE(label->Width(), 5);

    // A bigger font measures again.
    TFont large = label->Font();
    large.Height = -16;
    label->SetCaption("OwnerData");
    label->SetFont(large);
    EXPECT_EQ(QSize(label->Width(), label->Height()), textSize(large, "OwnerData"));
}

TEST_F(StdCtrlsTest, ALabelWithoutAutoSizeKeepsItsSize)
{
    TLabel* label = add<TLabel>();
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 95, 20);
    label->SetCaption("a much longer caption than fits");
    EXPECT_EQ(QSize(label->Width(), label->Height()), QSize(95, 20));
}

TEST_F(StdCtrlsTest, ALabelNamesItsFocusControlForScreenReaders)
{
    TLabel* label = add<TLabel>();
    auto* spinEdit = add<TCSpinEdit>();
    QAccessibleInterface* spin = QAccessible::queryAccessibleInterface(spinEdit->FocusWidget());
    ASSERT_NE(spin, nullptr);
    label->SetCaption("Items:");
    EXPECT_EQ(label->FocusControl(), nullptr);
    EXPECT_EQ(spin->text(QAccessible::Name), "");

    label->SetFocusControl(spinEdit);
    EXPECT_EQ(label->FocusControl(), spinEdit);
    EXPECT_EQ(spin->text(QAccessible::Name), "Items:");
    label->SetCaption("Count:");
    EXPECT_EQ(spin->text(QAccessible::Name), "Count:") << "the name follows the caption";

    delete spinEdit;
    EXPECT_EQ(label->FocusControl(), nullptr) << "a freed control is forgotten";
}

TEST_F(StdCtrlsTest, ALabelCanLabelAControlThatTakesNoFocus)
{
    TLabel* caption = add<TLabel>();
    TLabel* figure = add<TLabel>();
    caption->SetCaption("Time [ticks]:");
    figure->SetCaption("42");
    caption->SetLabelFor(figure);
    EXPECT_EQ(caption->LabelFor(), figure);
    QAccessibleInterface* figureInterface = QAccessible::queryAccessibleInterface(figure->Widget());
    EXPECT_EQ(figureInterface->text(QAccessible::Name), "42") << "the figure keeps its own name";
    const auto labels = figureInterface->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), "Time [ticks]:");

    // A label stands for one control: the focus control replaces the labelled one, and back.
    auto* spinEdit = add<TCSpinEdit>();
    caption->SetFocusControl(spinEdit);
    EXPECT_EQ(caption->LabelFor(), nullptr);
    EXPECT_TRUE(figureInterface->relations(QAccessible::Label).isEmpty());
    caption->SetLabelFor(figure);
    EXPECT_EQ(caption->FocusControl(), nullptr);

    delete figure;
    EXPECT_EQ(caption->LabelFor(), nullptr) << "a freed control is forgotten";
}

TEST_F(StdCtrlsTest, AButtonRaisesOnClickWhenClicked)
{
    TButton* button = add<TButton>();
    button->SetBounds(8, 352, 75, 25);
    button->SetCaption("Populate!");
    std::vector<TObject*> senders;
    button->OnClick = [&senders](TObject* Sender) { senders.push_back(Sender); };
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    button->Widget()->setFocus();
    QTest::keyClick(button->Widget(), Qt::Key_Space);
    button->Click();
    EXPECT_EQ(senders, (std::vector<TObject*>{button, button, button}));
}

// The keys a focused button and a focused check box answer: Return and keypad Enter click a button as
// Space does, once per press, and leave a check box as it is.
TEST_F(StdCtrlsTest, KeysOnTheFocusedButtonAndCheckBox)
{
    TButton* button = add<TButton>();
    button->SetBounds(8, 352, 75, 25);
    TCheckBox* checkBox = add<TCheckBox>();
    checkBox->SetBounds(8, 288, 153, 17);
    int clicks = 0;
    button->OnClick = [&clicks](TObject*) { ++clicks; };
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        bool clicks; // the button, and toggles the check box alike for Space
    };
    const Case cases[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier, false, true},
        {"Return", Qt::Key_Return, Qt::NoModifier, false, true},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false, true},
        {"Return held down", Qt::Key_Return, Qt::NoModifier, true, false},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false, false},
    };
    for (const Case& c : cases) {
        // As a keyboard sends it: press, then release.
        const auto type = [&](QWidget* widget) {
            widget->setFocus();
            QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString(), c.autoRepeat);
            QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, QString(), c.autoRepeat);
            QApplication::sendEvent(widget, &press);
            QApplication::sendEvent(widget, &release);
        };
        clicks = 0;
        type(button->Widget());
        EXPECT_EQ(clicks, c.clicks ? 1 : 0) << c.name;

        checkBox->SetChecked(false);
        type(checkBox->Widget());
        EXPECT_EQ(checkBox->Checked(), c.key == Qt::Key_Space && c.clicks) << c.name << " on the check box";
    }
}

TEST_F(StdCtrlsTest, ACheckBoxRaisesOnClickOnEveryChangeOfChecked)
{
    TCheckBox* checkBox = add<TCheckBox>();
    checkBox->SetBounds(8, 288, 153, 17);
    checkBox->SetCaption("BeginUpdate/EndUpdate");
    EXPECT_FALSE(checkBox->Checked());
    int clicks = 0;
    checkBox->OnClick = [&clicks](TObject*) { ++clicks; };
    QTest::mouseClick(checkBox->Widget(), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(checkBox->Checked());
    EXPECT_EQ(clicks, 1);
    checkBox->SetChecked(true);
    EXPECT_EQ(clicks, 1) << "no change, no event";
    checkBox->SetChecked(false);
    EXPECT_EQ(clicks, 2);
}

// The face that stands in for the form font must be narrow enough for the designed widths.
TEST_F(StdCtrlsTest, TheDesignedCaptionsFitTheirControlsInTheFormFont)
{
    struct Case {
        const char* caption;
        int widthPx;
    };
    for (const Case c : {Case{"BeginUpdate/EndUpdate", 153}, Case{"ViewStyle = vsList", 113}}) {
        TCheckBox* checkBox = add<TCheckBox>();
        checkBox->SetBounds(8, 8, c.widthPx, 17);
        checkBox->SetCaption(c.caption);
        // The room the style leaves for the caption right of the box.
        QStyleOptionButton option;
        option.initFrom(checkBox->Widget());
        const QRect contents = checkBox->Widget()->style()->subElementRect(QStyle::SE_CheckBoxContents, &option,
                                                                           checkBox->Widget());
        const QFontMetrics metrics(checkBox->Widget()->font());
        EXPECT_LE(metrics.horizontalAdvance(c.caption), contents.width()) << c.caption;
    }
    TButton* button = add<TButton>();
    button->SetCaption("Populate!");
    const QFontMetrics metrics(button->Widget()->font());
    EXPECT_LE(metrics.horizontalAdvance("Populate!"), 75 - 8);
}

} // namespace
