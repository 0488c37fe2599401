/*
 * Paints the tab bar either through the style or, when OwnerDraw is on and a handler is set, by
 * drawing each tab's shape and handing the rest to the handler. The widget keeps the bar across
 * its full width at the top.
 */
#include "framework/forms/TabControl.h"

#include <QPaintEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace vamo::forms {

void TTabControlBar::paintEvent(QPaintEvent* e)
{
    if (!OwnerDraw || !OnDrawTab) {
        QTabBar::paintEvent(e);
        return;
    }
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        option.text.clear(); // the shape of the tab; the caption is the form's
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        // Saving and restoring keeps pen, brush and clip changes made by the handler from reaching
        // the next tab.
        painter.save();
        OnDrawTab(control, i, tabRect(i), i == currentIndex(), painter);
        painter.restore();
    }
}

TTabControlWidget::TTabControlWidget(QWidget* parent) : QWidget(parent), bar(new TTabControlBar(this))
{
    bar->control = this;
}

void TTabControlWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The height comes from sizeHint, so the bar always sits at its preferred height.
    bar->setGeometry(0, 0, width(), bar->sizeHint().height());
}

} // namespace vamo::forms
