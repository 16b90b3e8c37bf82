#pragma once

// The random-action run's work in the two lists: keys, type-ahead search, clicks on rows and
// headers, in-place edits, the wheel and column borders.

#include "RandomActionsRun.h"

#include <QElapsedTimer>
#include <QString>

class RandomListActions : public RandomActionsKind {
public:
    explicit RandomListActions(RandomActionsRun& run) : RandomActionsKind(run) {}

    void clickHeader();
    void pressKeysInList();
    // Type-ahead: the focused row moves to the next row whose caption starts with what was typed.
    void searchInList();
    void editWithF2();
    void clickRow();
    void turnWheelInList();
    // Dragging the border at the right of a header section resizes that column, and nothing else.
    void dragColumnBorder();
    // Typing in an open editor, and ending the edit with Enter or Esc (or leaving it open).
    void workInEditor(ListViewControl* control);

private:
    struct TypeAhead {
        QElapsedTimer timer; // since the last type-ahead key
        QString prefix;
        bool known = false;
    };

    // One of the lists, the left one with chance leftChance; nullptr when an edit is open in it,
    // which the user goes on with instead.
    ListViewControl* listUnlessEditing(double leftChance);
    TListView* listNamed(bool leftList) const { return leftList ? form->ListView1 : form->ListView2; }
    // The text a row shows in column 0.
    QString captionAt(ListViewControl* control, int row);

    TypeAhead m_leftTypeAhead;
    TypeAhead m_rightTypeAhead;
};
