#include "ListViewControl.h"

#include "ListViewAccessible.h"
#include "ListViewControlPrivate.h"
#include "ListViewHeader.h"
#include "ListViewHeaderModel.h"
#include "ListViewRowPainter.h"
#include "PixelArtIcon.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Count hints beyond this are cut to it: a hint only reserves room and must never fail.
constexpr int kMaxCountHint = 1 << 22;

} // namespace

// ---- ListViewControl --------------------------------------------------------------------------

ListViewControl::ListViewControl(QWidget* parent) : QAbstractScrollArea(parent), d(std::make_unique<Private>(this))
{
    d->headerModel = new ListViewHeaderModel(this);
    d->header = new ListViewHeader(this);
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
    d->header->viewport()->installEventFilter(this);
    connect(d->header, &QHeaderView::sectionClicked, this, &ListViewControl::columnClicked);
    connect(d->header, &QHeaderView::sectionResized, this, [this] { d->columnsChanged(); });
    connect(d->header, &QHeaderView::geometriesChanged, this, [this] { d->layoutHeader(); });

    connect(&d->editor, &ListViewCaptionEditor::finished, this,
            [this](int row, const QString& text, bool committed) { d->editFinished(row, text, committed); });
    connect(&d->editor, &ListViewCaptionEditor::focusChanged, this, [this] { d->invalidateFocusRows(); });

    d->editClickTimer.setSingleShot(true);
    connect(&d->editClickTimer, &QTimer::timeout, this, [this] {
        const int row = d->pendingEditRow;
        d->pendingEditRow = -1;
        if (row >= 0 && row == d->selectedRow && row == d->currentRow && hasFocus())
            editRow(row);
    });

    ListViewAccessible::installFactory();
    setFocusPolicy(Qt::StrongFocus);
    d->updateMetrics();
    d->layoutHeader();
    d->markScrollBarsDirty();
}

ListViewControl::~ListViewControl()
{
    // The header and its signals outlive d inside QWidget's destructor; nothing of theirs may
    // reach it from now on.
    disconnect(d->header, nullptr, this, nullptr);
    d->header->viewport()->removeEventFilter(this);
}

void ListViewControl::setSource(ListViewSource* source)
{
    if (source == d->source)
        return;
    d->endEdit(Private::EditEnd::Cancel); // the old source gets no text
    d->source = source;
    invalidateAll();
}

ListViewSource* ListViewControl::source() const
{
    return d->source;
}

int ListViewControl::itemCount() const
{
    return d->geometry.itemCount;
}

void ListViewControl::setItemCount(int count, int flags)
{
    // Called once per appended row by a fill: everything here is O(1), and nothing is repainted
    // or laid out for rows out of view.
    count = std::max(count, 0);
    const int oldCount = d->geometry.itemCount;
    if (count == oldCount) {
        if (!(flags & NoInvalidateAll))
            invalidateAll();
        return;
    }
    d->geometry.itemCount = count;
    if (QAccessible::isActive())
        d->announceCountChange(oldCount);
    if (count < oldCount) {
        if (d->editor.row() >= count)
            d->endEdit(Private::EditEnd::Cancel);
        if (d->pendingEditRow >= count || d->pressedEditRow >= count)
            d->cancelPendingEdit();
        if (d->selectedRow >= count)
            d->setSelected(-1);
        if (d->currentRow >= count)
            d->setCurrent(-1);
    }
    d->markScrollBarsDirty();
    if (count < oldCount) {
        // Too few rows left below the top row: scroll up now (which repaints the view).
        const ListViewLayout& layout = d->layout();
        if (verticalScrollBar()->value() > layout.verticalRange().maximum
            || horizontalScrollBar()->value() > layout.horizontalRange().maximum)
            d->updateScrollBars();
    }
    if (flags & NoInvalidateAll)
        d->invalidateRange(std::min(oldCount, count), std::max(oldCount, count));
    else
        invalidateAll();
    emit itemCountChanged(count);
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
    if (d->isRow(row))
        d->invalidateRowArea(row);
}

