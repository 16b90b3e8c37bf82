#include "ListViewControl.h"

#include "ListViewAccessible.h"
#include "ListViewControlPrivate.h"
#include "ListViewFaults.h"
#include "ListViewHeaderModel.h"
#include "ListViewRowPainter.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <vector>

// The columns of report style and the header that shows them. The header's sections hold the
// widths; the layouts get them as column edges whenever a section changes.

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

void ListViewControl::resizeColumnToContents(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    // The header measures its caption and image as the style draws them.
    int widthPx = d->header->sectionSizeHint(column);
    std::exception_ptr failure;
    if (d->source) {
        // The rows in view only: measuring every row would take minutes at 2^31 - 1 rows, and
        // an owner-data source would build each of them. A row that fails measures as empty.
        const auto [first, end] = visibleRows();
        const ListViewRowPainter measure(this, d->smallIcons, d->isReport());
        for (int row = first; row < end; ++row) {
            ListViewRow texts;
            d->fetchRow(row, texts, failure);
            widthPx = std::max(widthPx, measure.cellWidthPx(texts.cell(column), column));
        }
    }
    setColumnWidth(column, widthPx);
    if (failure)
        listViewFailed(this, failure);
}

int ListViewControl::columnImage(int column) const
{
    return d->headerModel->image(column);
}

void ListViewControl::setColumnImage(int column, int imageIndex)
{
    const std::optional<Qt::SortOrder> before = d->headerModel->sortOrder(column);
    d->headerModel->setImage(column, imageIndex);
    if (d->headerModel->sortOrder(column) != before)
        ListViewAccessible::announceSortOrder(this, column);
}

void ListViewControl::setSortImage(Qt::SortOrder order, int imageIndex)
{
    d->headerModel->setSortImage(order, imageIndex);
}

int ListViewControl::sortImage(Qt::SortOrder order) const
{
    return d->headerModel->sortImage(order);
}

std::optional<Qt::SortOrder> ListViewControl::columnSortOrder(int column) const
{
    return d->headerModel->sortOrder(column);
}

QHeaderView* ListViewControl::header() const
{
    return d->header;
}

int ListViewControl::columnViewportPosition(int column) const
{
    d->ensureScrollBars();
    d->measureViewport();
    return d->isReport() ? d->reportLayout.columnViewportPosition(column) : -1;
}

int ListViewControl::columnAt(int viewportX) const
{
    d->ensureScrollBars();
    d->measureViewport();
    return d->isReport() ? d->reportLayout.columnAt(viewportX) : 0;
}

bool ListViewControl::eventFilter(QObject* watched, QEvent* event)
{
    return guardListViewEvent(this, false, [&]() -> bool {
        // Redraw suspension covers the header, which paints on its own viewport.
        if (watched == d->header->viewport() && event->type() == QEvent::Paint && d->suspendDepth > 0)
            return true;
        return QAbstractScrollArea::eventFilter(watched, event);
    });
}

// ---- Private: the header --------------------------------------------------------------------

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
    std::vector<int> widthsPx(static_cast<size_t>(header->count()));
    for (int column = 0; column < header->count(); ++column)
        widthsPx[static_cast<size_t>(column)] = header->sectionSize(column);
    geometry.setColumnWidths(widthsPx);
    layoutHeader();
    markScrollBarsDirty();
    updateScrollBars();
    if (suspendDepth == 0)
        q->viewport()->update();
    editing.updateGeometry();
}
