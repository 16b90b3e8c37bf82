#include "FormShape.h"

#include "Collate.h"
#include "ColumnSort.h"
#include "Controls.h"
#include "ListView.h"
#include "StdCtrls.h"
#include "StrToInt.h"

#include <algorithm>

namespace {

template <class Control>
std::vector<Control*> byTabOrder(const TComponent& form)
{
    std::vector<Control*> controls;
    for (int i = 0; i < form.ComponentCount(); ++i) {
        auto* control = dynamic_cast<Control*>(form.Components(i));
        if (control && control->TabOrder() >= 0)
            controls.push_back(control);
    }
    std::stable_sort(controls.begin(), controls.end(),
                     [](const Control* a, const Control* b) { return a->TabOrder() < b->TabOrder(); });
    return controls;
}

} // namespace

std::vector<TWinControl*> tabOrder(const TComponent& form)
{
    return byTabOrder<TWinControl>(form);
}

std::vector<TCheckBox*> optionCheckBoxes(const TComponent& form)
{
    return byTabOrder<TCheckBox>(form);
}

std::vector<std::vector<bool>> optionCombinations(const TComponent& form)
{
    const size_t boxes = optionCheckBoxes(form).size();
    std::vector<std::vector<bool>> combinations;
    for (size_t bits = 0; bits < (size_t(1) << boxes); ++bits) {
        std::vector<bool> states(boxes);
        for (size_t box = 0; box < boxes; ++box)
            states[box] = (bits >> box & 1) != 0;
        combinations.push_back(states);
    }
    return combinations;
}

void setOptions(const TComponent& form, const std::vector<bool>& states)
{
    const std::vector<TCheckBox*> boxes = optionCheckBoxes(form);
    for (size_t box = 0; box < boxes.size() && box < states.size(); ++box)
        boxes[box]->SetChecked(states[box]);
}

std::string optionsText(const TComponent& form, const std::vector<bool>& states)
{
    const std::vector<TCheckBox*> boxes = optionCheckBoxes(form);
    std::string text;
    for (size_t box = 0; box < boxes.size() && box < states.size(); ++box) {
        if (states[box])
            text += (text.empty() ? "" : ", ") + boxes[box]->Caption();
    }
    return text.empty() ? "no options" : text;
}

int compareAsColumn(const TListColumn& column, const AnsiString& text1, const AnsiString& text2)
{
    switch (column.Tag()) {
    case skNumeric: {
        const int64_t value1 = rtl::atol(text1);
        const int64_t value2 = rtl::atol(text2);
        return value1 < value2 ? -1 : value1 > value2 ? 1 : 0;
    }
    case skZeroPadded:
        if (text1.size() < text2.size())
            return AnsiCompareStr("0" + text1, text2);
        if (text1.size() > text2.size())
            return AnsiCompareStr(text1, "0" + text2);
        return AnsiCompareStr(text1, text2);
    default:
        return AnsiCompareStr(text1, text2);
    }
}

std::vector<std::string> sortedAsColumn(const TListColumn& column, std::vector<std::string> texts, bool ascending)
{
    std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
        return ascending ? compareAsColumn(column, a, b) < 0 : compareAsColumn(column, b, a) < 0;
    });
    return texts;
}
