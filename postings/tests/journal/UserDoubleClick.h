#pragma once
// A double click on a cell of a grid as the window system delivers it: the first click to the cell, then (the event
// loop has opened the cell's editor meanwhile, where the grid opens one) the second press to the widget under the
// mouse, and the double click and the release to that widget or to the list its press popped up, which takes the
// mouse.
#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace vamo::test {

inline void userDoubleClick(QAbstractItemView& view, const QModelIndex& cell)
{
    QWidget* viewport = view.viewport();
    const QPoint at = view.visualRect(cell).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    QWidget* under = viewport->childAt(at);
    QWidget* to = under ? under : viewport;
    const QPoint global = viewport->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        if (type != QEvent::MouseButtonPress)
            if (QWidget* popup = QApplication::activePopupWidget()) {
                QWidget* inPopup = popup->childAt(popup->mapFromGlobal(global));
                to = inPopup ? inPopup : popup;
            }
        const QPoint local = to->mapFromGlobal(global);
        QMouseEvent e(type, local, global, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(to, &e);
    }
    QApplication::processEvents();
}

} // namespace vamo::test
