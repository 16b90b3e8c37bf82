#pragma once

// The random-action run's work in the spin edits: their buttons, arrow keys, typing, pasting and
// erasing.

#include "RandomActionsRun.h"

class RandomSpinEditActions : public RandomActionsKind {
public:
    explicit RandomSpinEditActions(RandomActionsRun& run) : RandomActionsKind(run) {}

    void clickSpinButton();
    void stepWithArrowKey();
    void typeIntoSpinEdit();
    void pasteIntoSpinEdit();
    void backspaceInSpinEdit();
    // The owner-data list takes any count at once; the AllocBy hint any value.
    void pasteHugeCount();
    // A spin button held down repeats its step: first after 400 ms, then every 100 ms.
    void holdSpinButton();
    void expectStepped(TCSpinEdit* spinEdit, int64_t before, bool up);

private:
    // A count as a user would type it: small mostly, sometimes negative or beyond any fill.
    int randomCount();
    std::string randomBadText();
    // A click in the editor's text; with selectAll, Ctrl+A after it.
    void clickInto(QLineEdit* editor, bool selectAll);
};
