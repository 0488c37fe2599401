#pragma once
// A cell of a grid clicked, typed over and left with Return, as the operator does it: the grid's window active, the
// keys to the widget with the focus (the cell's editor once the first key opened it).
#include "framework/grid/TsGrid.h"

#include <QApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace vamo::test {

inline void typeIntoCell(grid::TsGrid& grid, int row, const char* field, const QString& text)
{
    QApplication::setActiveWindow(grid.window());
    grid.setFocus();
    int column = -1;
    for (int i = 0; i < int(grid.Columns().size()); ++i)
        if (grid.ShownColumn(i) && grid.ShownColumn(i)->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
            column = i;
    ASSERT_GE(column, 0) << field;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualRect(grid.model()->index(row, column)).center());
    const auto focus = [&grid]() -> QWidget* { return QApplication::focusWidget() ? QApplication::focusWidget() : &grid; };
    for (const QChar c : text)
        QTest::keyClick(focus(), c.toLatin1());
    QTest::keyClick(focus(), Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace vamo::test
