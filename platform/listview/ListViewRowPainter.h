#pragma once

#include "ListViewSource.h"
#include "ListViewTextCache.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QStyleOptionViewItem>

#include <vector>

class QPainter;
class QWidget;

// Draws rows and cells as Qt's item views do, through the widget's style, so they look like every
// other item view in that style: PE_PanelItemViewRow behind a report row, CE_ItemViewItem for each cell
// (text elided on the right, the small image in front of a caption), PE_FrameFocusRect around
// the focused row. It only draws; which cells to ask for is the control's business.
// Under Fusion a report row's panel and its cells are drawn here instead, to the same pixels: the
// style lays each text out three times (its size, its elision, its drawing) on every paint, this
// painter once per text and width, kept for the next paints in a ListViewTextCache; it sets the
// pen and the font only when they change, and clips a cell only where what it draws would leave it.
class ListViewRowPainter {
public:
    static constexpr int kImagePx = 16;

    // fullRowHighlight: a selected row is highlighted across its cells (report style), otherwise
    // behind its text only. images and texts must outlive the painter; texts is the widget's own,
    // kept from paint to paint. Without texts (a painter that only measures) every cell is drawn
    // through the style.
    ListViewRowPainter(QWidget* widget, const QList<QIcon>& images, bool fullRowHighlight);
    ListViewRowPainter(QWidget* widget, const QList<QIcon>& images, bool fullRowHighlight, ListViewTextCache& texts);

    // How the following cells are drawn: selected, in the active or the inactive colours, or not.
    void setSelection(bool selected, bool activeColours);

    void paintRowPanel(QPainter& painter, const QRect& rowRect) const;
    // column, columns: the cell's place in its row, for styles that round a row's ends. Only
    // column 0 shows the cell's image.
    void paintCell(QPainter& painter, const QRect& rect, const ListViewCell& cell, int column, int columns) const;
    void paintFocusRect(QPainter& painter, const QRect& rowRect) const;

    // The width the cell needs to show its image and its whole text, as the style measures it.
    int cellWidthPx(const ListViewCell& cell, int column) const;

    // Where the style puts a caption cell's text: right of its image, if it has one.
    QRect captionTextRect(const QRect& cellRect, const ListViewCell& cell) const;

private:
    ListViewRowPainter(QWidget* widget, const QList<QIcon>& images, bool fullRowHighlight, ListViewTextCache* texts);

    // Where the style puts a cell's image and text, relative to the cell's top left; the same for
    // every cell of one size, with or without an image.
    struct CellGeometry {
        QSize cellSize;
        bool hasImage;
        QRect imageRect;
        QRect highlightRect; // behind the text of a selected cell
        QRect textRect;      // inside the text margins
    };

    QPalette::ColorGroup colourGroup() const;
    QStyleOptionViewItem cellOption(const QRect& rect, const ListViewCell& cell, int column) const;
    bool paintsCellItself(const ListViewCell& cell) const;
    const CellGeometry& geometryFor(const QRect& rect, bool hasImage) const;
    void paintPlainCell(QPainter& painter, const QRect& rect, const ListViewCell& cell, bool hasImage) const;

    QWidget* m_widget;
    const QList<QIcon>& m_images;
    ListViewTextCache* m_texts;
    QStyleOptionViewItem m_base;
    bool m_windowActive = false;
    bool m_selected = false;
    bool m_drawsPlainCells = false; // cells drawn here as the style would, faster
    bool m_highlightsWholeCell = false;
    int m_textMarginPx = 0;
    mutable std::vector<CellGeometry> m_geometries;
    // The painter whose pen and font this painter set last, with the pen's colour: nullptr once a
    // style or a restore may have changed them.
    mutable const QPainter* m_penFontOf = nullptr;
    mutable QColor m_penColour;
};
