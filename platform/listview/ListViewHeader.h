#pragma once

#include <QHeaderView>

// The control's header: a QHeaderView whose section images are drawn by pixelArtIcon(), sharp at
// any device pixel ratio. The model still hands out the image list's pixmaps as decoration.
class ListViewHeader final : public QHeaderView {
    Q_OBJECT

public:
    explicit ListViewHeader(QWidget* parent = nullptr);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
};
