#include "FormShape.h"

#include "ColumnSort.h"
#include "Controls.h"
#include "ListView.h"
#include "StdCtrls.h"

#include <algorithm>
#include <locale>
#include <stdexcept>
#include <string>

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
    if (column.Tag() == skNumeric || column.Tag() == skZeroPadded)
        throw std::logic_error("the expected order is known for plain text only, not for Tag "
                               + std::to_string(column.Tag()));
    // The user's collation as the C++ library reads it from the environment: only that category,
    // as the program takes only that one, and "C" where the environment names none that exists.
    static const std::locale collation = [] {
        try {
            return std::locale(std::locale::classic(), "", std::locale::collate);
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    const auto& collate = std::use_facet<std::collate<char>>(collation);
    return collate.compare(text1.data(), text1.data() + text1.size(), text2.data(), text2.data() + text2.size());
}

std::vector<std::string> sortedAsColumn(const TListColumn& column, std::vector<std::string> texts, bool ascending)
{
    std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
        return ascending ? compareAsColumn(column, a, b) < 0 : compareAsColumn(column, b, a) < 0;
    });
    return texts;
}
