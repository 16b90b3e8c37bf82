#pragma once

#include "AnsiString.h"

#include <string>
#include <vector>

class TCheckBox;
class TComponent;
class TListColumn;
class TWinControl;

// The shape of a form as it was loaded from its description: which controls take the focus and in
// what order, which check boxes switch options, how a header click compares a column's texts.
// Tests and benchmarks read these here instead of spelling the main form out, so a change to the
// form description reaches them by itself.

// The form's controls that the Tab key walks, by their TabOrder.
std::vector<TWinControl*> tabOrder(const TComponent& form);

// The form's check boxes, by their TabOrder: the main form's options (the fill's techniques).
std::vector<TCheckBox*> optionCheckBoxes(const TComponent& form);

// Every combination of states of the option check boxes, one state per box in the order of
// optionCheckBoxes(), all off first: 2^n of them.
std::vector<std::vector<bool>> optionCombinations(const TComponent& form);
// Sets each option check box to its state in states.
void setOptions(const TComponent& form, const std::vector<bool>& states);
// The captions of the boxes that states switch on, for messages: "BeginUpdate/EndUpdate, ...".
std::string optionsText(const TComponent& form, const std::vector<bool>& states);

// How a header click orders two texts of column ascending: negative, zero or positive. The form's
// columns sort as plain text, by the user's collation, which this takes from the C++ library, apart
// from the program's comparison. The numeric and zero-padded modes have their orders written out in
// the comparison's own tests; for a column of either this throws std::logic_error.
int compareAsColumn(const TListColumn& column, const AnsiString& text1, const AnsiString& text2);
// texts in the order a header click on column leaves them: a stable sort, ascending or descending.
std::vector<std::string> sortedAsColumn(const TListColumn& column, std::vector<std::string> texts, bool ascending);