void ListViewControl::invalidateAll()
{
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
    // The caption cell changes shape and place: end the edit as if the editor lost the focus.
    d->endEdit(Private::EditEnd::Commit);
    d->cancelPendingEdit();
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

int ListViewControl::columnCount() const
{
    return d->headerModel->columnCount();
}

void ListViewControl::insertColumn(int column, const QString& caption, int widthPx)
{
    column = std::clamp(column, 0, columnCount());
    d->headerModel->insertSection(column, caption);
    setColumnWidth(column, widthPx);
    d->columnsChanged();
    ListViewAccessible::announceModelChange(this, QAccessibleTableModelChangeEvent::ColumnsInserted, column, column);
}

void ListViewControl::removeColumn(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    d->headerModel->removeSection(column);
    d->columnsChanged();
    ListViewAccessible::announceModelChange(this, QAccessibleTableModelChangeEvent::ColumnsRemoved, column, column);
}

QString ListViewControl::columnCaption(int column) const
{
    return d->headerModel->caption(column);
}

void ListViewControl::setColumnCaption(int column, const QString& caption)
{
    d->headerModel->setCaption(column, caption);
}

int ListViewControl::columnWidth(int column) const
{
    return column >= 0 && column < columnCount() ? d->header->sectionSize(column) : 0;
}

void ListViewControl::setColumnWidth(int column, int widthPx)
{
    if (column < 0 || column >= columnCount())
        return;
    // No automatic widths: those would measure every row.
    d->header->resizeSection(column, std::clamp(widthPx, 0, d->header->maximumSectionSize()));
}

int ListViewControl::columnImage(int column) const
{
    return d->headerModel->image(column);
}

void ListViewControl::setColumnImage(int column, int imageIndex)
{
    d->headerModel->setImage(column, imageIndex);
}

QHeaderView* ListViewControl::header() const
{
    return d->header;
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
    d->updateEditorGeometry();
    invalidateAll();
}

const QList<QPixmap>& ListViewControl::smallImages() const
{
    return d->smallImages;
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
    return d->layout().topRow();
}

void ListViewControl::scrollToRow(int row)
{
    if (!d->isRow(row))
        return;
    d->ensureScrollBars();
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
    return d->layout().rowRect(row);
}

QRect ListViewControl::cellRect(int row, int column) const
{
    const QRect rect = rowRect(row);
    if (rect.isEmpty() || column < 0 || column >= std::max(1, columnCount()))
        return {};
    if (!d->isReport())
        return column == 0 ? rect : QRect();
    const QRect cell(d->header->sectionPosition(column) - d->reportLayout.horizontalOffsetPx(), rect.y(),
                     d->header->sectionSize(column), rect.height());
    return cell.intersects(viewport()->rect()) ? cell : QRect();
}

int ListViewControl::rowAt(const QPoint& viewportPos) const
{
    d->ensureScrollBars();
    return d->layout().rowAt(viewportPos);
}

std::pair<int, int> ListViewControl::visibleRows() const
{
    d->ensureScrollBars();
    return d->layout().visibleRows();
}

ListViewCell ListViewControl::cell(int row, int column) const
{
    if (!d->source || !d->isRow(row) || column < 0 || column >= std::max(1, columnCount()))
        return {};
    return d->source->cell(row, column);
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
    if (d->readOnly || !d->source || !d->isRow(row) || row == d->editor.row())
        return;
    d->endEdit(Private::EditEnd::Commit);
    d->cancelPendingEdit();
    scrollToRow(row);
    d->editedCaption = d->source->cell(row, 0);
    d->editor.open(row, d->editedCaption.text);
    d->updateEditorGeometry();
    emit editingStarted(row);
}

bool ListViewControl::isEditing() const
{
    return d->editor.isOpen();
}

int ListViewControl::editedRow() const
{
    return d->editor.row();
}

QLineEdit* ListViewControl::editor() const
{
    return d->editor.lineEdit();
}

bool ListViewControl::isReadOnly() const
{
    return d->readOnly;
}

void ListViewControl::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
    if (readOnly) {
        d->cancelPendingEdit();
        d->endEdit(Private::EditEnd::Cancel);
    }
}

// ---- events -----------------------------------------------------------------------------------

void ListViewControl::paintEvent(QPaintEvent* event)
{
    if (d->suspendDepth > 0 || !d->source)
        return;
    const ListViewLayout& layout = d->layout();
    const auto [first, end] = layout.visibleRows();
    if (first >= end)
        return;
    QPainter painter(viewport());
    const QRegion& region = event->region();
    ListViewRowPainter rowPainter(this, d->smallIcons, d->isReport());
    // Only the rows in view, and of those only the ones the region touches.
    for (int row = first; row < end; ++row) {
        const QRect rect = layout.rowRect(row);
        if (!rect.isEmpty() && region.intersects(rect))
            d->paintRow(painter, rowPainter, row, rect, region);
    }
}

void ListViewControl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    d->layoutHeader();
    d->markScrollBarsDirty();
    d->updateScrollBars();
    // List-style rows reflow with the height; report rows keep their places.
    if (!d->isReport() && d->suspendDepth == 0)
        viewport()->update();
    d->updateEditorGeometry();
}

