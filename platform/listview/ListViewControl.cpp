#include "ListViewControl.h"

#include "ListViewAccessible.h"
#include "ListViewControlPrivate.h"
#include "ListViewFaults.h"
#include "ListViewHeader.h"
#include "ListViewHeaderModel.h"
#include "ListViewRowPainter.h"
#include "PixelArtIcon.h"

#include <QHeaderView>
#include <QMetaMethod>
#include <QScrollBar>

#include <algorithm>

namespace {

// Count hints beyond this are cut to it: a hint only reserves room and must never fail.
constexpr int kMaxCountHint = 1 << 22;
constexpr int kSmallImagePx = ListViewRowPainter::kImagePx;
// Above and below a row's content.
constexpr int kRowMarginPx = 2;
// List style: every column is this many average characters wide, plus the image and padding.
// The width of the widest caption would need every row's text, and an owner-data list can hold
// 2^31 - 1 rows; sixteen characters hold the generated captions (a sign and ten digits) with
// room, and longer captions end in an ellipsis.
constexpr int kListColumnChars = 16;
constexpr int kListColumnPaddingPx = 12;
// Showing or hiding a scroll bar resizes the viewport, which changes the ranges again.
constexpr int kMaxScrollBarPasses = 4;

} // namespace

// ---- ListViewControl --------------------------------------------------------------------------

ListViewControl::ListViewControl(QWidget* parent) : ListViewControl(nullptr, parent) {}

ListViewControl::ListViewControl(const QFont& font, QWidget* parent) : ListViewControl(&font, parent) {}

ListViewControl::ListViewControl(const QFont* font, QWidget* parent)
    : QAbstractScrollArea(parent)
    , d(std::make_unique<Private>(this))
{
    d->headerModel = new ListViewHeaderModel(this);
    d->header = new ListViewHeader(this);
    // Before anything is measured; the header inherits it.
    if (font)
        setFont(*font);
    d->header->setModel(d->headerModel);
    d->header->setSectionsClickable(true);
    d->header->setSectionsMovable(false);
    d->header->setSortIndicatorShown(false);
    d->header->setHighlightSections(false);
    d->header->setStretchLastSection(false);
    d->header->setSectionResizeMode(QHeaderView::Interactive);
    d->header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Any width down to 0, set or dragged: QHeaderView would raise small widths to its minimum.
    d->header->setMinimumSectionSize(0);
    d->header->setFocusPolicy(Qt::NoFocus);
    // The header outlives d inside QWidget's destructor: its events and signals come through
    // m_backLinks, which ends them first.
    m_backLinks.installEventFilter(d->header->viewport(), this);
    m_backLinks.connect(d->header, &QHeaderView::sectionClicked, this, &ListViewControl::columnClicked);
    m_backLinks.connect(d->header, &QHeaderView::sectionResized,
                        [this] { guardListViewEvent(this, [this] { d->columnsChanged(); }); });
    m_backLinks.connect(d->header, &QHeaderView::sectionHandleDoubleClicked,
                        [this](int column) { guardListViewEvent(this, [this, column] { resizeColumnToContents(column); }); });
    m_backLinks.connect(d->header, &QHeaderView::geometriesChanged,
                        [this] { guardListViewEvent(this, [this] { d->layoutHeader(); }); });

    ListViewAccessible::installFactory();
    setFocusPolicy(Qt::StrongFocus);
    d->updateMetrics();
    d->layoutHeader();
    d->markScrollBarsDirty();
}

ListViewControl::~ListViewControl() = default;

void ListViewControl::setSource(ListViewSource* source)
{
    if (source == d->source)
        return;
    d->editing.stopEditing(Private::EditEnd::Cancel); // the old source gets no text
    d->source = source;
    d->forgetReadRow();
    invalidateAll();
}

ListViewSource* ListViewControl::source() const
{
    return d->source;
}

int ListViewControl::itemCount() const
{
    d->takePendingCount();
    return d->geometry.itemCount;
}

void ListViewControl::setItemCountPending()
{
    d->countPending = true;
    d->markScrollBarsDirty();
}

void ListViewControl::Private::takePendingCount()
{
    if (!countPending)
        return;
    countPending = false;
    if (source)
        q->setItemCount(source->pendingItemCount(), CountRepaint::ChangedRows);
}

