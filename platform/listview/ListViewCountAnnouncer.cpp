#include "ListViewCountAnnouncer.h"

#include "ListViewAccessible.h"
#include "ListViewControl.h"
#include "ListViewFaults.h"

#include <algorithm>

void ListViewCountAnnouncer::countChanged(int oldCount)
{
    if (!m_posted) {
        m_announcedCount = oldCount;
        m_lowestCountSinceAnnounced = oldCount;
        // Without the memory for posting, the next count change tries again.
        m_posted = postListViewCall(m_control, [this] { announce(); });
        if (!m_posted)
            return;
    }
    m_lowestCountSinceAnnounced = std::min(m_lowestCountSinceAnnounced, m_control->itemCount());
}

void ListViewCountAnnouncer::announce()
{
    using Change = QAccessibleTableModelChangeEvent;
    // The count first: taking a pending one comes back through countChanged, which then joins
    // this announcement instead of posting another.
    const int count = m_control->itemCount();
    m_posted = false;
    const int lowest = m_lowestCountSinceAnnounced;
    if (lowest < m_announcedCount && count > lowest)
        ListViewAccessible::announceModelChange(m_control, Change::ModelReset); // rows went and others came
    else if (count < m_announcedCount)
        ListViewAccessible::announceModelChange(m_control, Change::RowsRemoved, count, m_announcedCount - 1);
    else if (count > m_announcedCount)
        ListViewAccessible::announceModelChange(m_control, Change::RowsInserted, m_announcedCount, count - 1);
}
