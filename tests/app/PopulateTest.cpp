#include "FillTechniques.h"
#include "MainFormFixture.h"

#include "StrToInt.h"
#include "Ticks.h"

using Populate = MainFormTest;

TEST_F(Populate, StartUpState)
{
    EXPECT_EQ(form->ListView1->Items()->Count(), 0);
    EXPECT_EQ(form->CSpinEdit1->Text(), "10000");
    EXPECT_EQ(form->CSpinEdit2->Text(), "0");
    EXPECT_EQ(form->lblTime->Caption(), "");
    EXPECT_EQ(columnImages(form->ListView1), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(columnImages(form->ListView2), (std::vector<int>{-1, -1, -1, -1}));
    for (TCheckBox* option : optionCheckBoxes(*form))
        EXPECT_FALSE(option->Checked()) << option->Caption();
    EXPECT_EQ(form->ListView1->ViewStyle(), vsReport);
    EXPECT_TRUE(form->ListView1->Focused());
    EXPECT_EQ(form->ClientWidth(), 517);
    EXPECT_EQ(form->ClientHeight(), 409);
}

TEST_F(Populate, FillsWithEveryCombinationOfOptions)
{
    for (const std::vector<bool>& options : optionCombinations(*form)) {
        SCOPED_TRACE(optionsText(*form, options));
        setOptions(*form, options);
        populate("1500");
        TListItems* items = form->ListView1->Items();
        ASSERT_EQ(items->Count(), 1500);
        for (int row : {0, 1499}) {
            TListItem* item = items->Item(row);
            EXPECT_EQ(item->Caption(), expectedRowStrings(row)[0]);
            EXPECT_EQ(item->ImageIndex(), -1);
            EXPECT_EQ(generatedRowOfSubItems(*item), row);
        }
        EXPECT_EQ(FillTechniquesLeftOn(*form->ListView1, 0), "");
        const auto ticks = TryStrToInt(form->lblTime->Caption());
        ASSERT_TRUE(ticks.has_value()) << form->lblTime->Caption();
        EXPECT_GE(*ticks, 0);
        const auto rows = paintedRows(left());
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.begin()->second, expectedRowTexts(0));
    }
}

// The label shows the tick counter's difference, nothing finer: a fill that starts and ends within
// one tick shows "0". Each fill starts just after the counter steps and is retried until one has
// stayed inside a single tick, seen by readings taken around the click.
TEST_F(Populate, AFillWithinOneTickShowsZero)
{
    // Tried for a while rather than a number of times: on a loaded machine (the sanitizer build,
    // every suite in parallel) most clicks can cross a tick, yet one soon fits.
    constexpr int32_t kTryForTicks = 5000;
    for (const std::vector<bool>& options : optionCombinations(*form)) {
        setOptions(*form, options);
        for (const char* count : {"0", "1", "10"}) {
            SCOPED_TRACE(optionsText(*form, options) + ", " + count + " rows");
            pasteInto(form->CSpinEdit1, count);
            bool withinOneTick = false;
            const uint32_t firstTry = GetTickCount();
            while (!withinOneTick && TicksBetween(firstTry, GetTickCount()) < kTryForTicks) {
                for (const uint32_t edge = GetTickCount(); GetTickCount() == edge;) {
                }
                const uint32_t before = GetTickCount();
                QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
                const uint32_t after = GetTickCount();
                const auto ticks = TryStrToInt(form->lblTime->Caption());
                ASSERT_TRUE(ticks.has_value()) << form->lblTime->Caption();
                EXPECT_GE(*ticks, 0);
                EXPECT_LE(*ticks, TicksBetween(before, after));
                withinOneTick = before == after;
                if (withinOneTick) {
                    EXPECT_EQ(form->lblTime->Caption(), "0");
                }
            }
            EXPECT_TRUE(withinOneTick) << "no fill in " << kTryForTicks << " ms stayed inside one tick";
        }
    }
}

// What the list is while it fills, seen when the control takes the count of the appended rows
// (once a fill): repainting is suspended only with "BeginUpdate/EndUpdate" and the list is in list
// style only with "ViewStyle = vsList"; with both off, the rows go into a report-style list with
// repainting on.
TEST_F(Populate, RepaintingAndStyleDuringTheFillFollowTheOptions)
{
    struct State {
        bool redrawSuspended;
        ListViewControl::ViewStyle style;
        bool operator==(const State&) const = default;
    };
    for (const std::vector<bool>& options : optionCombinations(*form)) {
        SCOPED_TRACE(optionsText(*form, options));
        setOptions(*form, options);
        pasteInto(form->CSpinEdit1, "50");
        std::vector<State> seen;
        const QMetaObject::Connection watch = QObject::connect(left(), &ListViewControl::itemCountChanged, [&](int count) {
            if (count > 0)
                seen.push_back({left()->isRedrawSuspended(), left()->viewStyle()});
        });
        QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
        QApplication::processEvents();
        QObject::disconnect(watch);
        const State expected{form->chbBeginUpdate->Checked(), form->chbStyle->Checked()
                                                                   ? ListViewControl::ViewStyle::List
                                                                   : ListViewControl::ViewStyle::Report};
        EXPECT_EQ(seen, std::vector<State>(1, expected));
    }
}

