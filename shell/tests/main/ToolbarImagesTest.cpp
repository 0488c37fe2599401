/*
 * Checks how ToolbarImages numbers its pictures: built-in ones from index 0, then one picture for
 * each 16-pixel square of a strip bitmap, and nothing where an index is out of range or the strip
 * file is missing.
 */
#include "shell/main/ToolbarImages.h"
#include "tests/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using vamo::shell::ToolbarImages;

// Built-in pictures, blank places up to 100, the strip's pictures from 101 with the fuchsia background see-through.
TEST(ToolbarImages, BuiltInThenBlankThenTheStrip)
{
    vamo::test::TempDir dir;
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(QColor(0xFF, 0x00, 0xFF));
    // The black square covers pixels 2 to 5 of the first square only, so in picture 101 pixel
    // (3,3) is black and pixel (0,0) still has the background.
    QPainter(&strip).fillRect(2, 2, 4, 4, Qt::black);
    const QString file = dir.file(QStringLiteral("VAMO_ImageList.bmp"));
    ASSERT_TRUE(strip.save(file));

    const ToolbarImages images(file);
    EXPECT_GT(images.builtInCount(), 0);
    EXPECT_FALSE(images.icon(0).isNull());
    EXPECT_TRUE(images.icon(-1).isNull());
    EXPECT_TRUE(images.icon(100).isNull());
    // A strip 48 pixels wide splits into 48 / 16 = 3 pictures, so the count is FirstAdded plus 3.
    EXPECT_EQ(images.count(), ToolbarImages::FirstAdded + 3);
    const QImage first = images.icon(101).pixmap(16, 16).toImage();
    EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(first.pixelColor(3, 3), QColor(Qt::black));
    EXPECT_TRUE(images.icon(104).isNull());
    EXPECT_EQ(ToolbarImages(dir.file(QStringLiteral("fehlt.bmp"))).count(), ToolbarImages::FirstAdded);
}
