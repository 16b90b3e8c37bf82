// The row painter's texts kept from paint to paint: a repaint of the same texts lays none out,
// however the texts are built, and what is kept stays bounded while rows scroll by.

#include "ListViewTextCache.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr int kColumns = 4;
constexpr int kRowsInView = 13;
constexpr int kColumnWidthPx = 46;

// One paint of a report view whose top row is topRow, its texts built anew as an owner-data
// source builds them.
void paintView(ListViewTextCache& texts, int topRow, int rows = kRowsInView)
{
    texts.beginPaint(QApplication::font(), 96, Qt::LeftToRight, Qt::AlignLeft | Qt::AlignAbsolute);
    for (int row = topRow; row < topRow + rows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const QString text = column == 0 ? QString::number(row) : QStringLiteral("SubItem%1_%2").arg(column - 1).arg(row);
            const ListViewTextCache::Text& prepared = texts.text(text, kColumnWidthPx);
            ASSERT_TRUE(prepared.staticText.text() == text || prepared.staticText.text().endsWith(QChar(0x2026)))
                << "row " << row << ", column " << column << ": " << prepared.staticText.text().toStdString();
        }
    }
}

TEST(ListViewTextCacheTest, ARepaintLaysOutNoTextAgain)
{
    ListViewTextCache texts;
    paintView(texts, 0);
    EXPECT_EQ(texts.textsLaidOut(), uint64_t(kRowsInView * kColumns));
    paintView(texts, 0);
    paintView(texts, 0);
    EXPECT_EQ(texts.textsLaidOut(), uint64_t(kRowsInView * kColumns)) << "texts built anew, the same words";
    paintView(texts, 1);
    EXPECT_EQ(texts.textsLaidOut(), uint64_t((kRowsInView + 1) * kColumns)) << "a row scrolled in";
}

TEST(ListViewTextCacheTest, RowsScrollingByKeepTheCacheBoundedAndTheViewInIt)
{
    // Half a view at a time, down to the last row of the largest count.
    ListViewTextCache texts;
    int topRow = INT_MAX - kRowsInView - 100 * kRowsInView;
    for (; topRow < INT_MAX - kRowsInView; topRow += kRowsInView / 2) {
        paintView(texts, topRow);
        ASSERT_LE(texts.size(), ListViewTextCache::kMinTexts) << "a few views' texts at most";
    }
    topRow = INT_MAX - kRowsInView;
    paintView(texts, topRow);
    const uint64_t laidOut = texts.textsLaidOut();
    paintView(texts, topRow);
    EXPECT_EQ(texts.textsLaidOut(), laidOut) << "the view in the cache";
}

TEST(ListViewTextCacheTest, AViewOfMoreTextsThanItHoldsIsStillDrawnRight)
{
    ListViewTextCache texts;
    const int rows = ListViewTextCache::kMaxTexts / kColumns + 100;
    paintView(texts, 0, rows); // checks every text
    EXPECT_EQ(texts.size(), ListViewTextCache::kMaxTexts);
    paintView(texts, 0, rows);
    EXPECT_EQ(texts.size(), ListViewTextCache::kMaxTexts);
}

} // namespace
