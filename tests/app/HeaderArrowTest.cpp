// The header arrows of the real form's image list, drawn for screens of any pixel ratio: sharp
// (every device pixel fully drawn or fully clear) and even (a line keeps one thickness).
#include "MainFormFixture.h"

#include "PixelArtIcon.h"

#include <QImage>

using HeaderArrow = MainFormTest;

namespace {

bool opaque(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 0;
}

// The lengths of the runs of opaque pixels along every row (or, transposed, every column).
std::vector<int> runLengths(const QImage& image, bool alongRows)
{
    std::vector<int> runs;
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    for (int line = 0; line < lines; ++line) {
        int run = 0;
        for (int i = 0; i <= length; ++i) {
            if (i < length && (alongRows ? opaque(image, i, line) : opaque(image, line, i))) {
                ++run;
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
    }
    return runs;
}

// The opaque device columns of one device row.
std::vector<int> opaqueColumns(const QImage& image, int y)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        if (opaque(image, x, y))
            columns.push_back(x);
    }
    return columns;
}

} // namespace

TEST_F(HeaderArrow, IsSharpAndEvenAtEveryPixelRatio)
{
    // The up arrow: a shaft at x = 7 for y = 2 to 13 under its head.
    const QImage arrow = form->imglistForListView->Pixmap(1).toImage();
    ASSERT_EQ(arrow.size(), QSize(16, 16));
    struct Case {
        double ratio;
        int shaftPx; // the shaft's thickness in device pixels
    };
    for (const Case c : {Case{1, 1}, Case{1.25, 2}, Case{1.5, 2}, Case{2, 2}}) {
        SCOPED_TRACE(testing::Message() << "pixel ratio " << c.ratio);
        const int sizePx = static_cast<int>(16 * c.ratio);
        const QImage drawn = renderPixelArt(arrow, QSize(sizePx, sizePx));
        ASSERT_EQ(drawn.size(), QSize(sizePx, sizePx));
        for (int y = 0; y < sizePx; ++y) {
            for (int x = 0; x < sizePx; ++x) {
                const int alpha = qAlpha(drawn.pixel(x, y));
                ASSERT_TRUE(alpha == 0 || alpha == 255) << "blurred at " << x << ", " << y;
            }
        }
        // No stroke is thinner than the shaft, across or down: scaling the 16 pixels as a whole
        // makes some of them one device pixel wide and others two.
        for (bool alongRows : {true, false}) {
            for (int run : runLengths(drawn, alongRows))
                EXPECT_GE(run, c.shaftPx) << (alongRows ? "across" : "down");
        }
        // Below the head the shaft is alone on its rows: one run of the same width all the way
        // down, without a gap.
        const int headEnd = static_cast<int>(7 * c.ratio) + 1;
        const int shaftEnd = static_cast<int>(13 * c.ratio);
        const std::vector<int> first = opaqueColumns(drawn, headEnd);
        ASSERT_EQ(static_cast<int>(first.size()), c.shaftPx);
        EXPECT_EQ(first.back() - first.front() + 1, c.shaftPx) << "one run";
        for (int y = headEnd; y < shaftEnd; ++y)
            EXPECT_EQ(opaqueColumns(drawn, y), first) << "row " << y;
    }

    // At whole ratios it is plain pixel doubling.
    const QImage doubled = renderPixelArt(arrow, QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(opaque(doubled, x, y), opaque(arrow, x / 2, y / 2)) << x << ", " << y;
    }
}
