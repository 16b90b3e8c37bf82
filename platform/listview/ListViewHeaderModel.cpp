#include "ListViewHeaderModel.h"

#include <algorithm>

ListViewHeaderModel::ListViewHeaderModel(QObject* parent) : QAbstractTableModel(parent) {}

int ListViewHeaderModel::rowCount(const QModelIndex&) const
{
    return 0;
}

int ListViewHeaderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_sections.size());
}

QVariant ListViewHeaderModel::data(const QModelIndex&, int) const
{
    return {};
}

QVariant ListViewHeaderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !isColumn(section))
        return {};
    const Section& s = m_sections[static_cast<size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return s.caption;
    case Qt::DecorationRole:
        // An index out of the image list shows none, like -1.
        if (s.imageIndex >= 0 && s.imageIndex < m_images.size())
            return m_images[s.imageIndex];
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

void ListViewHeaderModel::insertSection(int column, const QString& caption)
{
    column = std::clamp(column, 0, static_cast<int>(m_sections.size()));
    beginInsertColumns(QModelIndex(), column, column);
    m_sections.insert(m_sections.begin() + column, Section{caption, -1});
    endInsertColumns();
}

void ListViewHeaderModel::removeSection(int column)
{
    if (!isColumn(column))
        return;
    beginRemoveColumns(QModelIndex(), column, column);
    m_sections.erase(m_sections.begin() + column);
    endRemoveColumns();
}

QString ListViewHeaderModel::caption(int column) const
{
    return isColumn(column) ? m_sections[static_cast<size_t>(column)].caption : QString();
}

void ListViewHeaderModel::setCaption(int column, const QString& caption)
{
    if (!isColumn(column) || m_sections[static_cast<size_t>(column)].caption == caption)
        return;
    m_sections[static_cast<size_t>(column)].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int ListViewHeaderModel::image(int column) const
{
    return isColumn(column) ? m_sections[static_cast<size_t>(column)].imageIndex : -1;
}

void ListViewHeaderModel::setImage(int column, int imageIndex)
{
    if (!isColumn(column) || m_sections[static_cast<size_t>(column)].imageIndex == imageIndex)
        return;
    m_sections[static_cast<size_t>(column)].imageIndex = imageIndex;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void ListViewHeaderModel::setImages(const QList<QPixmap>& images)
{
    m_images = images;
    if (!m_sections.empty())
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(m_sections.size()) - 1);
}

void ListViewHeaderModel::setSortImage(Qt::SortOrder order, int imageIndex)
{
    (order == Qt::AscendingOrder ? m_ascendingImage : m_descendingImage) = imageIndex;
}

std::optional<Qt::SortOrder> ListViewHeaderModel::sortOrder(int column) const
{
    if (!isColumn(column) || m_sections[static_cast<size_t>(column)].imageIndex < 0)
        return std::nullopt;
    const int image = m_sections[static_cast<size_t>(column)].imageIndex;
    if (image == m_ascendingImage)
        return Qt::AscendingOrder;
    if (image == m_descendingImage)
        return Qt::DescendingOrder;
    return std::nullopt;
}
