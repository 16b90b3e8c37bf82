#pragma once

#include "BackLinks.h"
#include "Badge.h"
#include "ListViewSource.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPixmap>

#include <memory>
#include <optional>

class ListViewEditing;
class QHeaderView;
class QLineEdit;

// A list-view control that knows its rows only by index and asks a ListViewSource for what it
// paints. Any count up to 2^31 - 1: it scrolls in whole rows or list columns (a scroll bar value
// is the first row or column in view, never a pixel offset into the rows) and paints and
// hit-tests only the visible rows.
//
// Report style: a header with one section per column, rows of cells below it.
// List style: the column-0 cells flow top to bottom and wrap into the next column; scrolled sideways
// in whole columns.
class ListViewControl : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class ViewStyle { Report, List };

    // What setItemCount() marks for repainting: the whole control, or only the rows that the
    // change adds or removes and that are in view.
    enum class CountRepaint { All, ChangedRows };

    explicit ListViewControl(QWidget* parent = nullptr);
    // With its font from the start: the control measures its rows with that font only, and never
    // loads the application's font for them.
    explicit ListViewControl(const QFont& font, QWidget* parent = nullptr);
    ~ListViewControl() override;

    // The source is not owned; it must outlive the control or be replaced first.
    void setSource(ListViewSource* source);
    ListViewSource* source() const;

    int itemCount() const;
    // A negative count shows no rows. Selection, focus and the edited row beyond the new end are
    // dropped for good: a larger count later brings none of them back.
    void setItemCount(int count, CountRepaint repaint = CountRepaint::All);
    // The source appended rows: the control asks it for the count (pendingItemCount) once, before
    // it next paints, lays out, scrolls, takes input or answers about its rows, from one posted
    // call at the latest, and then treats the new rows as setItemCount(count, ChangedRows) does. A
    // fill calls this for the first row of a burst only, and the rest cost the control nothing.
    void setItemCountPending();
    // Tells the source to make room for about count rows; negative hints count as 0, huge ones are
    // bounded, so a hint never fails.
    void setItemCountHint(int count);

    // setItemCount() and setItemCountPending() defer the scroll bar ranges to the next pass of the
    // event loop (a count may change many times in a row). This brings them, and a pending count,
    // up to date now; painting, resizing, scrolling, input and the geometry functions below call it
    // themselves.
    void updateScrollBars();

    // Marks one row (if in view) or the whole control for repainting; neither paints by itself.
    void invalidateRow(int row);
    void invalidateAll();

    // Nestable redraw suspension (also of the header in report style). Resuming the outermost
    // marks the whole control for repainting once.
    void suspendRedraw();
    void resumeRedraw();
    bool isRedrawSuspended() const;

    ViewStyle viewStyle() const;
    void setViewStyle(ViewStyle style);

    // Columns: caption, width in pixels, and an image of the small images left of the caption
    // (-1: none). Clicking a section emits columnClicked and does nothing else; the user can resize
    // sections by dragging.
    int columnCount() const;
    void insertColumn(int column, const QString& caption, int widthPx);
    void removeColumn(int column);
    QString columnCaption(int column) const;
    void setColumnCaption(int column, const QString& caption);
    int columnWidth(int column) const;
    void setColumnWidth(int column, int widthPx);
    // Sizes the column to fit its caption, its image and the widest of its cells in the rows in
    // view (rows out of view are never measured). A double-click on the divider right of a header
    // section does it too.
    void resizeColumnToContents(int column);
    int columnImage(int column) const;
    void setColumnImage(int column, int imageIndex);
    // Which small images mean a column is sorted ascending or descending (-1, the default: none);
    // the control shows no sort state of its own, but tells accessibility clients what a column's
    // image says.
    void setSortImage(Qt::SortOrder order, int imageIndex);
    int sortImage(Qt::SortOrder order) const;
    std::optional<Qt::SortOrder> columnSortOrder(int column) const;
    QHeaderView* header() const;

    // The small images (16 x 16) drawn in front of captions and in header sections.
    void setSmallImages(const QList<QPixmap>& images);
    const QList<QPixmap>& smallImages() const;

    // One selected row and one focused (current) row; -1 for none. Out-of-range rows count as -1.
    // A mouse press on a row selects and focuses it; on empty space it deselects and keeps the
    // focused row. Taking the keyboard focus with no current row makes row 0 current, not
    // selected. The signals come only on a change.
    int selectedRow() const;
    void setSelectedRow(int row);
    int currentRow() const;
    void setCurrentRow(int row);

    // Scrolling: the first row in view, and bringing a row into view.
    int topRow() const;
    void scrollToRow(int row);

    // Geometry in viewport coordinates, computed, never stored per row.
    int rowHeightPx() const;
    // The width of every column in list style (it does not depend on the captions).
    int listColumnWidthPx() const;
    QRect rowRect(int row) const;             // empty when the row is not in view
    QRect cellRect(int row, int column) const; // empty when not in view
    int rowAt(const QPoint& viewportPos) const; // -1 where there is no row
    // Report style: where a column (and its header section) starts, after the sideways scrolling;
    // -1 for no such column and in list style.
    int columnViewportPosition(int column) const;
    // The column of the cells at viewport x: report style -1 left or right of the columns, list
    // style always 0.
    int columnAt(int viewportX) const;
    // The rows in view: first, and one past the last.
    std::pair<int, int> visibleRows() const;

    // The cell as the source gives it in its row; an empty cell outside the rows and columns or
    // without a source. For readers from outside such as accessibility, who read a row cell by
    // cell: the row is asked for once, and again only after the control hears it may have changed.
    // Painting asks the source itself.
    ListViewCell cell(int row, int column) const;

    // With hideSelection (the default) the selected row is highlighted only while the control or
    // its editor has the focus; without it, in the inactive colours otherwise.
    bool hideSelection() const;
    void setHideSelection(bool hide);

    // In-place editing of a row's caption: F2 or a click on the already selected row starts it;
    // Enter or leaving the editor ends it (the source gets the text), Esc cancels. Scrolling keeps
    // the edit open on its row; a style change ends it with the text.
    void editRow(int row);
    bool isEditing() const;
    int editedRow() const; // -1 when not editing
    QLineEdit* editor() const; // the open editor, nullptr when not editing
    // A read-only control opens no editor; switching it on cancels an open one.
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);

    // What the in-place editing needs beyond the public interface, for it alone: the rows that show
    // the focus (the editor has it while open), and the small images as the rows draw them.
    void invalidateFocusRows(Badge<ListViewEditing>);
    const QList<QIcon>& smallIcons(Badge<ListViewEditing>) const;

signals:
    void columnClicked(int column);
    void currentRowChanged(int row);
    void selectedRowChanged(int row);
    void itemCountChanged(int count);
    void editingStarted(int row);
    void editingEnded(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Private;

    ListViewControl(const QFont* font, QWidget* parent);

    std::unique_ptr<Private> d;
    // Declared after d, so destroyed before it: it ends the header's events and signals into d.
    BackLinks m_backLinks;
};
