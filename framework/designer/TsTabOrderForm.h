#pragma once
// TsTabOrderForm: the tab-order dialog ("Tabulatorreihenfolge"), built in code: the list of a container's
// windowed controls in tab order, whose entries are dragged to their new place.
#include <QDialog>
#include <QStringList>

class QListWidget;

namespace vamo::designer {

class TsTabOrderForm : public QDialog {
    Q_OBJECT
public:
    explicit TsTabOrderForm(QWidget* parent = nullptr);

    void setEntries(const QStringList& entries);
    QStringList entries() const;
    // What a drag does: the entry at `from` moves to `to` (past the last entry: to the end).
    void moveEntry(int from, int to);
    QListWidget* list() const { return list_; }

private:
    QListWidget* list_ = nullptr;
};

} // namespace vamo::designer
