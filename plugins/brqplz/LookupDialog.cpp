/*
 * Builds the lookup window. Every table cell goes into a read-only item model, and a
 * case-insensitive filter proxy over all columns sits between that model and a table view that
 * selects one row at a time. The search line drives the proxy. The constructor preselects the
 * start row, or else the first row. chosenRow maps the current selection back through the proxy to
 * the table's own row index, which is what callers use to build the reply.
 */
#include "plugins/brqplz/LookupDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace vamo::lookup {

LookupDialog::LookupDialog(const QString& title, const LookupTable& table, int start, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Suchen"));
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);
    model_ = new QStandardItemModel(int(table.rows.size()), int(table.header.size()), this);
    model_->setHorizontalHeaderLabels(table.header);
    for (qsizetype r = 0; r < table.rows.size(); ++r)
        for (qsizetype c = 0; c < table.header.size(); ++c) {
            // value(c) gives an empty text when a row has fewer fields than the header, so short
            // rows still fill every column.
            auto* item = new QStandardItem(table.rows[r].value(c));
            item->setEditable(false);
            item->setData(int(r), Qt::UserRole);
            model_->setItem(int(r), int(c), item);
        }
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    // -1 matches the search against every column, so a name finds its row even when the first
    // column holds only a code.
    proxy_->setFilterKeyColumn(-1);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    view_ = new QTableView(this);
    view_->setModel(proxy_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->resizeColumnsToContents();
    layout->addWidget(view_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // OK closes only with a selection, so when the search leaves no rows, OK does nothing
        // instead of accepting with -1.
        if (chosenRow() >= 0)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(view_, &QTableView::doubleClicked, this, &QDialog::accept);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        proxy_->setFilterFixedString(t);
        // Keeps a row selected after filtering so that OK works at once; a selection that survives
        // the filter is left as it is.
        if (proxy_->rowCount() > 0 && !view_->selectionModel()->hasSelection())
            view_->selectRow(0);
    });
    layout->addWidget(buttons);
    if (start >= 0) {
        // start indexes table.rows; mapping it through the proxy gives the row the view shows it
        // at.
        const QModelIndex at = proxy_->mapFromSource(model_->index(start, 0));
        view_->selectRow(at.row());
        view_->scrollTo(at, QAbstractItemView::PositionAtCenter);
    } else if (!table.rows.isEmpty()) {
        view_->selectRow(0);
    }
    search_->setFocus();
    resize(560, 420);
}

int LookupDialog::chosenRow() const
{
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    // mapToSource turns the visible row back into the table row, so a narrowed search still
    // returns an index into table.rows.
    return proxy_->mapToSource(rows.first()).row();
}

} // namespace vamo::lookup
