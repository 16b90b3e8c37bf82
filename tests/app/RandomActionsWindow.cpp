#include "RandomActionsWindow.h"

#include "StrToInt.h"

#include <algorithm>
#include <optional>

void RandomWindowActions::tabToNextControl()
{
    const bool backwards = chance(0.3);
    for (ListViewControl* control : {left(), right()}) {
        if (control->isEditing()) {
            m_detail << (backwards ? "Shift+Tab" : "Tab") << " out of the editor of "
                     << (control == left() ? "ListView1" : "ListView2");
            QTest::keyClick(control->editor(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            EXPECT_FALSE(control->isEditing()) << "leaving the editor ends the edit";
            return;
        }
    }
    const std::vector<TWinControl*> order = tabOrder(*form);
    auto at = std::find(order.begin(), order.end(), form->ActiveControl());
    if (at == order.end()) {
        form->ListView1->FocusWidget()->setFocus(Qt::TabFocusReason);
        at = order.begin();
    }
    const size_t from = static_cast<size_t>(at - order.begin());
    const size_t to = (from + (backwards ? order.size() - 1 : 1)) % order.size();
    m_detail << (backwards ? "Shift+Tab" : "Tab") << " from " << from << " to " << to;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    ASSERT_EQ(form->ActiveControl(), order[to]) << "tab order";
    if (!chance(0.5))
        return;
    QWidget* focused = QApplication::focusWidget();
    if (order[to] == form->Button1) {
        const std::optional<int32_t> count = TryStrToInt(form->CSpinEdit1->Text());
        if (!count || *count > kMaxFillCount)
            return;
        m_detail << "; Space on Populate! with " << *count;
        QTest::keyClick(focused, Qt::Key_Space);
        m_options.expectFilled(*count);
    } else if (auto* checkBox = dynamic_cast<TCheckBox*>(order[to])) {
        const bool before = checkBox->Checked();
        m_detail << "; Space on " << checkBox->Caption();
        QTest::keyClick(focused, Qt::Key_Space);
        EXPECT_EQ(checkBox->Checked(), !before);
    } else if (auto* spinEdit = dynamic_cast<TCSpinEdit*>(order[to])) {
        const AnsiString before = spinEdit->Text();
        m_detail << "; Space in " << spinEditName(spinEdit);
        QTest::keyClick(focused, Qt::Key_Space);
        EXPECT_EQ(spinEdit->Text(), before) << "a typed space is refused";
    }
}

void RandomWindowActions::minimiseAndRestore()
{
    const bool maximise = chance(0.3);
    m_detail << (maximise ? "maximise" : "minimise") << " and restore";
    const QRect listGeometry = form->ListView1->Widget()->geometry();
    form->SetWindowState(maximise ? wsMaximized : wsMinimized);
    QApplication::processEvents();
    if (maximise) {
        EXPECT_EQ(form->WindowState(), wsMaximized);
        EXPECT_EQ(form->ListView1->Widget()->geometry(), listGeometry) << "the controls keep their places";
    }
    form->SetWindowState(wsNormal);
    QApplication::processEvents();
    // The user clicks the restored window to work in it again.
    form->Widget()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    QApplication::processEvents();
    EXPECT_EQ(form->WindowState(), wsNormal);
    EXPECT_TRUE(form->Widget()->isVisible());
    EXPECT_EQ(form->Widget()->size(), QSize(517, 409)) << "restored to the designed client size";
    m_model.paintCheckDue = true;
}
