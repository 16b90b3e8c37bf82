// The report header: captions, images, clicks, resizing, and horizontal scrolling under it.

#include "ListViewFixture.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPixmap>
#include <QSignalSpy>

#include <algorithm>
#include <string>

namespace {

QList<QPixmap> threeImages()
{
    QList<QPixmap> images;
    for (const Qt::GlobalColor color : {Qt::red, Qt::green, Qt::blue}) {
        QPixmap image(16, 16);
        image.fill(color);
        images.append(image);
    }
    return images;
}

} // namespace

using ListViewHeaderTest = ListViewFixture;

TEST_F(ListViewHeaderTest, SectionsShowCaptionWidthAndLeftAlignment)
{
    QHeaderView* header = control->header();
    ASSERT_EQ(header->count(), kColumns);
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(header->height(), header->sizeHint().height());
    for (int column = 0; column < kColumns; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(header->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QStringLiteral("Column %1").arg(column));
        EXPECT_EQ(header->sectionSize(column), kColumnWidthPx);
        const auto alignment =
            header->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_TRUE(alignment & Qt::AlignLeft);
    }
    control->setColumnCaption(2, QStringLiteral("renamed"));
    EXPECT_EQ(control->columnCaption(2), QStringLiteral("renamed"));
    control->setColumnWidth(2, 7);
    EXPECT_EQ(control->columnWidth(2), 7) << "small widths are kept";
    control->setColumnWidth(2, -1);
    EXPECT_EQ(control->columnWidth(2), 0);
    control->removeColumn(2);
    EXPECT_EQ(control->columnCount(), kColumns - 1);
    EXPECT_EQ(control->columnCaption(2), QStringLiteral("Column 3"));
}

TEST_F(ListViewHeaderTest, ColumnImageIsTheSectionDecoration)
{
    const QList<QPixmap> images = threeImages();
    control->setSmallImages(images);
    QAbstractItemModel* model = control->header()->model();
    const auto decoration = [&](int column) { return model->headerData(column, Qt::Horizontal, Qt::DecorationRole); };
    struct Case {
        std::string name;
        int imageIndex;
        int shown; // -1: no decoration
    };
    const std::vector<Case> cases = {
        {"first image", 0, 0},
        {"last image", 2, 2},
        {"none", -1, -1},
        {"out of range", 3, -1},
        {"negative beyond -1", -7, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->setColumnImage(1, c.imageIndex);
        EXPECT_EQ(control->columnImage(1), c.imageIndex);
        const QVariant shown = decoration(1);
        if (c.shown < 0) {
            EXPECT_FALSE(shown.isValid());
        } else {
            ASSERT_TRUE(shown.canConvert<QPixmap>());
            EXPECT_EQ(shown.value<QPixmap>().cacheKey(), images[c.shown].cacheKey());
        }
        EXPECT_FALSE(decoration(0).isValid()) << "other columns keep none";
    }

    control->setColumnImage(1, 0);
    QSignalSpy changes(model, &QAbstractItemModel::headerDataChanged);
    control->setColumnImage(1, 0);
    EXPECT_EQ(changes.size(), 0) << "the value it already has changes nothing";
    control->setColumnImage(1, 1);
    EXPECT_EQ(changes.size(), 1);

    control->setSmallImages({});
    EXPECT_FALSE(decoration(1).isValid()) << "the image list no longer holds it";
    EXPECT_EQ(control->columnImage(1), 1);
}

TEST_F(ListViewHeaderTest, SectionClickOnlyReportsTheColumn)
{
    control->setItemCount(20);
    control->setSelectedRow(3);
    control->setCurrentRow(3);
    QSignalSpy clicks(control, &ListViewControl::columnClicked);
    QSignalSpy selection(control, &ListViewControl::selectedRowChanged);
    QHeaderView* header = control->header();
    for (const int column : {2, 0}) {
        const QPoint pos(header->sectionViewportPosition(column) + kColumnWidthPx / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, pos);
    }
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[0][0].toInt(), 2);
    EXPECT_EQ(clicks[1][0].toInt(), 0);
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_EQ(selection.size(), 0);
    EXPECT_EQ(control->selectedRow(), 3);
    EXPECT_EQ(control->topRow(), 0);
}

TEST_F(ListViewHeaderTest, DraggingASectionEdgeResizesTheColumn)
{
    QHeaderView* header = control->header();
    QSignalSpy clicks(control, &ListViewControl::columnClicked);
    const int edge = header->sectionViewportPosition(1) + kColumnWidthPx - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 30, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 30, y));
    EXPECT_EQ(control->columnWidth(1), kColumnWidthPx + 30);
    EXPECT_EQ(clicks.size(), 0) << "a resize is no click";
    control->setItemCount(5);
    EXPECT_EQ(control->cellRect(0, 2).x(), 2 * kColumnWidthPx + 30) << "the cells follow";
}

