#pragma once
// Driving the client grid of the logon dialog in tests: its rows as shown, choosing a row, and mouse clicks.
#include "admin/logon/TAnmeldung.h"
#include "framework/grid/TsGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

namespace vamo::logon::test {

inline int gridRows(TAnmeldung& dialog)
{
    return dialog.GR_Mandant->model()->rowCount();
}

// The text of a cell as the grid shows it.
inline QString gridText(TAnmeldung& dialog, int row, int column)
{
    return dialog.GR_Mandant->model()->index(row, column).data().toString();
}

// The row as the operator would click it (the data set and the logon follow).
inline void selectRow(TAnmeldung& dialog, int row)
{
    dialog.GR_Mandant->setCurrentIndex(dialog.GR_Mandant->model()->index(row, 0));
}

inline void mouse(QWidget* target, QEvent::Type type, const QPoint& at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

inline void clickTitle(TAnmeldung& dialog, int column)
{
    QHeaderView* header = dialog.GR_Mandant->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    mouse(header->viewport(), QEvent::MouseButtonPress, at);
    mouse(header->viewport(), QEvent::MouseButtonRelease, at);
}

inline void doubleClickRow(TAnmeldung& dialog, int row)
{
    QWidget* viewport = dialog.GR_Mandant->viewport();
    const QPoint at = dialog.GR_Mandant->visualRect(dialog.GR_Mandant->model()->index(row, 0)).center();
    mouse(viewport, QEvent::MouseButtonPress, at);
    mouse(viewport, QEvent::MouseButtonRelease, at);
    mouse(viewport, QEvent::MouseButtonDblClick, at);
    mouse(viewport, QEvent::MouseButtonRelease, at);
}

} // namespace vamo::logon::test