void ListViewControl::setItemCount(int count, CountRepaint repaint)
{
    // Everything here is O(1), and nothing is repainted or laid out for rows out of view. A count
    // set here is the one the source has: any pending one is taken with it.
    d->countPending = false;
    count = std::max(count, 0);
    const int oldCount = d->geometry.itemCount;
    if (count == oldCount) {
        if (repaint == CountRepaint::All)
            invalidateAll();
        return;
    }
    d->geometry.itemCount = count;
    d->forgetReadRow();
    if (QAccessible::isActive())
        d->countAnnouncer.countChanged(oldCount);
    if (count < oldCount) {
        d->editing.rowsRemovedFrom(count);
        if (d->selectedRow >= count)
            d->setSelected(-1);
        if (d->currentRow >= count)
            d->setCurrent(-1);
    }
    d->markScrollBarsDirty();
    if (count < oldCount) {
        // Too few rows left below the top row: scroll up now (which repaints the view).
        d->measureViewport();
        const ListViewLayout& layout = d->layout();
        if (verticalScrollBar()->value() > layout.verticalRange().maximum
            || horizontalScrollBar()->value() > layout.horizontalRange().maximum)
            d->updateScrollBars();
    }
    if (repaint == CountRepaint::All)
        invalidateAll();
    else
        d->invalidateRange(std::min(oldCount, count), std::max(oldCount, count));
    if (d->countChangeConnections > 0)
        emit itemCountChanged(count);
}

// Both may run with a lock of QObject's held: they only count, and call back into nothing.
void ListViewControl::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&ListViewControl::itemCountChanged))
        ++d->countChangeConnections;
}

void ListViewControl::disconnectNotify(const QMetaMethod& signal)
{
    // One call may stand for several connections, or (an invalid signal) for all of them: the
    // count then stays too high, and the signal goes to nobody for a while, which is harmless.
    if (signal == QMetaMethod::fromSignal(&ListViewControl::itemCountChanged) && d->countChangeConnections > 0)
        --d->countChangeConnections;
}

void ListViewControl::setItemCountHint(int count)
{
    if (d->source)
        d->source->reserveRows(std::clamp(count, 0, kMaxCountHint));
}

void ListViewControl::updateScrollBars()
{
    d->updateScrollBars();
}

void ListViewControl::invalidateRow(int row)
{
    if (row == d->readRow)
        d->forgetReadRow();
    if (d->isRow(row))
        d->invalidateRowArea(row);
}

void ListViewControl::invalidateAll()
{
    d->forgetReadRow();
    if (d->suspendDepth > 0)
        return;
    viewport()->update();
    d->header->viewport()->update();
}

void ListViewControl::suspendRedraw()
{
    ++d->suspendDepth;
}

void ListViewControl::resumeRedraw()
{
    if (d->suspendDepth == 0)
        return; // an unmatched resume changes nothing
    // The rows appended while suspended are counted as such, before the whole control is marked.
    if (d->suspendDepth == 1)
        d->takePendingCount();
    if (--d->suspendDepth == 0)
        invalidateAll();
}

bool ListViewControl::isRedrawSuspended() const
{
    return d->suspendDepth > 0;
}

ListViewControl::ViewStyle ListViewControl::viewStyle() const
{
    return d->viewStyle;
}