void ListViewControl::scrollContentsBy(int dx, int dy)
{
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
    d->updateEditorGeometry();
}

void ListViewControl::mousePressEvent(QMouseEvent* event)
{
    const bool hadFocus = hasFocus() && !d->focusFromPress;
    d->focusFromPress = false;
    d->cancelPendingEdit();
    const int selectedBefore = d->selectedRow;
    const int row = d->pressAt(event->position().toPoint(), event->button());
    // Only a click on the row that was already selected in the focused control edits; the
    // click that selects or focuses does not.
    if (row >= 0 && row == selectedBefore && event->button() == Qt::LeftButton && hadFocus && !d->readOnly
        && event->modifiers() == Qt::NoModifier)
        d->pressedEditRow = row;
    event->accept();
}

void ListViewControl::mouseReleaseEvent(QMouseEvent* event)
{
    const int row = d->pressedEditRow;
    d->pressedEditRow = -1;
    if (event->button() == Qt::LeftButton && row >= 0 && rowAt(event->position().toPoint()) == row) {
        // Wait out the double-click interval: a double-click on the row is no edit.
        d->pendingEditRow = row;
        d->editClickTimer.start(QApplication::doubleClickInterval());
    }
    event->accept();
}

void ListViewControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    d->cancelPendingEdit();
    d->pressAt(event->position().toPoint(), event->button());
    event->accept();
}

void ListViewControl::wheelEvent(QWheelEvent* event)
{
    d->ensureScrollBars();
    if (d->isReport()) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // List style scrolls only sideways, so the wheel turns the columns.
    QCoreApplication::sendEvent(horizontalScrollBar(), event);
}

void ListViewControl::keyPressEvent(QKeyEvent* event)
{
    d->ensureScrollBars();
    d->cancelPendingEdit();
    const int count = d->geometry.itemCount;
    const int current = d->currentRow;
    const ListViewLayout& layout = d->layout();
    // Without a focused row the moving keys start from the first row in view.
    const int start = layout.topRow();
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        target = current < 0 ? start : std::max(0, current - 1);
        break;
    case Qt::Key_Down:
        target = current < 0 ? start : std::min(count - 1, current + 1);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        target = current < 0 ? start : layout.pageTarget(current, event->key() == Qt::Key_PageUp);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (d->isReport()) {
            horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                                              : QAbstractSlider::SliderSingleStepAdd);
            event->accept();
            return;
        }
        target = current < 0 ? start : d->sidewaysTarget(current, event->key() == Qt::Key_Right);
        break;
    case Qt::Key_F2:
        if (d->isRow(current))
            editRow(current);
        event->accept();
        return;
    case Qt::Key_Space:
        // Selects the focused row (after a press on empty space), unless it goes on a typed prefix.
        if (!d->typeAheadJoins() && d->isRow(current) && event->modifiers() == Qt::NoModifier) {
            d->setSelected(current);
            event->accept();
            return;
        }
        [[fallthrough]];
    default:
        if (d->typeAhead(event))
            event->accept();
        else
            QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (d->isRow(target))
        d->moveFocusTo(target);
    event->accept();
}

void ListViewControl::focusInEvent(QFocusEvent* event)
{
    if (event->reason() == Qt::MouseFocusReason) {
        // The press that brought the focus is handled next, inside the same event; after it,
        // the control has had the focus.
        d->focusFromPress = true;
        QMetaObject::invokeMethod(this, [this] { d->focusFromPress = false; }, Qt::QueuedConnection);
    }
    d->invalidateFocusRows();
    QAbstractScrollArea::focusInEvent(event);
    // QWidget announces the control itself after this returns; the focused row comes after it.
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(this, [this] { ListViewAccessible::announceFocus(this, d->currentRow); },
                                  Qt::QueuedConnection);
}

void ListViewControl::focusOutEvent(QFocusEvent* event)
{
    d->cancelPendingEdit();
    d->invalidateFocusRows();
    QAbstractScrollArea::focusOutEvent(event);
}

bool ListViewControl::viewportEvent(QEvent* event)
{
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
}

bool ListViewControl::eventFilter(QObject* watched, QEvent* event)
{
    // Redraw suspension covers the header, which paints on its own viewport.
    if (watched == d->header->viewport() && event->type() == QEvent::Paint && d->suspendDepth > 0)
        return true;
    return QAbstractScrollArea::eventFilter(watched, event);
}

void ListViewControl::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        d->updateMetrics();
        d->layoutHeader();
        d->markScrollBarsDirty();
        d->updateScrollBars();
        d->updateEditorGeometry();
        invalidateAll();
    }
}
