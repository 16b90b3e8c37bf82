#include "RandomActionsOptions.h"

#include "StrToInt.h"

#include <optional>
#include <string>

void RandomOptionActions::clickPopulate()
{
    std::optional<int32_t> count = TryStrToInt(form->CSpinEdit1->Text());
    if (!count || *count > kMaxFillCount) {
        // Too many rows to fill at every click: the user types a smaller count first.
        const std::string text = std::to_string(uniform(0, 300));
        m_detail << "paste " << text << " into CSpinEdit1 first; ";
        ShownMainForm::pasteInto(form->CSpinEdit1, q(text));
        count = TryStrToInt(form->CSpinEdit1->Text());
    }
    ASSERT_TRUE(count.has_value());
    m_detail << "Populate! with " << *count;
    for (TCheckBox* option : optionCheckBoxes(*form)) {
        if (option->Checked())
            m_detail << ", " << option->Caption();
    }
    QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
    expectFilled(*count);
}

void RandomOptionActions::expectFilled(int count)
{
    m_model.filledCount = std::max(0, count);
    m_model.editedCaptions.clear();
    m_model.populated = true;
    if (!left()->isEditing())
        m_model.leftEdit = {};
    else
        m_model.leftEdit.generatedRow = -1; // the edited item is gone: its text must not land anywhere
    TListItems* items = form->ListView1->Items();
    ASSERT_EQ(items->Count(), m_model.filledCount);
    for (int row = 0; row < m_model.filledCount; ++row) {
        if (generatedRowOfSubItems(*items->Item(row)) != row) {
            ADD_FAILURE() << "after Populate! row " << row << " holds generated row "
                          << generatedRowOfSubItems(*items->Item(row));
            break;
        }
    }
    m_model.paintCheckDue = true;
}

void RandomOptionActions::clickCheckBox()
{
    const std::vector<TCheckBox*> options = optionCheckBoxes(*form);
    ASSERT_FALSE(options.empty());
    TCheckBox* checkBox = options[static_cast<size_t>(uniform(0, static_cast<int>(options.size()) - 1))];
    const bool before = checkBox->Checked();
    m_detail << "click " << checkBox->Caption();
    // On the box itself, left of the caption.
    QTest::mouseClick(checkBox->Widget(), Qt::LeftButton, {}, QPoint(7, checkBox->Widget()->height() / 2));
    EXPECT_EQ(checkBox->Checked(), !before) << checkBox->Caption();
}
