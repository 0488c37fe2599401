#pragma once
// A click on a list's column title, as a user sorts a list.
#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

namespace vamo::masterdata::test {

// Clicks the middle of the title captioned `caption`; the column's view index, -1 (and no click) when no title has
// that caption.
inline int clickTitle(QTableView& grid, const QString& caption)
{
    QHeaderView* header = grid.horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        if (grid.model()->headerData(i, Qt::Horizontal).toString() != caption)
            continue;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(i) + header->sectionSize(i) / 2, header->height() / 2));
        QCoreApplication::processEvents();
        return i;
    }
    return -1;
}

} // namespace vamo::masterdata::test
