// The row painter draws report cells itself, faster than through the style: what it draws must
// be what the style draws, on the paint that lays a text out and on the paints that find it in the
// cache, at any pixel ratio. The same cells are painted with Fusion, where the painter draws them,
// and with a proxy of Fusion, where the style does.

#include "ListViewRowPainter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct CellCase {
    const char* what;
    QString text;
    int imageIndex;
    int widthPx;
    bool enabled = true;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int pointSize = 0; // 0: the application's
    const char* family = nullptr; // nullptr: the application's
};

// How a cell's row is shown: the window is active throughout.
struct Selection {
    const char* what;
    bool selected;
    bool activeColours;
};

QImage paintCell(QWidget& widget, QStyle* style, const CellCase& c, const Selection& selection, int pixelRatio,
                 const QList<QIcon>& images, ListViewTextCache& texts)
{
    widget.setStyle(style);
    widget.setEnabled(c.enabled);
    widget.setLayoutDirection(c.direction);
    QFont font = QApplication::font();
    if (c.pointSize > 0)
        font.setPointSize(c.pointSize);
    if (c.family)
        font.setFamily(QString::fromLatin1(c.family));
    widget.setFont(font);
    // A margin around the cell, where nothing may be drawn.
    constexpr int marginPx = 6;
    QImage image((c.widthPx + 2 * marginPx) * pixelRatio, (20 + 2 * marginPx) * pixelRatio,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    ListViewRowPainter rowPainter(&widget, images, true, texts);
    rowPainter.setSelection(selection.selected, selection.activeColours);
    rowPainter.paintCell(painter, QRect(marginPx, marginPx, c.widthPx, 20), ListViewCell{c.text, c.imageIndex}, 0, 4);
    painter.end();
    return image;
}

// The rows' panels and the cells of cases in them, one painter for them all, each row with its
// selection: cells after one another must not take anything of the cell before (its pen, its clip).
QImage paintRows(QWidget& widget, QStyle* style, const std::vector<CellCase>& cases,
                 const std::vector<Selection>& rows, const QList<QIcon>& images, ListViewTextCache& texts)
{
    widget.setStyle(style);
    // The row reaches past its cells, as a view wider than its columns has it.
    int widthPx = 20;
    for (const CellCase& c : cases)
        widthPx += c.widthPx;
    constexpr int rowPx = 16; // lower than the cells' lines in the big font
    QImage image(widthPx, rowPx * static_cast<int>(rows.size()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    ListViewRowPainter rowPainter(&widget, images, true, texts);
    for (size_t row = 0; row < rows.size(); ++row) {
        rowPainter.setSelection(rows[row].selected, rows[row].activeColours);
        rowPainter.paintRowPanel(painter, QRect(0, static_cast<int>(row) * rowPx, widthPx, rowPx));
        int x = 0;
        for (size_t column = 0; column < cases.size(); ++column) {
            const CellCase& c = cases[column];
            rowPainter.paintCell(painter, QRect(x, static_cast<int>(row) * rowPx, c.widthPx, rowPx),
                                 ListViewCell{c.text, c.imageIndex}, static_cast<int>(column),
                                 static_cast<int>(cases.size()));
            x += c.widthPx;
        }
    }
    painter.end();
    return image;
}

TEST(ListViewRowPainterTest, PlainCellsLookAsTheStyleDrawsThem)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("fusion"));
    ASSERT_TRUE(fusion) << "no Fusion style";
    QProxyStyle styleDrawn(QStyleFactory::create("fusion")); // owns its base
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    const QList<QIcon> images{QIcon(red), QIcon(blue)};
    const CellCase cases[] = {
        {"a number", "12", -1, 50},
        {"a sub-item that is elided", "SubItem0_123456", -1, 50},
        {"one that just fits", "Sub", -1, 30},
        {"empty", "", -1, 50},
        {"an image and a caption", "7", 1, 50},
        {"an image and an elided caption", "2147483647", 0, 50},
        {"an image in a cell too narrow for it", "1", 0, 12},
        {"beyond Latin", QString::fromUtf8("zw\xc3\xb6lf \xe6\x97\xa5\xe6\x9c\xac"), -1, 80},
        {"right to left", QString::fromUtf8("\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a \xd9\x86\xd8\xb5"), -1, 50},
        {"mixed directions, elided", QString::fromUtf8("abc \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a def ghi"), -1, 45},
        {"wide letters", "WWWWWWWW", -1, 50},
        {"disabled", "SubItem1_9", 0, 70, false},
        {"markup, shown as it is", "<b>1</b> &amp;", -1, 80},
        // The cases below follow texts seen before in one cache.
        {"a text laid out before, in a bigger font", "SubItem0_123456", -1, 50, true, Qt::LeftToRight, 14},
        {"a text laid out before, wider", "SubItem0_123456", -1, 120},
        {"in a right-to-left view", "SubItem0_12", 0, 90, true, Qt::RightToLeft},
        {"elided in a right-to-left view", "SubItem0_123456", -1, 50, true, Qt::RightToLeft},
        {"right to left in a right-to-left view",
         QString::fromUtf8("\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a \xd9\x86\xd8\xb5"), -1, 50, true, Qt::RightToLeft},
        {"a number again", "12", -1, 50},
        // The program's face, whose lines have a leading.
        {"the program's face", "SubItem2_77", -1, 70, true, Qt::LeftToRight, 8, "Liberation Sans"},
        {"the program's face, elided", "SubItem2_123456", 1, 60, true, Qt::LeftToRight, 8, "Liberation Sans"},
        {"the program's face, big", "Sub7", -1, 70, true, Qt::LeftToRight, 20, "Liberation Sans"},
    };
    const Selection selections[] = {
        {"not selected", false, true},
        {"selected", true, true},
        {"selected, in the inactive colours", true, false},
    };
    QWidget widget;
    // Colours of their own for the inactive selection, so that a wrong group shows.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::darkGreen);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::yellow);
    widget.setPalette(palette);
    widget.resize(200, 20);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    ListViewTextCache texts;
    for (const CellCase& c : cases) {
        for (const Selection& selection : selections) {
            // The texts kept at one pixel ratio are drawn at the other too.
            for (const int pixelRatio : {1, 2}) {
                SCOPED_TRACE(std::string(c.what) + ", " + selection.what + ", pixel ratio " + std::to_string(pixelRatio));
                ListViewTextCache unused;
                const QImage expected = paintCell(widget, &styleDrawn, c, selection, pixelRatio, images, unused);
                EXPECT_EQ(paintCell(widget, fusion.get(), c, selection, pixelRatio, images, texts), expected)
                    << "the first paint";
                EXPECT_EQ(paintCell(widget, fusion.get(), c, selection, pixelRatio, images, texts), expected)
                    << "a repaint";
            }
        }
    }
    widget.setStyle(nullptr);
}

TEST(ListViewRowPainterTest, RowsOfCellsInOnePaintLookAsTheStyleDrawsThem)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("fusion"));
    ASSERT_TRUE(fusion) << "no Fusion style";
    QProxyStyle styleDrawn(QStyleFactory::create("fusion")); // owns its base
    QPixmap red(16, 16);
    red.fill(Qt::red);
    const QList<QIcon> images{QIcon(red)};
    const std::vector<CellCase> cases = {
        {"a caption", "2147483647", -1, 50},
        {"elided", "SubItem0_2147483647", -1, 50},
        {"an image in a cell too narrow for it", "1", 0, 12},
        {"empty", "", -1, 20},
        {"markup", "<b>1</b>", -1, 40},
        {"fits", "SubItem2_7", -1, 70},
    };
    const std::vector<Selection> rows = {
        {"not selected", false, true},      {"selected", true, true}, {"not selected", false, true},
        {"inactive selection", true, false}, {"selected", true, true}, {"not selected", false, true},
    };
    QWidget widget;
    widget.resize(200, 20);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    for (const auto& [pointSize, enabled] : {std::pair{0, true}, std::pair{16, true}, std::pair{0, false}}) {
        SCOPED_TRACE("point size " + std::to_string(pointSize) + (enabled ? "" : ", disabled"));
        QFont font = QApplication::font();
        if (pointSize > 0)
            font.setPointSize(pointSize);
        widget.setFont(font);
        widget.setEnabled(enabled);
        ListViewTextCache unused;
        const QImage expected = paintRows(widget, &styleDrawn, cases, rows, images, unused);
        ListViewTextCache texts;
        EXPECT_EQ(paintRows(widget, fusion.get(), cases, rows, images, texts), expected) << "the first paint";
        EXPECT_EQ(paintRows(widget, fusion.get(), cases, rows, images, texts), expected) << "a repaint";
    }
    widget.setStyle(nullptr);
}

} // namespace
