#include "ListViewRowPainter.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

ListViewRowPainter::ListViewRowPainter(QWidget* widget, const QList<QIcon>& images, bool fullRowHighlight)
    : ListViewRowPainter(widget, images, fullRowHighlight, nullptr)
{
}

ListViewRowPainter::ListViewRowPainter(QWidget* widget, const QList<QIcon>& images, bool fullRowHighlight,
                                       ListViewTextCache& texts)
    : ListViewRowPainter(widget, images, fullRowHighlight, &texts)
{
}

ListViewRowPainter::ListViewRowPainter(QWidget* widget, const QList<QIcon>& images, bool fullRowHighlight,
                                       ListViewTextCache* texts)
    : m_widget(widget)
    , m_images(images)
    , m_texts(texts)
{
    m_base.initFrom(widget);
    // Focus and hover belong to the widget as a whole, not to every cell.
    m_base.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    m_base.widget = widget;
    m_base.font = widget->font();
    m_base.decorationSize = QSize(kImagePx, kImagePx);
    m_base.decorationPosition = QStyleOptionViewItem::Left;
    m_base.decorationAlignment = Qt::AlignCenter;
    m_base.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    m_base.textElideMode = Qt::ElideRight;
    m_base.showDecorationSelected = fullRowHighlight;
    m_windowActive = m_base.state.testFlag(QStyle::State_Active);
    // Fusion's drawing of an unselected cell is known exactly (and checked by the tests); any
    // other style draws every cell itself.
    m_drawsPlainCells = texts && fullRowHighlight && widget->style()->name() == QLatin1String("fusion");
    m_textMarginPx = widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QStyleOptionViewItem selected = m_base;
    selected.state |= QStyle::State_Selected;
    m_highlightsWholeCell = widget->style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &selected, widget);
    if (m_drawsPlainCells) {
        m_texts->beginPaint(m_base.font, widget->logicalDpiY(), m_base.direction,
                            QStyle::visualAlignment(m_base.direction, m_base.displayAlignment));
    }
}

void ListViewRowPainter::setSelection(bool selected, bool activeColours)
{
    m_selected = selected;
    m_base.state.setFlag(QStyle::State_Selected, selected);
    // The style picks the inactive colour group for a selection without State_Active.
    m_base.state.setFlag(QStyle::State_Active, m_windowActive && (activeColours || !selected));
}

QPalette::ColorGroup ListViewRowPainter::colourGroup() const
{
    // The colours the style takes: a selection without State_Active in the inactive ones.
    if (!m_base.state.testFlag(QStyle::State_Enabled))
        return QPalette::Disabled;
    return m_base.state.testFlag(QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
}

void ListViewRowPainter::paintRowPanel(QPainter& painter, const QRect& rowRect) const
{
    if (m_drawsPlainCells) {
        // Fusion's panel of a row without alternating colours: the highlight behind a selected
        // row where the view highlights whole rows, and nothing else.
        if (m_selected && m_highlightsWholeCell)
            painter.fillRect(rowRect, m_base.palette.brush(colourGroup(), QPalette::Highlight));
        return;
    }
    QStyleOptionViewItem option = m_base;
    option.rect = rowRect;
    m_widget->style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, m_widget);
    m_penFontOf = nullptr;
}

QStyleOptionViewItem ListViewRowPainter::cellOption(const QRect& rect, const ListViewCell& cell, int column) const
{
    QStyleOptionViewItem option = m_base;
    option.rect = rect;
    option.text = cell.text;
    option.features = QStyleOptionViewItem::HasDisplay;
    if (column == 0 && cell.imageIndex >= 0 && cell.imageIndex < m_images.size()) {
        option.icon = m_images[cell.imageIndex];
        option.features |= QStyleOptionViewItem::HasDecoration;
    }
    return option;
}

bool ListViewRowPainter::paintsCellItself(const ListViewCell& cell) const
{
    // A cell of a report row: the style puts its image and its text by the cell's size alone, and
    // behind a selected one it fills the highlight. Texts that may take more than one line go to
    // the style.
    if (!m_drawsPlainCells)
        return false;
    for (QChar c : cell.text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7F && code < 0xA0) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

const ListViewRowPainter::CellGeometry& ListViewRowPainter::geometryFor(const QRect& rect, bool hasImage) const
{
    for (const CellGeometry& geometry : m_geometries) {
        if (geometry.cellSize == rect.size() && geometry.hasImage == hasImage)
            return geometry;
    }
    // Asked of the style once per cell size: with the text taking the whole cell beside the image,
    // neither rectangle depends on the text.
    QStyleOptionViewItem option = m_base;
    option.rect = QRect(QPoint(0, 0), rect.size());
    option.text = QStringLiteral("x");
    option.features = QStyleOptionViewItem::HasDisplay;
    if (hasImage) {
        option.icon = m_images.value(0);
        option.features |= QStyleOptionViewItem::HasDecoration;
    }
    QStyle* style = m_widget->style();
    CellGeometry geometry{rect.size(), hasImage, {}, {}, {}};
    if (hasImage)
        geometry.imageRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, m_widget);
    geometry.highlightRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, m_widget);
    geometry.textRect = geometry.highlightRect.adjusted(m_textMarginPx, 0, -m_textMarginPx, 0);
    m_geometries.push_back(geometry);
    return m_geometries.back();
}

