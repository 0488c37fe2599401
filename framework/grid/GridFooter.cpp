/*
 * Draws the footer row under a TsGrid's columns and works out each column's footer text. The
 * grid's invalidate call clears the per-column cache and repaints. paintEvent then walks the
 * header's shown sections, asks text for each one, and places it under its section using the
 * offset set by setOffset. Only counts, sums and averages are cached, keyed by view column; static
 * texts and field values are produced again on every paint.
 */
#include "framework/grid/GridFooter.h"

#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/grid/TsGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyleOption>

namespace vamo::grid {

// Starts hidden. As a child of the grid, it is deleted by Qt along with the grid.
TsGridFooter::TsGridFooter(TsGrid* grid) : QWidget(grid), grid_(grid) { hide(); }

void TsGridFooter::invalidate()
{
    // The cache is cleared even while hidden, so the first paint after showing computes fresh
    // totals; only a visible footer is repainted now.
    cache_.clear();
    if (isVisible())
        update();
}

QString TsGridFooter::text(int viewColumn) const
{
    const TColumnEh* c = grid_->ShownColumn(viewColumn);
    // Only these three kinds are cached because they depend on all records; a field value follows
    // the cursor and is read on each paint.
    const bool aggregate = c && (c->Footer.ValueType == TFooterValueType::fvtCount
                                 || c->Footer.ValueType == TFooterValueType::fvtSum
                                 || c->Footer.ValueType == TFooterValueType::fvtAvg);
    if (aggregate) {
        auto it = cache_.find(viewColumn);
        if (it != cache_.end())
            return *it;
    }
    QString out;
    TDataSet* ds = grid_->DataSet();
    if (c) {
        TField* f = nullptr;
        if (ds)
            f = ds->FindField(c->Footer.FieldName.isEmpty() ? c->FieldName : c->Footer.FieldName);
        switch (c->Footer.ValueType) {
        case TFooterValueType::fvtNon: break;
        case TFooterValueType::fvtStaticText: out = c->Footer.Value; break;
        case TFooterValueType::fvtCount: out = ds ? QString::number(ds->RecordCount()) : QString(); break;
        case TFooterValueType::fvtFieldValue: out = f ? f->DisplayText() : QString(); break;
        case TFooterValueType::fvtSum:
        case TFooterValueType::fvtAvg: {
            if (!f || !ds)
                break;
            double sum = 0;
            const int n = ds->RecordCount();
            for (int pos = 0; pos < n; ++pos) {
                // The scope is opened so that f reads record pos in this pass; a scope that is not
                // valid contributes nothing.
                TDataSet::RowScope scope(*ds, pos);
                if (scope.valid() && !f->IsNull())
                    sum += f->AsFloat();
            }
            // Sums of 10, 20 and 30 over 3 records give an average of 20; an empty view gives 0
            // instead of a division by zero.
            const double v = c->Footer.ValueType == TFooterValueType::fvtAvg ? (n > 0 ? sum / n : 0.0) : sum;
            // The column's DisplayFormat wins over the field's. With neither, two decimals are
            // used, so 1234.5 becomes 1234.50.
            const QString picture = !c->DisplayFormat.isEmpty() ? c->DisplayFormat : f->DisplayFormat();
            // The total is formatted as the column's cells are.
            out = picture.isEmpty() ? QString::number(v, 'f', 2) : data::formatFloat(picture, v);
            break;
        }
        }
    }
    // An empty result is cached as well, so it is not recomputed until invalidate.
    if (aggregate)
        cache_.insert(viewColumn, out);
    return out;
}

void TsGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    QHeaderView* h = grid_->horizontalHeader();
    for (int i = 0; i < grid_->gridModel()->ColumnCountShown(); ++i) {
        // offset_ is added to each section's viewport position to place it in footer coordinates.
        const int x = h->sectionViewportPosition(i) + offset_;
        const int w = h->sectionSize(i);
        // Sections lying wholly left or right of the footer are not drawn.
        if (x + w < 0 || x > width())
            continue;
        // Two pixels of padding on each side of the text.
        const QRect r(x + 2, 0, w - 4, height());
        const TColumnEh& c = grid_->gridModel()->Column(i);
        // The footer's alignment falls back to the column's; an empty or unknown name gives left
        // alignment.
        const QString align = c.Footer.Alignment.isEmpty() ? c.Alignment : c.Footer.Alignment;
        Qt::Alignment a = Qt::AlignLeft;
        if (align.compare(QLatin1String("taRightJustify"), Qt::CaseInsensitive) == 0)
            a = Qt::AlignRight;
        else if (align.compare(QLatin1String("taCenter"), Qt::CaseInsensitive) == 0)
            a = Qt::AlignHCenter;
        p.setPen(palette().buttonText().color());
        p.drawText(r, int(a | Qt::AlignVCenter), text(i));
        p.setPen(palette().mid().color());
        // A separator line at the right edge of each section.
        p.drawLine(x + w - 1, 0, x + w - 1, height());
    }
}

} // namespace vamo::grid
