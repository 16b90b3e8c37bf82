#pragma once

#include "ListViewSource.h"

#include <QIcon>
#include <QList>
#include <QStyleOptionViewItem>

class QPainter;
class QWidget;

// Draws rows and cells as Qt's item views do, through the widget's style, so they look like every
// other item view in that style: PE_PanelItemViewRow behind a report row, CE_ItemViewItem for each cell
// (text elided on the right, the small image in front of a caption), PE_FrameFocusRect around
// the focused row. It only draws; which cells to ask for is the control's business.
class ListViewRowPainter {
public:
    static constexpr int kImagePx = 16;

    // fullRowHighlight: a selected row is highlighted across its cells (report style), otherwise
    // behind its text only. images must outlive the painter.
    ListViewRowPainter(QWidget* widget, const QList<QIcon>& images, bool fullRowHighlight);

    // How the following cells are drawn: selected, in the active or the inactive colours, or not.
    void setSelection(bool selected, bool activeColours);

    void paintRowPanel(QPainter& painter, const QRect& rowRect) const;
    // column, columns: the cell's place in its row, for styles that round a row's ends. Only
    // column 0 shows the cell's image.
    void paintCell(QPainter& painter, const QRect& rect, const ListViewCell& cell, int column, int columns) const;
    void paintFocusRect(QPainter& painter, const QRect& rowRect) const;

    // Where the style puts a caption cell's text: right of its image, if it has one.
    QRect captionTextRect(const QRect& cellRect, const ListViewCell& cell) const;

private:
    QStyleOptionViewItem cellOption(const QRect& rect, const ListViewCell& cell, int column) const;

    QWidget* m_widget;
    const QList<QIcon>& m_images;
    QStyleOptionViewItem m_base;
    bool m_windowActive = false;
    bool m_selected = false;
};
