#pragma once

// The state behind ListViewControl, shared by its two source files: the control's public face and
// events (ListViewControl.cpp), and what they are built on (ListViewControlPrivate.cpp).

#include "ListLayout.h"
#include "ListViewCaptionEditor.h"
#include "ListViewControl.h"
#include "ListViewLayout.h"
#include "ReportLayout.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QTimer>

class ListViewHeaderModel;
class ListViewRowPainter;
class QHeaderView;
class QKeyEvent;
class QPainter;
class QRegion;

struct ListViewControl::Private {
    using EditEnd = ListViewCaptionEditor::End;

    explicit Private(ListViewControl* control) : q(control), editor(control->viewport(), control) {}

    // The layout of the current style over up-to-date geometry (viewport size, scroll values).
    const ListViewLayout& layout();
    bool isReport() const { return viewStyle == ViewStyle::Report; }
    bool isRow(int row) const { return row >= 0 && row < geometry.itemCount; }
    bool hasFocusWithin() const;

    void updateMetrics();
    void layoutHeader();
    void columnsChanged();
    void markScrollBarsDirty();
    void ensureScrollBars();
    void updateScrollBars();

    // Repainting; all of it is skipped while redraw is suspended, which repaints all on resume.
    void invalidateRange(int first, int end);
    void invalidateRowArea(int row) { invalidateRange(row, row + 1); }
    void invalidateFocusRows();

    void setSelected(int row);
    void setCurrent(int row);
    // Count changes reach accessibility clients once per burst: a fill changes the count once per
    // appended row. Only called while a client is active.
    void announceCountChange(int oldCount);
    void flushCountAnnouncement();
    void moveFocusTo(int row);
    int sidewaysTarget(int current, bool right);
    bool typeAheadJoins() const;
    bool typeAhead(const QKeyEvent* event);
    int pressAt(const QPoint& pos, Qt::MouseButton button);

    void paintRow(QPainter& painter, ListViewRowPainter& rowPainter, int row, const QRect& rowRect,
                  const QRegion& region);

    QRect editorRect() const;
    void updateEditorGeometry();
    void endEdit(EditEnd how) { editor.close(how); }
    void editFinished(int row, const QString& text, bool committed);
    void cancelPendingEdit();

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
    bool readOnly = false;
    bool hideSelection = true;

    bool scrollBarsDirty = false;
    bool scrollBarsFlushPosted = false;
    bool updatingScrollBars = false;
    bool switchingStyle = false;
    int headerHeightPx = -1;

    ListViewCaptionEditor editor;
    // The edited row's caption cell as it was when the edit began: its image places the editor.
    ListViewCell editedCaption;

    // A click on the selected row edits it once the double-click interval has passed without a
    // second click: the press arms it, the release over the same row starts the timer, a
    // double-click or any other input disarms it.
    QTimer editClickTimer;
    int pressedEditRow = -1;
    int pendingEditRow = -1;
    // Set while the focus came with the mouse press being handled: that click only selects.
    bool focusFromPress = false;

    // The count clients last heard of, and the lowest count since: below it, rows were replaced.
    int announcedCount = 0;
    int lowestCountSinceAnnounced = 0;
    bool countAnnouncementPosted = false;

    QElapsedTimer typeAheadTimer;
    QString typeAheadPrefix;
};
