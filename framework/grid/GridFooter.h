#pragma once
// The footer row of a TsGrid: one text per column under the column (static text, the current value of a
// field, the number of records, or the sum or average of a field over the records of the view).
// Counts, sums and averages are computed when first painted and kept until the records of the view change;
// moving the cursor only repaints (the current value of a field is read then, one record). A sum or average
// reads every record of the view through RowScope once per data change. On the paged table the view is its
// window of rows in memory, so the footer costs one pass over that window (no extra reads from the server),
// but it also totals only that window, not the whole select: a table total needs a SUM query of its own.
#include <QHash>
#include <QWidget>

namespace vamo::grid {

class TsGrid;

class TsGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit TsGridFooter(TsGrid* grid);
    QString text(int viewColumn) const;
    void setOffset(int left) { offset_ = left; }
    // The records of the view changed: counts, sums and averages are computed again.
    void invalidate();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TsGrid* grid_;
    int offset_ = 0;
    mutable QHash<int, QString> cache_;
};

} // namespace vamo::grid