void ListViewControl::setViewStyle(ViewStyle style)
{
    if (style == d->viewStyle)
        return;
    // Rows appended in the old style are counted in it.
    d->takePendingCount();
    // The caption cell changes shape and place: end the edit as if the editor lost the focus.
    d->editing.stopEditing(Private::EditEnd::Commit);
    d->editing.dropDelayedEdit();
    d->viewStyle = style;
    // The scroll bars change meaning (rows and pixels, or list columns): start from the origin
    // and bring the focused row back into view. O(1) whatever the count: a fill may switch styles
    // around a million appended rows.
    d->switchingStyle = true;
    setVerticalScrollBarPolicy(style == ViewStyle::List ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    d->layoutHeader();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    d->header->setOffset(0);
    d->updateScrollBars();
    if (d->isRow(d->currentRow))
        scrollToRow(d->currentRow);
    d->switchingStyle = false;
    if (d->suspendDepth == 0)
        viewport()->update();
    // The role, the columns and the children change.
    ListViewAccessible::announceModelChange(this, QAccessibleTableModelChangeEvent::ModelReset);
}

void ListViewControl::setSmallImages(const QList<QPixmap>& images)
{
    d->smallImages = images;
    d->smallIcons.clear();
    d->smallIcons.reserve(images.size());
    for (const QPixmap& image : images)
        d->smallIcons.append(pixelArtIcon(image));
    d->headerModel->setImages(images);
    d->layoutHeader();
    d->editing.updateGeometry();
    invalidateAll();
}

const QList<QPixmap>& ListViewControl::smallImages() const
{
    return d->smallImages;
}

const QList<QIcon>& ListViewControl::smallIcons(Badge<ListViewEditing>) const
{
    return d->smallIcons;
}

int ListViewControl::selectedRow() const
{
    return d->selectedRow;
}

void ListViewControl::setSelectedRow(int row)
{
    d->setSelected(d->isRow(row) ? row : -1);
}

int ListViewControl::currentRow() const
{
    return d->currentRow;
}

void ListViewControl::setCurrentRow(int row)
{
    d->setCurrent(d->isRow(row) ? row : -1);
}

int ListViewControl::topRow() const
{
    d->ensureScrollBars();
    d->measureViewport();
    return d->layout().topRow();
}

void ListViewControl::scrollToRow(int row)
{
    if (!d->isRow(row))
        return;
    d->ensureScrollBars();
    d->measureViewport();
    const ListViewScrollValues values = d->layout().scrollValuesFor(row);
    verticalScrollBar()->setValue(values.vertical);
    horizontalScrollBar()->setValue(values.horizontal);
}

int ListViewControl::rowHeightPx() const
{
    return d->geometry.rowHeightPx;
}

int ListViewControl::listColumnWidthPx() const
{
    return d->geometry.listColumnWidthPx;
}

QRect ListViewControl::rowRect(int row) const
{
    d->ensureScrollBars();
    d->measureViewport();
    return d->layout().rowRect(row);
}

QRect ListViewControl::cellRect(int row, int column) const
{
    d->ensureScrollBars();
    d->measureViewport();
    return d->layout().cellRect(row, column);
}

int ListViewControl::rowAt(const QPoint& viewportPos) const
{
    d->ensureScrollBars();
    d->measureViewport();
    return d->layout().rowAt(viewportPos);
}

std::pair<int, int> ListViewControl::visibleRows() const
{
    d->ensureScrollBars();
    d->measureViewport();
    return d->layout().visibleRows();
}

ListViewCell ListViewControl::cell(int row, int column) const
{
    if (!d->source || !d->isRow(row) || column < 0 || column >= std::max(1, columnCount()))
        return {};
    if (row != d->readRow) {
        d->forgetReadRow();
        std::exception_ptr failure;
        d->fetchRow(row, d->readRowTexts, failure);
        d->readRow = row;
        if (failure)
            listViewFailed(d->q, failure);
    }
    return d->readRowTexts.cell(column);
}

bool ListViewControl::hideSelection() const
{
    return d->hideSelection;
}

void ListViewControl::setHideSelection(bool hide)
{
    if (hide == d->hideSelection)
        return;
    d->hideSelection = hide;
    d->invalidateRowArea(d->selectedRow);
}

void ListViewControl::editRow(int row)
{
    d->editing.editRow(row, ListViewEditing::Trigger::Request);
}

bool ListViewControl::isEditing() const
{
    return d->editing.isOpen();
}

int ListViewControl::editedRow() const
{
    return d->editing.row();
}

QLineEdit* ListViewControl::editor() const
{
    return d->editing.lineEdit();
}

bool ListViewControl::isReadOnly() const
{
    return d->editing.isReadOnly();
}

void ListViewControl::setReadOnly(bool readOnly)
{
    d->editing.setReadOnly(readOnly);
}

// ---- events: size, scrolling ----------------------------------------------------------

void ListViewControl::resizeEvent(QResizeEvent* event)
{
    guardListViewEvent(this, [&] {
        QAbstractScrollArea::resizeEvent(event);
        d->layoutHeader();
        d->markScrollBarsDirty();
        d->updateScrollBars();
        // List-style rows reflow with the height; report rows keep their places.
        if (!d->isReport() && d->suspendDepth == 0)
            viewport()->update();
        d->editing.updateGeometry();
    });
}

void ListViewControl::scrollContentsBy(int dx, int dy)
{
    guardListViewEvent(this, [&] {
        d->followScrollBars();
        if (d->isReport())
            d->header->setOffset(horizontalScrollBar()->value());
        if (d->suspendDepth == 0) {
            // Small moves shift the pixels and paint only what comes into view.
            const qint64 shiftX = d->isReport() ? qint64(dx) : qint64(dx) * d->geometry.listColumnWidthPx;
            const qint64 shiftY = d->isReport() ? qint64(dy) * d->geometry.rowHeightPx : 0;
            const QSize size = viewport()->size();
            if (!d->switchingStyle && std::abs(shiftX) < size.width() && std::abs(shiftY) < size.height())
                viewport()->scroll(static_cast<int>(shiftX), static_cast<int>(shiftY));
            else
                viewport()->update();
        }
        d->editing.updateGeometry();
    });
}

bool ListViewControl::viewportEvent(QEvent* event)
{
    return guardListViewEvent(this, true, [&]() -> bool {
        switch (event->type()) {
        case QEvent::Paint:
            if (d->suspendDepth > 0)
                return true;
            d->ensureScrollBars();
            break;
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            d->ensureScrollBars();
            break;
        default:
            break;
        }
        return QAbstractScrollArea::viewportEvent(event);
    });
}

void ListViewControl::changeEvent(QEvent* event)
{
    guardListViewEvent(this, [&] {
        QAbstractScrollArea::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            d->updateMetrics();
            d->layoutHeader();
            d->markScrollBarsDirty();
            d->updateScrollBars();
            d->editing.updateGeometry();
            invalidateAll();
        }
    });
}

