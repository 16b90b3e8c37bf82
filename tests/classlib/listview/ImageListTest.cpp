#include "ImageList.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(ImageList, AddPixelsDrawsOneColourOnATransparentGround)
{
    TImageList images(nullptr);
    EXPECT_EQ(images.Width(), 16);
    EXPECT_EQ(images.Height(), 16);
    // Pixels outside the image are dropped.
    const std::vector<QPoint> pixels{{0, 0}, {7, 2}, {15, 15}, {16, 3}, {-1, 4}, {3, 99}};
    EXPECT_EQ(images.AddPixels(pixels, QColor(0, 0, 0)), 0);
    EXPECT_EQ(images.AddPixels({{1, 1}}, QColor(255, 0, 0)), 1);
    ASSERT_EQ(images.Count(), 2);

    const QImage image = images.Pixmap(0).toImage();
    ASSERT_EQ(image.size(), QSize(16, 16));
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() != 0) {
                ++opaque;
                EXPECT_EQ(pixel, QColor(0, 0, 0)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(opaque, 3);
    EXPECT_EQ(images.Pixmap(1).toImage().pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_TRUE(images.Pixmap(2).isNull());
    EXPECT_TRUE(images.Pixmap(-1).isNull());
}

TEST(ImageList, AddScalesToTheListsSize)
{
    TImageList images(nullptr);
    QPixmap big(32, 40);
    big.fill(Qt::blue);
    images.Add(big);
    EXPECT_EQ(images.Pixmap(0).size(), QSize(16, 16));
    EXPECT_EQ(images.Pixmaps().size(), 1);
}

TEST(ImageList, ListenersHearChangesUntilRemovedAndLearnOfTheEnd)
{
    auto images = std::make_unique<TImageList>(nullptr);
    int changes = 0;
    int otherChanges = 0;
    int freed = 0;
    const int key = 0;
    const int otherKey = 0;
    images->AddChangeListener(&key, [&] { ++changes; }, [&] { ++freed; });
    images->AddChangeListener(&otherKey, [&] { ++otherChanges; });
    images->AddPixels({{1, 1}}, Qt::black);
    images->Add(QPixmap(16, 16));
    EXPECT_EQ(changes, 2);
    images->Clear();
    images->Clear(); // nothing left to clear
    EXPECT_EQ(changes, 3);

    images->RemoveChangeListener(&otherKey);
    images->AddPixels({{1, 1}}, Qt::black);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(otherChanges, 3);

    // A listener that removes a later one while it runs: the removed one is not called.
    images->AddChangeListener(&key, [&] { images->RemoveChangeListener(&otherKey); });
    images->AddChangeListener(&otherKey, [&] { ++otherChanges; });
    images->AddPixels({{1, 1}}, Qt::black);
    EXPECT_EQ(otherChanges, 3);

    images->AddChangeListener(&key, [&] { ++changes; }, [&] { ++freed; });
    images.reset();
    EXPECT_EQ(freed, 1);
}
