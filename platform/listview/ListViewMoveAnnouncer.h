#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

class ListViewAccessible;
class ListViewControl;

// Tells accessibility clients of a ListViewControl's focus and selection moves, paced: a move that
// comes on its own is announced at once; moves that follow each other fast (a held arrow key
// repeats every 30 to 40 ms) are announced together, for the row the last one reached, once no
// move has come for a moment. A screen reader takes well over 100 ms to read a row, and Qt's
// bridge holds every key pressed meanwhile until the screen reader has seen it (for at most
// 100 ms, then it gives up with "keyEventError"): announcing every repeat left it seconds behind
// the keys.
//
// Owned by the control's ListViewAccessible, which sends the events; called only while a client
// is active.
class ListViewMoveAnnouncer {
public:
    struct Pacing {
        int aloneMs = 1000; // a move this long after the one before comes on its own
        int quietMs = 150;  // moves in a row are announced once none has come for this long
    };
    // For tests: Pacing{0, 0} announces every move at once.
    static void setPacing(Pacing pacing);

    explicit ListViewMoveAnnouncer(ListViewAccessible* table) : m_table(table) {}

    // The control's current row moved (announced while the control has the focus).
    void focusMoved(ListViewControl* control);
    // The control's selected row moved from oldRow.
    void selectionMoved(ListViewControl* control, int oldRow);

private:
    // Marks a change to announce, and announces now or later.
    void pace(ListViewControl* control);
    // Announces what changed since the last announcement: the focus, then the selection.
    void announcePending(ListViewControl* control);
    // The announcer of the control's table, found anew after the event loop: it may have gone.
    static ListViewMoveAnnouncer* of(ListViewControl* control);

    ListViewAccessible* m_table;
    bool m_focusPending = false;
    bool m_selectionPending = false;
    int m_announcedSelectedRow = -1; // the row that was selected when the selection was last announced
    QElapsedTimer m_sinceMove;
    bool m_inMove = false; // announcing a move now: what else it changes goes out with it
    QPointer<QTimer> m_quietTimer;
};