// ---- Private: geometry and scroll bars -----------------------------------------------------

bool ListViewControl::Private::hasFocusWithin() const
{
    return q->hasFocus() || editing.hasFocus();
}

void ListViewControl::Private::updateMetrics()
{
    const QFontMetrics metrics(q->font());
    geometry.rowHeightPx = std::max(metrics.height(), kSmallImagePx) + 2 * kRowMarginPx;
    geometry.listColumnWidthPx =
        kSmallImagePx + kListColumnPaddingPx + kListColumnChars * std::max(1, metrics.averageCharWidth());
}

void ListViewControl::Private::postScrollBarsFlush()
{
    scrollBarsFlushPosted = true;
    // Without the memory for posting, the ranges follow at the next paint, resize or input, which
    // bring them up to date themselves: a count change must not fail for it (a fill would keep a
    // row it could not fill).
    scrollBarsFlushPosted = postListViewCall(q, [this] {
        scrollBarsFlushPosted = false;
        ensureScrollBars();
    });
}

void ListViewControl::Private::ensureScrollBars()
{
    takePendingCount();
    if (scrollBarsDirty)
        updateScrollBars();
}

void ListViewControl::Private::updateScrollBars()
{
    takePendingCount();
    if (updatingScrollBars) {
        // A scroll bar shown or hidden just resized the viewport: go round once more.
        scrollBarsDirty = true;
        return;
    }
    updatingScrollBars = true;
    for (int pass = 0; pass < kMaxScrollBarPasses; ++pass) {
        scrollBarsDirty = false;
        measureViewport();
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

// ---- Private: repainting, selection --------------------------------------------------

void ListViewControl::Private::updateRange(int first, int end)
{
    measureViewport();
    const QRect rect = layout().rangeRect(first, end);
    if (!rect.isEmpty())
        q->viewport()->update(rect);
}

void ListViewControl::invalidateFocusRows(Badge<ListViewEditing>)
{
    d->invalidateFocusRows();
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

void ListViewControl::Private::setCurrent(int row, FocusNews news)
{
    if (row == currentRow)
        return;
    invalidateRowArea(currentRow);
    currentRow = row;
    invalidateRowArea(row);
    if (news == FocusNews::Announce)
        ListViewAccessible::announceFocus(q, row);
    emit q->currentRowChanged(row);
}
