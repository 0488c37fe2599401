#pragma once
// The lookup window: a search line over the list; the start row preselected; OK or a double click chooses.
#include "plugins/brqplz/Lookup.h"

#include <QDialog>

class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace vamo::lookup {

class LookupDialog : public QDialog {
    Q_OBJECT
public:
    LookupDialog(const QString& title, const LookupTable& table, int start, QWidget* parent = nullptr);

    QLineEdit* search() const { return search_; }
    QTableView* view() const { return view_; }
    // The chosen row of the table, -1 without one.
    int chosenRow() const;

private:
    QLineEdit* search_ = nullptr;
    QTableView* view_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
};

} // namespace vamo::lookup
