/*
 * Converts between the toolbar strip image and its square pictures, turning the key colour into
 * full transparency on reading and back into the key colour on writing.
 */
#include "shell/design/ImageStrip.h"

#include <QPainter>

namespace vamo::design {

QList<QImage> splitImageStrip(const QImage& strip, const QColor& transparent)
{
    QList<QImage> pictures;
    const int size = strip.height();
    if (strip.isNull() || size <= 0)
        return pictures;
    const QRgb key = transparent.rgb();
    // The step is the strip height: a 100×16 strip gives six pictures at x = 0, 16, …, 80, and the
    // last 4 columns are dropped.
    for (int x = 0; x + size <= strip.width(); x += size) {
        QImage picture = strip.copy(x, 0, size, size).convertToFormat(QImage::Format_ARGB32);
        for (int py = 0; py < size; ++py) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(py));
            for (int px = 0; px < size; ++px)
                if ((row[px] | 0xFF000000u) == key)
                    row[px] = 0;
        }
        pictures.append(picture);
    }
    return pictures;
}

QImage joinImageStrip(const QList<QImage>& pictures, int size, const QColor& transparent)
{
    if (size <= 0 || pictures.isEmpty())
        return {};
    // The background is filled with the key colour first, and only fully opaque pixels are copied
    // over it, so half-transparent pixels also end up as the key colour.
    QImage strip(size * int(pictures.size()), size, QImage::Format_RGB32);
    strip.fill(transparent);
    for (int i = 0; i < pictures.size(); ++i) {
        QImage picture = pictures[i].convertToFormat(QImage::Format_ARGB32);
        if (picture.size() != QSize(size, size))
            picture = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        for (int py = 0; py < size; ++py) {
            const auto* src = reinterpret_cast<const QRgb*>(picture.constScanLine(py));
            // Offsetting by i * size puts picture i into its own square of the row.
            auto* dst = reinterpret_cast<QRgb*>(strip.scanLine(py)) + i * size;
            for (int px = 0; px < size; ++px)
                if (qAlpha(src[px]) == 0xFF)
                    dst[px] = src[px];
        }
    }
    return strip;
}

} // namespace vamo::design
