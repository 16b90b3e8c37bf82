#pragma once

// The state behind ListViewControl, shared by the files of its jobs: the public interface,
// geometry, scroll bars and painting (ListViewControl.cpp), the columns and their header
// (ListViewControlColumns.cpp), input from the mouse, the keys and the focus
// (ListViewControlInput.cpp). In-place editing is a class of its own, ListViewEditing.

#include "ListLayout.h"
#include "ListViewControl.h"
#include "ListViewEditing.h"
#include "ListViewLayout.h"
#include "ReportLayout.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QPixmap>

#include <exception>

class ListViewHeaderModel;
class ListViewRowPainter;
class QHeaderView;
class QKeyEvent;
class QPainter;
class QRegion;

struct ListViewControl::Private {
    using EditEnd = ListViewEditing::End;

    explicit Private(ListViewControl* control) : q(control), editing(control, *this) {}

    // Copies the viewport size and the scroll bar values into the geometry, then answers the
    // layout of the current style over it.
    const ListViewLayout& layoutFromScrollBars();
    bool isReport() const { return viewStyle == ViewStyle::Report; }
    bool isRow(int row) const { return row >= 0 && row < geometry.itemCount; }
    bool hasFocusWithin() const;

    void updateMetrics();
    void markScrollBarsDirty();
    void ensureScrollBars();
    void updateScrollBars();

    // Repainting; all of it is skipped while redraw is suspended, which repaints all on resume.
    void invalidateRange(int first, int end);
    // Whether row and every row after it lie below a report view, worked out without the layout:
    // a fill asks once per appended row.
    bool isBelowReportView(int row);
    void invalidateRowArea(int row) { invalidateRange(row, row + 1); }
    void invalidateFocusRows();

    void setSelected(int row);
    void setCurrent(int row);
    // Count changes reach accessibility clients once per burst: a fill changes the count once per
    // appended row. Only called while a client is active.
    void announceCountChange(int oldCount);
    void flushCountAnnouncement();

    // Columns (ListViewControlColumns.cpp): places the header over the viewport; hands the
    // header's section widths to the layouts.
    void layoutHeader();
    void columnsChanged();

    // Input (ListViewControlInput.cpp).
    void moveFocusTo(int row);
    int sidewaysTarget(int current, bool right);
    bool typeAheadJoins() const;
    bool typeAhead(const QKeyEvent* event);
    int pressAt(const QPoint& pos, Qt::MouseButton button);

    // Painting (ListViewControl.cpp).
    // A failure of the row's cells draws it without texts and is kept in failure (the first one).
    void paintRow(QPainter& painter, ListViewRowPainter& rowPainter, int row, const QRect& rowRect,
                  const QRegion& region, std::exception_ptr& failure);

    ListViewControl* q;
    ListViewSource* source = nullptr;
    ViewStyle viewStyle = ViewStyle::Report;
    // The count lives here, with everything else the layouts read.
    ListViewGeometry geometry;
    ReportLayout reportLayout{geometry};
    ListLayout listLayout{geometry};
    QHeaderView* header = nullptr;
    ListViewHeaderModel* headerModel = nullptr;
    QList<QPixmap> smallImages;
    QList<QIcon> smallIcons; // smallImages made into pixelArtIcon()s once, for the style's drawing
    int selectedRow = -1;
    int currentRow = -1;
    int suspendDepth = 0;
    bool hideSelection = true;

    // rowsInViewCeil of the report layout for the viewport height and row height it was worked
    // out for; a fill reads it once per appended row.
    int rowsInViewForHeightPx = -1;
    int rowsInViewForRowHeightPx = -1;
    int rowsInView = 0;
    // Connections to itemCountChanged, never fewer than there are: a fill would emit it once per
    // appended row to nobody.
    int countChangeConnections = 0;

    bool scrollBarsDirty = false;
    bool scrollBarsFlushPosted = false;
    bool updatingScrollBars = false;
    bool switchingStyle = false;
    int headerHeightPx = -1;

    ListViewEditing editing;

    // The count clients last heard of, and the lowest count since: below it, rows were replaced.
    int announcedCount = 0;
    int lowestCountSinceAnnounced = 0;
    bool countAnnouncementPosted = false;

    QElapsedTimer typeAheadTimer;
    QString typeAheadPrefix;
};
