#pragma once

// The random-action run's work on the window as a whole: Tab through its controls, minimise,
// maximise and restore.

#include "RandomActionsOptions.h"
#include "RandomActionsRun.h"

class RandomWindowActions : public RandomActionsKind {
public:
    // options: for a "Populate!" reached by Tab and pressed with Space.
    RandomWindowActions(RandomActionsRun& run, RandomOptionActions& options)
        : RandomActionsKind(run), m_options(options)
    {
    }

    // Tab and Shift+Tab walk the controls in their tab order; Space then works the one reached.
    void tabToNextControl();
    void minimiseAndRestore();

private:
    RandomOptionActions& m_options;
};
