#include "framework/forms/LabelWidget.h"

#include "framework/forms/Component.h"
#include "framework/forms/VclLayout.h"

#include <QEvent>
#include <QTimer>
#include <algorithm>

namespace vamo::forms {

namespace {

// The caption as it shows: accelerator marks left out ("&&" stays one "&").
QString shownText(const QLabel& label)
{
    const QString text = label.text();
    if (!label.buddy())
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

} // namespace

void LabelWidget::adjustBounds()
{
    sizedText_ = text();
    if (!componentState(this) || !storedBool(this, QStringLiteral("AutoSize"), true))
        return;
    const QString align = storedIdent(this, QStringLiteral("Align"));
    if (!align.isEmpty() && align != QLatin1String("alNone"))
        return;
    QString text = shownText(*this);
    if (text.isEmpty())
        text = QStringLiteral(" "); // an empty caption keeps the size of a blank, as in the VCL
    const QFontMetrics fm = fontMetrics();
    const QRect old = geometry();
    QRect bounds = old;
    if (wordWrap()) {
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(old.width(), 1), 100000), Qt::TextWordWrap, text);
        bounds.setHeight(std::max(r.height(), old.height()));
    } else {
        int width = 0;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            width = std::max(width, fm.horizontalAdvance(line));
        // Only grown: a caption that fits keeps the stored size, so a mask saved again keeps its geometry.
        bounds.setWidth(std::max(width, old.width()));
        bounds.setHeight(std::max(fm.height() * int(lines.size()), old.height()));
        if (alignment() & Qt::AlignRight)
            bounds.moveRight(old.right());
    }
    if (bounds != old)
        setControlBounds(this, bounds);
}

void LabelWidget::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        adjustBounds();
}

void LabelWidget::paintEvent(QPaintEvent* e)
{
    if (text() != sizedText_) {
        sizedText_ = text();
        // Not while painting: the new bounds are set once this paint is done, and the label paints again.
        QTimer::singleShot(0, this, [this] { adjustBounds(); });
    }
    QLabel::paintEvent(e);
}

} // namespace vamo::forms
