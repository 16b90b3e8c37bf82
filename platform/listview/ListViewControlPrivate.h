#pragma once

// The state behind ListViewControl, shared by the files of its jobs: the public interface,
// geometry and scroll bars (ListViewControl.cpp), painting (ListViewControlPaint.cpp), the columns
// and their header (ListViewControlColumns.cpp), input from the mouse, the keys and the focus
// (ListViewControlInput.cpp). In-place editing is a class of its own, ListViewEditing, and so is
// telling accessibility clients of count changes, ListViewCountAnnouncer. README.md in this
// folder follows a paint, a count change, an edit and an accessibility query through these files.

#include "ListLayout.h"
#include "ListViewControl.h"
#include "ListViewCountAnnouncer.h"
#include "ListViewEditing.h"
#include "ListViewLayout.h"
#include "ListViewTextCache.h"
#include "ReportLayout.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QScrollBar>

#include <exception>

class ListViewHeaderModel;
class ListViewRowPainter;
class QHeaderView;
class QKeyEvent;
class QPainter;
class QRegion;

struct ListViewControl::Private {
    using EditEnd = ListViewEditing::End;

    explicit Private(ListViewControl* control) : q(control), editing(control) {}

    // The layout of the current style, over the geometry as it stands.
    const ListViewLayout& layout() const
    {
        return isReport() ? static_cast<const ListViewLayout&>(reportLayout) : listLayout;
    }
    // Takes the viewport's size into the geometry; every use of the layout for the control as it
    // is now comes after it. (The scroll position needs no such step: see followScrollBars().)
    void measureViewport() { geometry.viewportSizePx = q->viewport()->size(); }
    // The scroll bars own the scroll position: this writes their values into the geometry, on
    // every change of either (scrollContentsBy()).
    void followScrollBars()
    {
        geometry.scroll = {q->verticalScrollBar()->value(), q->horizontalScrollBar()->value()};
    }
    bool isReport() const { return viewStyle == ViewStyle::Report; }
    bool isRow(int row)
    {
        takePendingCount();
        return row >= 0 && row < geometry.itemCount;
    }
    // The count the source said it has (ListViewControl::setItemCountPending), taken now.
    void takePendingCount();
    bool hasFocusWithin() const;

    void updateMetrics();
    // What most calls need is decided here, inline, and only the rest is a call.
    void markScrollBarsDirty()
    {
        scrollBarsDirty = true;
        // One posted call per burst of changes, however many rows a fill appends before it runs.
        if (!scrollBarsFlushPosted)
            postScrollBarsFlush();
    }
    void postScrollBarsFlush();
    void ensureScrollBars();
    void updateScrollBars();

    // Repainting; all of it is skipped while redraw is suspended, which repaints all on resume.
    void invalidateRange(int first, int end)
    {
        if (suspendDepth == 0 && first < end)
            updateRange(first, end);
    }
    void updateRange(int first, int end);
    void invalidateRowArea(int row) { invalidateRange(row, row + 1); }
    void invalidateFocusRows();

    void setSelected(int row);
    // Screen readers hear of a new current row at once, or from the caller later (focus-in).
    enum class FocusNews { Announce, Later };
    void setCurrent(int row, FocusNews news = FocusNews::Announce);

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

    // Painting (ListViewControlPaint.cpp).
    // A failure of the row's texts draws it without them and is kept in failure (the first one).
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
    ListViewTextCache paintedTexts; // the row painter's texts, laid out once for all paints
    int selectedRow = -1;
    int currentRow = -1;
    int suspendDepth = 0;
    bool hideSelection = true;

    // The row cell() read last, kept for the next cells of it: a screen reader reads a row cell
    // by cell, and an owner-data source then builds the row once. Forgotten whenever the control
    // hears that rows may have changed (a count, a source, a row or all to repaint).
    int readRow = -1;
    ListViewRow readRowTexts;
    // Asks the source for row into out, which arrives empty. What the source throws is caught here
    // and nowhere else: out is left empty, drawn or read as a row without texts, and the first
    // failure is kept in failure, for the caller to report once it is done (listViewFailed).
    void fetchRow(int row, ListViewRow& out, std::exception_ptr& failure) const noexcept;
    void forgetReadRow()
    {
        readRow = -1;
        readRowTexts.clear();
    }

    // Connections to itemCountChanged, never fewer than there are: a burst of count changes would
    // emit it to nobody.
    int countChangeConnections = 0;

    // The source has more rows than geometry.itemCount: asked for before the count is next used.
    bool countPending = false;
    bool scrollBarsDirty = false;
    bool scrollBarsFlushPosted = false;
    bool updatingScrollBars = false;
    bool switchingStyle = false;
    int headerHeightPx = -1;

    ListViewEditing editing;
    ListViewCountAnnouncer countAnnouncer{q};

    QElapsedTimer typeAheadTimer;
    QString typeAheadPrefix;
};
