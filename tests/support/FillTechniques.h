#pragma once

#include <string>

class TListView;

// What a fill left switched on of its three techniques, once it is over, whether it ended or
// failed: "" when nothing. Repainting still suspended ("BeginUpdate/EndUpdate"), in the items or in
// the control; list style ("ViewStyle = vsList"), in the list view or in the control; a count hint
// ("AllocBy") other than allocBy, the one the program last set: a fill passes none of its own.
std::string FillTechniquesLeftOn(TListView& list, int allocBy);
