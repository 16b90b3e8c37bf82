#include "ListViewRowPainter.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

ListViewRowPainter::ListViewRowPainter(QWidget* widget, const QList<QIcon>& images, bool fullRowHighlight)
    : m_widget(widget)
    , m_images(images)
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
}

void ListViewRowPainter::setSelection(bool selected, bool activeColours)
{
    m_selected = selected;
    m_base.state.setFlag(QStyle::State_Selected, selected);
    // The style picks the inactive colour group for a selection without State_Active.
    m_base.state.setFlag(QStyle::State_Active, m_windowActive && (activeColours || !selected));
}

void ListViewRowPainter::paintRowPanel(QPainter& painter, const QRect& rowRect) const
{
    QStyleOptionViewItem option = m_base;
    option.rect = rowRect;
    m_widget->style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, m_widget);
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

void ListViewRowPainter::paintCell(QPainter& painter, const QRect& rect, const ListViewCell& cell, int column,
                                   int columns) const
{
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
}

QRect ListViewRowPainter::captionTextRect(const QRect& cellRect, const ListViewCell& cell) const
{
    const QStyleOptionViewItem option = cellOption(cellRect, cell, 0);
    return m_widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, m_widget);
}