TEST_F(ListViewHeaderTest, WideColumnsScrollSidewaysInPixelsWithTheHeader)
{
    control->setItemCount(10);
    for (int column = 0; column < kColumns; ++column)
        control->setColumnWidth(column, 200);
    control->updateScrollBars();
    QScrollBar* hbar = control->horizontalScrollBar();
    EXPECT_EQ(hbar->maximum(), 4 * 200 - control->viewport()->width());
    hbar->setValue(150);
    EXPECT_EQ(control->header()->offset(), 150);
    EXPECT_EQ(control->cellRect(0, 1), QRect(50, 0, 200, control->rowHeightPx()));
    EXPECT_EQ(control->rowAt(QPoint(10, 5)), 0);
    EXPECT_TRUE(control->cellRect(0, 3).isEmpty()) << "right of the view";

    // Scrolled sideways, each row in view is asked for once, whole.
    runPendingPaints();
    source.clear();
    (void)control->viewport()->grab();
    const auto [first, end] = control->visibleRows();
    std::vector<int> inView;
    for (int row = first; row < end; ++row)
        inView.push_back(row);
    EXPECT_EQ(source.requests, inView);
}

namespace {

// A double-click on the divider at the right end of a column's section.
void doubleClickDivider(QHeaderView* header, int column)
{
    const QPoint divider(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, divider);
}

int advancePx(const ListViewControl* control, const QString& text)
{
    return control->fontMetrics().horizontalAdvance(text);
}

} // namespace

// The column takes the width of the widest text of the rows in view, whether that widens or
// narrows it; rows out of view, however wide, count for nothing until they are scrolled into view.
TEST_F(ListViewHeaderTest, ADoubleClickOnADividerFitsTheColumnToTheRowsInView)
{
    const QString inView = QStringLiteral("a caption wider than its column");
    const QString outOfView = QStringLiteral("a caption far wider than the one in view, twice as wide at least");
    source.captions.assign(1000, QStringLiteral("x"));
    source.captions[3] = inView;
    source.captions[500] = outOfView;
    control->setItemCount(1000);
    QSignalSpy clicks(control, &ListViewControl::columnClicked);

    doubleClickDivider(control->header(), 0);
    const int fittedPx = control->columnWidth(0);
    EXPECT_GT(fittedPx, advancePx(control, inView));
    EXPECT_LT(fittedPx, advancePx(control, outOfView));
    EXPECT_EQ(clicks.size(), 0) << "a double-click on a divider is no click on the column";
    EXPECT_EQ(control->cellRect(0, 1).x(), fittedPx) << "the columns right of it follow";

    control->scrollToRow(500);
    doubleClickDivider(control->header(), 0);
    EXPECT_GT(control->columnWidth(0), advancePx(control, outOfView));

    // Only short texts in view: a wide column narrows to them, but no further than its caption.
    control->setColumnWidth(0, 300);
    control->scrollToRow(0);
    source.captions[3] = QStringLiteral("x");
    doubleClickDivider(control->header(), 0);
    EXPECT_LT(control->columnWidth(0), 100);
    EXPECT_GT(control->columnWidth(0), advancePx(control, control->columnCaption(0)));
}

// The caption and the image left of it are part of what must fit; an empty column still gets the
// width of its caption.
TEST_F(ListViewHeaderTest, AFittedColumnShowsItsWholeCaptionAndImage)
{
    control->setSmallImages(threeImages());
    const QString caption = QStringLiteral("A caption wider than every cell");
    control->setColumnCaption(2, caption);
    control->setItemCount(0);
    doubleClickDivider(control->header(), 2);
    const int captionOnlyPx = control->columnWidth(2);
    EXPECT_GT(captionOnlyPx, advancePx(control, caption));

    control->setColumnImage(2, 1);
    control->resizeColumnToContents(2);
    EXPECT_GE(control->columnWidth(2), captionOnlyPx + 16) << "the image takes its room beside the caption";

    control->setItemCount(30);
    control->resizeColumnToContents(2);
    EXPECT_GE(control->columnWidth(2), captionOnlyPx + 16) << "the cells, narrower, do not narrow it";
}

// At 2^31 - 1 rows the fit asks for the rows in view only, each once.
TEST_F(ListViewHeaderTest, FittingAColumnAsksOnlyForTheRowsInView)
{
    control->setItemCount(INT_MAX);
    control->scrollToRow(INT_MAX - 1);
    runPendingPaints();
    const auto [first, end] = control->visibleRows();
    ASSERT_LT(end - first, 30);
    source.clear();
    doubleClickDivider(control->header(), 3);
    std::vector<int> expected;
    for (int row = first; row < end; ++row)
        expected.push_back(row);
    const std::vector<int> asked(source.requests.begin(),
                                 source.requests.begin() + std::min(source.requests.size(), expected.size()));
    EXPECT_EQ(asked, expected);
    EXPECT_GT(control->columnWidth(3), advancePx(control, QStringLiteral("Sub3_%1").arg(INT_MAX - 1)));
}
