#pragma once

// The random-action run's fills and their options: "Populate!" and the check boxes.

#include "RandomActionsRun.h"

class RandomOptionActions : public RandomActionsKind {
public:
    explicit RandomOptionActions(RandomActionsRun& run) : RandomActionsKind(run) {}

    void clickPopulate();
    // What a fill with the item count at count leaves: those rows in row order, nothing edited.
    void expectFilled(int count);
    void clickCheckBox();
};
