#include "ListViewHeader.h"

#include "ListViewFaults.h"
#include "PixelArtIcon.h"

#include <QPixmap>
#include <QStyleOptionHeader>

ListViewHeader::ListViewHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void ListViewHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (option->icon.isNull() || !model())
        return;
    const QVariant decoration = model()->headerData(logicalIndex, orientation(), Qt::DecorationRole);
    // Made per paint of a section: drawing a 16 x 16 image costs less than keeping it in step.
    // Without the memory for it the section shows the plain image.
    if (decoration.typeId() == QMetaType::QPixmap) {
        guardListViewEvent(const_cast<ListViewHeader*>(this),
                           [&] { option->icon = pixelArtIcon(decoration.value<QPixmap>()); });
    }
}
