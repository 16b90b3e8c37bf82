#include "ListViewControlPrivate.h"

#include "ListViewAccessible.h"
#include "ListViewHeaderModel.h"
#include "ListViewRowPainter.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

namespace {

constexpr int kSmallImagePx = ListViewRowPainter::kImagePx;
// Above and below a row's content.
constexpr int kRowMarginPx = 2;
// List style: every column is this many average characters wide, plus the image and padding.
// The width of the widest caption would need every row's text, and an owner-data list can hold
// 2^31 - 1 rows; sixteen characters hold the generated captions (a sign and ten digits) with
// room, and longer captions end in an ellipsis.
constexpr int kListColumnChars = 16;
constexpr int kListColumnPaddingPx = 12;
// Keys typed closer together than this extend one search prefix.
constexpr qint64 kTypeAheadJoinMs = 1000;
// Showing or hiding a scroll bar resizes the viewport, which changes the ranges again.
constexpr int kMaxScrollBarPasses = 4;

} // namespace

// ---- Private: geometry and scroll bars -----------------------------------------------------

const ListViewLayout& ListViewControl::Private::layout()
{
    geometry.viewportSizePx = q->viewport()->size();
    geometry.verticalValue = q->verticalScrollBar()->value();
    geometry.horizontalValue = q->horizontalScrollBar()->value();
    if (isReport())
        return reportLayout;
    return listLayout;
}

bool ListViewControl::Private::hasFocusWithin() const
{
    return q->hasFocus() || editor.hasFocus();
}

void ListViewControl::Private::updateMetrics()
{
    const QFontMetrics metrics(q->font());
    geometry.rowHeightPx = std::max(metrics.height(), kSmallImagePx) + 2 * kRowMarginPx;
    geometry.listColumnWidthPx =
        kSmallImagePx + kListColumnPaddingPx + kListColumnChars * std::max(1, metrics.averageCharWidth());
}

void ListViewControl::Private::layoutHeader()
{
    int heightPx = 0;
    if (isReport()) {
        heightPx = header->sizeHint().height();
        if (heightPx <= 0) {
            // A header without sections has no size hint; keep the height of one with a caption.
            QStyleOptionHeader option;
            option.initFrom(header);
            const QSize text(0, header->fontMetrics().height());
            heightPx = q->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, text, header).height();
        }
    }
    if (heightPx != headerHeightPx) {
        headerHeightPx = heightPx;
        q->setViewportMargins(0, heightPx, 0, 0);
    }
    if (isReport()) {
        const QRect viewportRect = q->viewport()->geometry();
        header->setGeometry(viewportRect.left(), viewportRect.top() - heightPx, viewportRect.width(), heightPx);
    }
    header->setVisible(isReport());
}

void ListViewControl::Private::columnsChanged()
{
    geometry.contentWidthPx = header->length();
    layoutHeader();
    markScrollBarsDirty();
    updateScrollBars();
    if (suspendDepth == 0)
        q->viewport()->update();
    updateEditorGeometry();
}

void ListViewControl::Private::markScrollBarsDirty()
{
    scrollBarsDirty = true;
    if (scrollBarsFlushPosted)
        return;
    // One posted call per burst of changes, however many rows a fill appends before it runs.
    scrollBarsFlushPosted = true;
    QMetaObject::invokeMethod(
        q,
        [this] {
            scrollBarsFlushPosted = false;
            ensureScrollBars();
        },
        Qt::QueuedConnection);
}

void ListViewControl::Private::ensureScrollBars()
{
    if (scrollBarsDirty)
        updateScrollBars();
}