void ListViewRowPainter::paintPlainCell(QPainter& painter, const QRect& rect, const ListViewCell& cell,
                                        bool hasImage) const
{
    const CellGeometry& geometry = geometryFor(rect, hasImage);
    const bool enabled = m_base.state.testFlag(QStyle::State_Enabled);
    const QPalette::ColorGroup group = colourGroup();
    const QRect imageRect = geometry.imageRect.translated(rect.topLeft());
    const QRect textRect = geometry.textRect.translated(rect.topLeft());
    const ListViewTextCache::Text* text = cell.text.isEmpty() ? nullptr : &m_texts->text(cell.text, textRect.width());
    QPointF textAt;
    if (text) {
        const QRect layoutRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, m_base.displayAlignment, text->sizePx, textRect);
        textAt = QPointF(textRect.x() + text->xOffsetPx, layoutRect.top());
    }
    // The style clips each cell to its rectangle. Where the image and the text's ink lie inside it
    // (a text elided to its box, in a row as high as its line) the clip changes no pixel, and the
    // painter's state need not be saved for it.
    const bool clips = (hasImage && !rect.contains(imageRect)) ||
                       (text && !QRectF(rect).contains(text->inkPx.translated(textAt)));
    if (clips) {
        painter.save();
        painter.setClipRect(rect);
    }
    if (m_selected) {
        // The style's panel of a selected cell: the highlight across the cell when the view
        // highlights whole rows, and behind the text in any case.
        const QBrush& highlight = m_base.palette.brush(group, QPalette::Highlight);
        if (m_highlightsWholeCell)
            painter.fillRect(rect, highlight);
        painter.fillRect(geometry.highlightRect.translated(rect.topLeft()) & rect, highlight);
    }
    if (hasImage) {
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : m_selected ? QIcon::Selected : QIcon::Normal;
        m_images[cell.imageIndex].paint(&painter, imageRect, m_base.decorationAlignment, mode, QIcon::Off);
    }
    if (text) {
        // Laid out once, elided on the right when it does not fit, and drawn at the place the
        // style's own drawing puts it. The pen and the font are set when they change: each setting
        // makes a pen or resolves a font.
        const QColor& colour = m_base.palette.color(group, m_selected ? QPalette::HighlightedText : QPalette::Text);
        if (m_penFontOf != &painter || clips) {
            // The prepared text is for this font; in another, drawing it would lay it out again.
            painter.setFont(m_base.font);
            painter.setPen(colour);
            m_penColour = colour;
            m_penFontOf = clips ? nullptr : &painter;
        } else if (colour != m_penColour) {
            painter.setPen(colour);
            m_penColour = colour;
        }
        painter.drawStaticText(textAt, text->staticText);
    }
    if (clips)
        painter.restore();
}

void ListViewRowPainter::paintCell(QPainter& painter, const QRect& rect, const ListViewCell& cell, int column,
                                   int columns) const
{
    if (paintsCellItself(cell)) {
        paintPlainCell(painter, rect, cell, column == 0 && cell.imageIndex >= 0 && cell.imageIndex < m_images.size());
        return;
    }
    QStyleOptionViewItem option = cellOption(rect, cell, column);
    if (columns == 1)
        option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    else if (column == 0)
        option.viewItemPosition = QStyleOptionViewItem::Beginning;
    else if (column == columns - 1)
        option.viewItemPosition = QStyleOptionViewItem::End;
    else
        option.viewItemPosition = QStyleOptionViewItem::Middle;
    m_widget->style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, m_widget);
    m_penFontOf = nullptr;
}

void ListViewRowPainter::paintFocusRect(QPainter& painter, const QRect& rowRect) const
{
    QStyleOptionFocusRect focus;
    focus.initFrom(m_widget);
    focus.rect = rowRect;
    // Styles that draw focus only after keyboard use look for this, as in Qt's item views.
    if (m_widget->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        focus.state |= QStyle::State_KeyboardFocusChange;
    focus.backgroundColor = m_widget->palette().color(m_selected ? QPalette::Highlight : QPalette::Base);
    m_widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, m_widget);
    m_penFontOf = nullptr;
}

int ListViewRowPainter::cellWidthPx(const ListViewCell& cell, int column) const
{
    const QStyleOptionViewItem option = cellOption(QRect(), cell, column);
    return m_widget->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_widget).width();
}

QRect ListViewRowPainter::captionTextRect(const QRect& cellRect, const ListViewCell& cell) const
{
    const QStyleOptionViewItem option = cellOption(cellRect, cell, 0);
    return m_widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, m_widget);
}
