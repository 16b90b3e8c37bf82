#pragma once

#include "AnsiString.h"

#include <array>
#include <map>
#include <string>

// The random-action run's model of what the window should show, kept by the actions and read by
// the checks: the rows of the last fill, the captions given in place since, the edit open in the
// left list, the arrows of the left list's headers.
struct RandomActionsModel {
    struct LeftEdit {
        bool open = false;
        int generatedRow = -1; // of the item the edit began on; -1 when it is gone
        std::string text;      // what the editor holds
    };

    // The caption the item of a generated row shows: its number, or what an edit gave it.
    std::string expectedCaption(int generatedRow) const;

    int filledCount = 0; // the left list holds generated rows 0 .. filledCount - 1, in some order
    bool populated = false; // a fill ran, so the time label shows a number
    std::map<int, std::string> editedCaptions; // generated row -> caption given in place
    LeftEdit leftEdit;
    std::array<int, 4> leftArrows{-1, -1, -1, -1}; // the image each header of the left list shows
    bool paintCheckDue = true; // the checks look at a full paint of each list next time
};
