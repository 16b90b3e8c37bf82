#pragma once

class ListViewControl;

// Tells accessibility clients of a ListViewControl's count changes once per burst: a count may
// change many times in a row (a fill clears the list and then appends, an owner-data count is
// typed digit by digit), and a client hears of the burst once, after it. Called only while a
// client is active.
class ListViewCountAnnouncer {
public:
    explicit ListViewCountAnnouncer(ListViewControl* control) : m_control(control) {}

    // The control's count has just changed from oldCount.
    void countChanged(int oldCount);

private:
    void announce();

    ListViewControl* m_control;
    // The count clients last heard of, and the lowest count since: below it, rows were replaced.
    int m_announcedCount = 0;
    int m_lowestCountSinceAnnounced = 0;
    bool m_posted = false;
};
