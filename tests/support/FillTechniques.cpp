#include "FillTechniques.h"

#include "ListView.h"
#include "ListViewControl.h"

std::string FillTechniquesLeftOn(TListView& list, int allocBy)
{
    std::string on;
    const auto add = [&](const std::string& what) { on += (on.empty() ? "" : "; ") + what; };
    if (list.Items()->UpdateCount() != 0)
        add("BeginUpdate/EndUpdate: update count " + std::to_string(list.Items()->UpdateCount()));
    if (list.Control()->isRedrawSuspended())
        add("BeginUpdate/EndUpdate: the control's repainting suspended");
    if (list.ViewStyle() != vsReport)
        add("ViewStyle = vsList: the list view's style is " + std::to_string(list.ViewStyle()));
    if (list.Control()->viewStyle() != ListViewControl::ViewStyle::Report)
        add("ViewStyle = vsList: the control shows list style");
    if (list.AllocBy() != allocBy)
        add("AllocBy: " + std::to_string(list.AllocBy()) + " instead of " + std::to_string(allocBy));
    return on;
}
