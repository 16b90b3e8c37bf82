#include "ListViewControl.h"

#include "ListViewControlPrivate.h"
#include "ListViewFaults.h"
#include "ListViewHeaderModel.h"
#include "ListViewRowPainter.h"

#include <QPaintEvent>
#include <QPainter>

// Painting: only the rows in view, and of those only the ones the region to paint touches.

void ListViewControl::paintEvent(QPaintEvent* event)
{
    // A row whose cells fail (memory running out, a source that throws) is drawn without texts and
    // the paint goes on; the first failure goes to the source once the painter has ended.
    std::exception_ptr failure;
    guardListViewEvent(this, [&] {
        if (d->suspendDepth > 0 || !d->source)
            return;
        d->measureViewport();
        const ListViewLayout& layout = d->layout();
        const auto [first, end] = layout.visibleRows();
        if (first >= end)
            return;
        QPainter painter(viewport());
        const QRegion& region = event->region();
        ListViewRowPainter rowPainter(this, d->smallIcons, d->isReport(), d->paintedTexts);
        // Only the rows in view, and of those only the ones the region touches.
        for (int row = first; row < end; ++row) {
            const QRect rect = layout.rowRect(row);
            if (!rect.isEmpty() && region.intersects(rect))
                d->paintRow(painter, rowPainter, row, rect, region, failure);
        }
    });
    if (failure)
        listViewFailed(this, failure);
}

// ---- Private ----------------------------------------------------------------------

void ListViewControl::Private::fetchRow(int row, ListViewRow& out, std::exception_ptr& failure) const noexcept
{
    try {
        source->row(row, out);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
        out.clear();
    }
}

void ListViewControl::Private::paintRow(QPainter& painter, ListViewRowPainter& rowPainter, int row,
                                        const QRect& rowRect, const QRegion& region, std::exception_ptr& failure)
{
    const int columns = isReport() ? headerModel->columnCount() : 1;
    // The row's texts first, then its pixels: a row whose texts fail is drawn whole, without texts.
    ListViewRow texts;
    fetchRow(row, texts, failure);
    const bool focused = hasFocusWithin();
    rowPainter.setSelection(row == selectedRow && (focused || !hideSelection), focused);
    if (isReport()) {
        rowPainter.paintRowPanel(painter, rowRect);
        for (int column = 0; column < columns; ++column) {
            const QRect cellRect = reportLayout.cellRectInRow(rowRect, column);
            if (cellRect.isEmpty() || !region.intersects(cellRect))
                continue;
            rowPainter.paintCell(painter, cellRect, texts.cell(column), column, columns);
        }
    } else {
        rowPainter.paintCell(painter, rowRect, texts.cell(0), 0, 1);
    }
    if (row == currentRow && q->hasFocus())
        rowPainter.paintFocusRect(painter, rowRect);
}
