/*
 * Tests the round trip between square pictures and one horizontal strip: joinImageStrip scales
 * each picture to the given size, places them side by side and paints see-through pixels in
 * StripTransparentColor. splitImageStrip cuts squares of the strip height and masks the background
 * colour, or another colour when one is passed.
 */
#include "shell/design/ImageStrip.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace vamo::design;

namespace {

// A clear square with an opaque 4×4 block at (2,2), so pixel (3,3) is coloured and (0,0) is
// see-through.
QImage picture(int size, const QColor& color)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(2, 2, 4, 4, color);
    return image;
}

} // namespace

// Written pictures come back with their opaque pixels and their see-through background.
TEST(DesignFileImageStrip, WrittenPicturesReadBack)
{
    const QList<QImage> pictures{picture(16, Qt::red), picture(16, Qt::blue), picture(16, QColor(0x10, 0x20, 0x30))};
    const QImage strip = joinImageStrip(pictures, 16);
    ASSERT_EQ(strip.size(), QSize(48, 16));
    EXPECT_EQ(strip.pixelColor(0, 0), StripTransparentColor);
    // x = 19 lies in the second 16-pixel square, at its local x 3.
    EXPECT_EQ(strip.pixelColor(19, 3), QColor(Qt::blue));

    const QList<QImage> read = splitImageStrip(strip);
    ASSERT_EQ(read.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i].size(), QSize(16, 16));
        EXPECT_EQ(read[i].pixelColor(0, 0).alpha(), 0) << i;
        EXPECT_EQ(read[i].pixelColor(3, 3), pictures[i].pixelColor(3, 3)) << i;
    }
}

TEST(DesignFileImageStrip, SquaresOfTheStripHeightAndTheRestDropped)
{
    // 40×8 gives five 8-pixel squares; 20×8 gives two, and the last 4 columns are dropped.
    QImage strip(40, 8, QImage::Format_RGB32);
    strip.fill(Qt::green);
    EXPECT_EQ(splitImageStrip(strip).size(), 5);
    QImage ragged(20, 8, QImage::Format_RGB32);
    ragged.fill(Qt::green);
    EXPECT_EQ(splitImageStrip(ragged).size(), 2);
    EXPECT_TRUE(splitImageStrip(QImage()).isEmpty());
    // Another background colour serves as the mask when asked for.
    const QList<QImage> green = splitImageStrip(strip, Qt::green);
    EXPECT_EQ(green.first().pixelColor(4, 4).alpha(), 0);
}

TEST(DesignFileImageStrip, PicturesOfAnotherSizeAreScaled)
{
    // A 32-pixel picture is scaled down to 16, and an empty list gives a null image.
    const QImage strip = joinImageStrip({picture(32, Qt::red)}, 16);
    EXPECT_EQ(strip.size(), QSize(16, 16));
    EXPECT_TRUE(joinImageStrip({}, 16).isNull());
}
