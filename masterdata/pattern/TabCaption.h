#pragma once
// Owner-drawn tab captions of the master forms: the caption in green when the tab has content, else in the
// window-text colour, 2 pixels right of the tab's left edge at its top, the character after "&" underlined.
#include <QColor>
#include <QString>

class QPainter;
class QRect;

namespace vamo::masterdata {

struct AccelParts {
    QString before;
    QString accel; // the character after "&" (empty without one)
    QString after;
};
AccelParts splitAccelerator(const QString& caption);

// The caption colour of a tab with or without content.
QColor tabCaptionColor(bool hasContent, const QColor& windowText);

void drawTabCaption(QPainter& painter, const QRect& rect, const QString& caption, const QColor& color);

} // namespace vamo::masterdata