void ListViewControl::Private::updateScrollBars()
{
    if (updatingScrollBars) {
        // A scroll bar shown or hidden just resized the viewport: go round once more.
        scrollBarsDirty = true;
        return;
    }
    updatingScrollBars = true;
    for (int pass = 0; pass < kMaxScrollBarPasses; ++pass) {
        scrollBarsDirty = false;
        const ListViewLayout& current = layout();
        const ListViewScrollRange vertical = current.verticalRange();
        const ListViewScrollRange horizontal = current.horizontalRange();
        QScrollBar* vbar = q->verticalScrollBar();
        QScrollBar* hbar = q->horizontalScrollBar();
        vbar->setSingleStep(vertical.singleStep);
        vbar->setPageStep(vertical.pageStep);
        vbar->setRange(0, vertical.maximum);
        hbar->setSingleStep(horizontal.singleStep);
        hbar->setPageStep(horizontal.pageStep);
        hbar->setRange(0, horizontal.maximum);
        // QAbstractScrollArea shows or hides a scroll bar for a new range only in a queued call;
        // lay it out now, so the viewport (and with it every row's place) is final when this
        // returns. A resize from it comes back here as another pass.
        QEvent layoutRequest(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(q, &layoutRequest);
        if (!scrollBarsDirty)
            break;
    }
    updatingScrollBars = false;
}

// ---- Private: repainting, selection, focus --------------------------------------------------

void ListViewControl::Private::invalidateRange(int first, int end)
{
    if (suspendDepth > 0 || first >= end)
        return;
    const QRect rect = layout().rangeRect(first, end);
    if (!rect.isEmpty())
        q->viewport()->update(rect);
}

void ListViewControl::Private::invalidateFocusRows()
{
    invalidateRowArea(selectedRow);
    if (currentRow != selectedRow)
        invalidateRowArea(currentRow);
}

void ListViewControl::Private::setSelected(int row)
{
    if (row == selectedRow)
        return;
    invalidateRowArea(selectedRow);
    const int oldRow = selectedRow;
    selectedRow = row;
    invalidateRowArea(row);
    ListViewAccessible::announceSelection(q, oldRow, row);
    emit q->selectedRowChanged(row);
}

void ListViewControl::Private::setCurrent(int row)
{
    if (row == currentRow)
        return;
    invalidateRowArea(currentRow);
    currentRow = row;
    invalidateRowArea(row);
    ListViewAccessible::announceFocus(q, row);
    emit q->currentRowChanged(row);
}

void ListViewControl::Private::announceCountChange(int oldCount)
{
    if (!countAnnouncementPosted) {
        countAnnouncementPosted = true;
        announcedCount = oldCount;
        lowestCountSinceAnnounced = oldCount;
        QMetaObject::invokeMethod(q, [this] { flushCountAnnouncement(); }, Qt::QueuedConnection);
    }
    lowestCountSinceAnnounced = std::min(lowestCountSinceAnnounced, geometry.itemCount);
}

void ListViewControl::Private::flushCountAnnouncement()
{
    using Change = QAccessibleTableModelChangeEvent;
    countAnnouncementPosted = false;
    const int count = geometry.itemCount;
    const int lowest = lowestCountSinceAnnounced;
    if (lowest < announcedCount && count > lowest)
        ListViewAccessible::announceModelChange(q, Change::ModelReset); // rows went and others came
    else if (count < announcedCount)
        ListViewAccessible::announceModelChange(q, Change::RowsRemoved, count, announcedCount - 1);
    else if (count > announcedCount)
        ListViewAccessible::announceModelChange(q, Change::RowsInserted, announcedCount, count - 1);
}

void ListViewControl::Private::moveFocusTo(int row)
{
    setCurrent(row);
    setSelected(row);
    q->scrollToRow(row);
}

int ListViewControl::Private::sidewaysTarget(int current, bool right)
{
    const int rows = listLayout.rowsPerColumn();
    const int count = geometry.itemCount;
    if (!right)
        return current >= rows ? current - rows : current;
    if (qint64(current) + rows < count)
        return current + rows;
    // The next column is shorter: its last row, as the desktop's lists do.
    return current / rows < (count - 1) / rows ? count - 1 : current;
}

bool ListViewControl::Private::typeAheadJoins() const
{
    return typeAheadTimer.isValid() && typeAheadTimer.elapsed() < kTypeAheadJoinMs;
}

bool ListViewControl::Private::typeAhead(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    const bool joins = typeAheadJoins();
    typeAheadTimer.start();
    typeAheadPrefix = joins ? typeAheadPrefix + text : text;
    const int count = geometry.itemCount;
    if (!source || count == 0)
        return true;
    // A new search looks past the current row, so typing the same letter again moves on; a longer
    // prefix may still match the current row. The source does the search: an owner-data source
    // answers -1 at once instead of building every row.
    const int from = joins ? std::max(currentRow, 0) : (currentRow < 0 || currentRow >= count - 1 ? 0 : currentRow + 1);
    const int found = source->findCaption(from, typeAheadPrefix);
    if (isRow(found))
        moveFocusTo(found);
    return true;
}

int ListViewControl::Private::pressAt(const QPoint& pos, Qt::MouseButton button)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return -1;
    const int row = q->rowAt(pos);
    if (row < 0) {
        // Empty space deselects and keeps the focused row, as the desktop's list views do.
        setSelected(-1);
        return -1;
    }
    moveFocusTo(row);
    return row;
}

// ---- Private: painting and editing ---------------------------------------------------------

void ListViewControl::Private::paintRow(QPainter& painter, ListViewRowPainter& rowPainter, int row,
                                        const QRect& rowRect, const QRegion& region)
{
    // Column 0 first: an owner-data source builds the row on this request.
    const ListViewCell caption = source->cell(row, 0);
    const bool focused = hasFocusWithin();
    rowPainter.setSelection(row == selectedRow && (focused || !hideSelection), focused);
    if (isReport()) {
        rowPainter.paintRowPanel(painter, rowRect);
        const int columns = headerModel->columnCount();
        const int offsetPx = reportLayout.horizontalOffsetPx();
        for (int column = 0; column < columns; ++column) {
            const QRect cellRect(header->sectionPosition(column) - offsetPx, rowRect.y(),
                                 header->sectionSize(column), rowRect.height());
            if (cellRect.isEmpty() || !region.intersects(cellRect))
                continue;
            rowPainter.paintCell(painter, cellRect, column == 0 ? caption : source->cell(row, column), column,
                                 columns);
        }
    } else {
        rowPainter.paintCell(painter, rowRect, caption, 0, 1);
    }
    if (row == currentRow && q->hasFocus())
        rowPainter.paintFocusRect(painter, rowRect);
}

QRect ListViewControl::Private::editorRect() const
{
    const QRect cellRect = q->cellRect(editor.row(), 0);
    if (cellRect.isEmpty())
        return {};
    // Over the caption's text, right of the row's image, where the style puts the text.
    return ListViewRowPainter(q, smallIcons, isReport()).captionTextRect(cellRect, editedCaption);
}

void ListViewControl::Private::updateEditorGeometry()
{
    // Scrolling keeps the edit open on its row (the editor parks outside the view meanwhile).
    if (editor.isOpen())
        editor.place(editorRect());
}

void ListViewControl::Private::editFinished(int row, const QString& text, bool committed)
{
    if (committed && source)
        source->captionEdited(row, text);
    invalidateRowArea(row);
    invalidateFocusRows();
    emit q->editingEnded(row);
}

void ListViewControl::Private::cancelPendingEdit()
{
    editClickTimer.stop();
    pressedEditRow = -1;
    pendingEditRow = -1;
}
