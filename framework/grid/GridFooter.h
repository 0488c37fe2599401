#pragma once
// The footer row of a TsGrid: one text per column under the column (static text, the current value of a
// field, the number of records, or the sum or average of a field over the records of the view). The texts
// are computed when painted and kept until the grid's data change.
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
    void invalidate();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TsGrid* grid_;
    int offset_ = 0;
    mutable QHash<int, QString> cache_;
};

} // namespace vamo::grid
