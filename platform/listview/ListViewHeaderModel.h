#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QString>

#include <optional>
#include <vector>

// The model behind the control's QHeaderView: no rows, one column per list-view column, and header
// data only (caption, the column's small image as decoration, left alignment). Column widths are
// the header's own; this holds what the header cannot.
class ListViewHeaderModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ListViewHeaderModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // column is clamped to 0 .. columnCount(); the header gets its section through the model's
    // column signals.
    void insertSection(int column, const QString& caption);
    void removeSection(int column);

    QString caption(int column) const;
    void setCaption(int column, const QString& caption);
    int image(int column) const;
    // Tells the header only when the image changes.
    void setImage(int column, int imageIndex);
    void setImages(const QList<QPixmap>& images);

    // Which images show a column sorted ascending and descending (-1: none); a column's sort
    // order is what its image says.
    void setSortImage(Qt::SortOrder order, int imageIndex);
    int sortImage(Qt::SortOrder order) const { return order == Qt::AscendingOrder ? m_ascendingImage : m_descendingImage; }
    std::optional<Qt::SortOrder> sortOrder(int column) const;

private:
    struct Section {
        QString caption;
        int imageIndex = -1;
    };

    bool isColumn(int column) const { return column >= 0 && column < static_cast<int>(m_sections.size()); }

    std::vector<Section> m_sections;
    QList<QPixmap> m_images;
    int m_ascendingImage = -1;
    int m_descendingImage = -1;
};
