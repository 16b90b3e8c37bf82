/*
 * Gathers a list control's focus and selection moves and sends them to accessibility clients, at
 * once or after a quiet spell. Both entry points mark what changed and go through pace(), which
 * either calls announcePending() directly or restarts a single-shot timer that calls it later. The
 * rows to announce are read from the control when the events go out, not when the move was
 * reported. The pacing is one setting shared by the announcers of all controls.
 */
#include "ListViewMoveAnnouncer.h"

#include "ListViewAccessible.h"
#include "ListViewControl.h"
#include "ListViewFaults.h"

#include <utility>

namespace {

ListViewMoveAnnouncer::Pacing& currentPacing()
{
    static ListViewMoveAnnouncer::Pacing pacing;
    return pacing;
}

} // namespace

void ListViewMoveAnnouncer::setPacing(Pacing pacing)
{
    currentPacing() = pacing;
}

ListViewMoveAnnouncer* ListViewMoveAnnouncer::of(ListViewControl* control)
{
    ListViewAccessible* table = ListViewAccessible::of(control);
    return table ? &table->m_moves : nullptr;
}

void ListViewMoveAnnouncer::focusMoved(ListViewControl* control)
{
    m_focusPending = true;
    pace(control);
}

void ListViewMoveAnnouncer::selectionMoved(ListViewControl* control, int oldRow)
{
    // Only the first move of a run records its old row: going 3, 4, 5, 6 before an announcement
    // sends one removal for 3 and one addition for 6.
    if (!m_selectionPending) {
        m_selectionPending = true;
        m_announcedSelectedRow = oldRow;
    }
    pace(control);
}

void ListViewMoveAnnouncer::pace(ListViewControl* control)
{
    const Pacing pacing = currentPacing();
    // Time counts from the previous move, announced or not, so repeats 35 ms apart never reach the
    // default 1000 ms. The first move has no predecessor and counts as alone.
    const bool alone = !m_sinceMove.isValid() || m_sinceMove.elapsed() >= pacing.aloneMs;
    m_sinceMove.start();
    if (alone || m_inMove) {
        if (!m_inMove) {
            // The rest of this move (the selection after the focus) goes out with it. Without the
            // memory to post the move's end, it ends now: the rest is paced as a fast move's is.
            m_inMove = postListViewCall(control, [control] {
                if (ListViewMoveAnnouncer* moves = of(control))
                    moves->m_inMove = false;
            });
        }
        announcePending(control);
        return;
    }
    if (!m_quietTimer) {
        m_quietTimer = new QTimer(control);
        m_quietTimer->setSingleShot(true);
        QObject::connect(m_quietTimer, &QTimer::timeout, control, [control] {
            guardListViewEvent(control, [control] {
                if (ListViewMoveAnnouncer* moves = of(control))
                    moves->announcePending(control);
            });
        });
    }
    // Starting a running timer again pushes its timeout back, so a held key stays unannounced
    // until it rests.
    m_quietTimer->start(pacing.quietMs);
}

void ListViewMoveAnnouncer::announcePending(ListViewControl* control)
{
    if (m_quietTimer)
        m_quietTimer->stop();
    if (std::exchange(m_focusPending, false)) {
        const int row = control->currentRow();
        // A focus move that fails this check is dropped, not kept for later, since its flag is
        // already cleared.
        if (control->hasFocus() && row >= 0 && row < control->itemCount())
            m_table->sendFocus(row);
    }
    if (std::exchange(m_selectionPending, false)) {
        const int oldRow = m_announcedSelectedRow;
        const int newRow = control->selectedRow();
        m_announcedSelectedRow = newRow;
        // A run that ends on the row it started from, such as 3, 4, 3, announces no selection
        // change.
        if (oldRow == newRow)
            return;
        // A row dropped with the count has nothing left to announce.
        if (oldRow >= 0 && oldRow < control->itemCount())
            m_table->sendSelectionChange(oldRow, QAccessible::SelectionRemove);
        if (newRow >= 0 && newRow < control->itemCount())
            m_table->sendSelectionChange(newRow, QAccessible::SelectionAdd);
    }
}
