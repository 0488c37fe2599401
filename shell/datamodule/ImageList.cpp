// The pictures of the data module's image list: the tree of the allocation form (folders, the kinds of accounts
// and the allocation lines), 16 x 16 pixels each, drawn here rather than shipped as files.
#include "shell/datamodule/TDM_Vamo.h"

#include <QPainter>
#include <QPolygon>

namespace vamo::datamodule {

namespace {

constexpr int kSize = 16;

QImage blank()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

template <typename Draw>
QImage picture(Draw draw)
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x40, 0x40, 0x40));
    draw(p);
    return image;
}

void folder(QPainter& p, bool open)
{
    const QColor back(0xE0, 0xB0, 0x40);
    const QColor front(0xFF, 0xD8, 0x60);
    p.setBrush(back);
    p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 5), QPoint(14, 5), QPoint(14, 13), QPoint(1, 13)}));
    p.setBrush(front);
    if (open)
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
    else
        p.drawRect(1, 7, 13, 6);
}

} // namespace

const QList<QImage>& TDM_Vamo::ImageList1() const
{
    if (!images_.isEmpty())
        return images_;
    // 0 closed folder, 1 open folder
    images_ << picture([](QPainter& p) { folder(p, false); });
    images_ << picture([](QPainter& p) { folder(p, true); });
    // 2 cost centre: a blue box
    images_ << picture([](QPainter& p) {
        p.setBrush(QColor(0x30, 0x60, 0xD0));
        p.drawRect(2, 2, 11, 11);
        p.fillRect(5, 5, 6, 6, QColor(0xC0, 0xD0, 0xFF));
    });
    // 3 cost object: a green disc
    images_ << picture([](QPainter& p) {
        p.setBrush(QColor(0x20, 0xA0, 0x40));
        p.drawEllipse(2, 2, 11, 11);
    });
    // 4 cost type: a red diamond
    images_ << picture([](QPainter& p) {
        p.setBrush(QColor(0xD0, 0x30, 0x30));
        p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(14, 8), QPoint(8, 14), QPoint(1, 8)}));
    });
    // 5 activity type: a purple triangle
    images_ << picture([](QPainter& p) {
        p.setBrush(QColor(0x90, 0x40, 0xB0));
        p.drawPolygon(QPolygon({QPoint(8, 2), QPoint(14, 13), QPoint(1, 13)}));
    });
    // 6 allocation line: a sheet with lines and an arrow
    images_ << picture([](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(2, 1, 10, 13);
        p.setPen(QColor(0x80, 0x80, 0x80));
        for (int y = 4; y <= 10; y += 3)
            p.drawLine(4, y, 10, y);
        p.setPen(QColor(0x20, 0x60, 0xC0));
        p.drawLine(9, 12, 15, 12);
        p.drawLine(13, 10, 15, 12);
        p.drawLine(13, 14, 15, 12);
    });
    return images_;
}

} // namespace vamo::datamodule