TEST_F(Populate, TheKeysThatPressTheFocusedButtonFill)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    int rows = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pasteInto(form->CSpinEdit1, QString::number(++rows));
        form->Button1->SetFocus();
        QTest::keyClick(form->Button1->Widget(), c.key, c.modifiers);
        EXPECT_EQ(form->ListView1->Items()->Count(), rows);
        EXPECT_TRUE(form->Button1->Focused());
    }
}

TEST_F(Populate, TwiceWithTheSameCountLeavesTheRowsOnce)
{
    populate("300");
    QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
    EXPECT_EQ(form->ListView1->Items()->Count(), 300);
    EXPECT_EQ(form->ListView1->Items()->Item(299)->Caption(), "299");
}

// A fill deletes every row, the current one with them: whatever the options, the list shows row 0
// at the top afterwards, and the focus coming back lands on row 0 (current, not selected), so Down
// goes on from there rather than from a row of the old fill.
TEST_F(Populate, AFillLeavesTheListAtRowZeroWithNoCurrentRow)
{
    for (const std::vector<bool>& options : optionCombinations(*form)) {
        SCOPED_TRACE(optionsText(*form, options));
        setOptions(*form, {});
        populate("10000");
        left()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(left(), Qt::Key_End);
        ASSERT_EQ(left()->currentRow(), 9999);
        ASSERT_GT(left()->topRow(), 9900);
        setOptions(*form, options);
        populate("10000");
        EXPECT_EQ(left()->topRow(), 0);
        EXPECT_EQ(left()->currentRow(), -1);
        EXPECT_EQ(paintedRows(left()).begin()->first, 0);
        form->Button1->SetFocus();
        left()->setFocus(Qt::BacktabFocusReason);
        EXPECT_EQ(left()->currentRow(), 0);
        EXPECT_EQ(left()->selectedRow(), -1);
        QTest::keyClick(left(), Qt::Key_Down);
        EXPECT_EQ(left()->currentRow(), 1);
        EXPECT_EQ(left()->topRow(), 0);
    }
}

TEST_F(Populate, CountsThatAddNoRows)
{
    for (const char* text : {"0", "-5", "abc", "99999999999"}) {
        SCOPED_TRACE(text);
        populate("20");
        form->lblTime->SetCaption("");
        populate(text);
        EXPECT_EQ(form->ListView1->Items()->Count(), 0);
        EXPECT_TRUE(TryStrToInt(form->lblTime->Caption()).has_value()) << "a time is still shown";
    }
    EXPECT_EQ(form->CSpinEdit1->Text(), "0") << "bad text is replaced by 0";
    EXPECT_TRUE(paintedRows(left()).empty());
}

TEST_F(Populate, AllocByReachesTheListOnlyOnARealChange)
{
    RecordingSource recorder(left());
    typeInto(form->CSpinEdit2, "5");
    EXPECT_EQ(form->ListView1->AllocBy(), 5);
    EXPECT_EQ(recorder.hints, (std::vector<int>{5}));

    // 5 to 05: the text changes, the value does not.
    form->CSpinEdit2->Editor()->home(false);
    QTest::keyClicks(form->CSpinEdit2->Editor(), "0");
    EXPECT_EQ(form->CSpinEdit2->Text(), "05");
    EXPECT_EQ(recorder.hints, (std::vector<int>{5}));

    QTest::keyClick(form->CSpinEdit2->Editor(), Qt::Key_Up);
    EXPECT_EQ(form->ListView1->AllocBy(), 6);
    EXPECT_EQ(recorder.hints, (std::vector<int>{5, 6}));

    // A fill reads it no more.
    populate("10");
    EXPECT_EQ(recorder.hints, (std::vector<int>{5, 6}));
}

TEST_F(Populate, SpinButtonsStepTheItemCount)
{
    typeInto(form->CSpinEdit1, "7");
    QTest::mouseClick(form->CSpinEdit1->UpButton(), Qt::LeftButton);
    EXPECT_EQ(form->CSpinEdit1->Value(), 8);
    QTest::keyClick(form->CSpinEdit1->Editor(), Qt::Key_Down);
    QTest::keyClick(form->CSpinEdit1->Editor(), Qt::Key_Down);
    EXPECT_EQ(form->CSpinEdit1->Value(), 6);
    QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
    EXPECT_EQ(form->ListView1->Items()->Count(), 6);

    // With a modifier held, the arrows step both spin edits all the same.
    QTest::keyClick(form->CSpinEdit1->Editor(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(form->CSpinEdit1->Value(), 7);
    EXPECT_EQ(right()->itemCount(), 7);
    QTest::keyClick(form->CSpinEdit2->Editor(), Qt::Key_Up, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(form->ListView1->AllocBy(), 1);
}

TEST_F(Populate, AnExceptionInAHandlerReachesTheErrorBoxAndTheProgramGoesOn)
{
    auto handler = form->ListView2->OnData;
    form->ListView2->OnData = [](TObject*, TListItem*) { throw Exception("row failed"); };
    const auto painted = paintedRows(right());
    EXPECT_TRUE(errors.empty()) << "reported after the paint, not inside it";
    EXPECT_EQ(painted.at(0), QStringList()) << "the failed row shows no texts";
    QApplication::processEvents();
    EXPECT_EQ(errors, std::vector<AnsiString>{"row failed"}) << "one report for all the rows that failed";
    errors.clear();

    form->ListView2->OnData = handler;
    populate("3");
    EXPECT_EQ(form->ListView1->Items()->Count(), 3);
    EXPECT_EQ(paintedRows(right()).at(2), expectedRowTexts(2));
}
