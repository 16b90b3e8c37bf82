#include "ListViewFaults.h"

#include "ListViewControl.h"

void listViewFailed(QWidget* control, std::exception_ptr error) noexcept
{
    // The control itself, or the editor or header inside it.
    for (QWidget* widget = control; widget; widget = widget->parentWidget()) {
        if (auto* listView = qobject_cast<ListViewControl*>(widget)) {
            if (ListViewSource* source = listView->source()) {
                try {
                    source->eventFailed(error);
                } catch (...) {
                }
            }
            return;
        }
    }
}
