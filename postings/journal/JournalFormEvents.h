#pragma once
// What the journal forms (cost postings, quantity postings by ident number) wire alike on their widgets: sorting
// by a click on a title of the postings grid, its fixed column order, the row check when the focus leaves the
// postings grid for another control of the form, the pop-up "Standard Tabellenaufbau laden" of both grids with
// the layouts the forms were designed with, Esc in the selection (closes the form), and Enter, Esc and F5 in the
// import summary. The forms keep their own keys of the postings grid and their drill-down.
#include "postings/journal/JournalFormParts.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

namespace vamo::postings::journal {

// The pop-up menus of the postings grid and of the import summary and their one item each.
struct JournalMenus {
    QMenu* postings = nullptr;
    QAction* postingsDefault = nullptr;
    QMenu* summary = nullptr;
    QAction* summaryDefault = nullptr;
};

class JournalFormEvents : public QObject {
public:
    // Wires the widgets of `parts`; the form keeps it, and lets it go before `parts`.
    JournalFormEvents(forms::TsForm& form, JournalFormParts& parts, JournalMenus menus);

    // The layouts as designed are kept for the pop-up, then the operator's stored layouts are applied.
    void loadLayouts();
    // A click on the title of a view column of the postings grid: the postings in the order of its field.
    void titleClick(int viewColumn);
    // The focus left the postings grid: a row being changed that fails its check (with message) is dropped.
    void leaveGrid();
    // "Standard Tabellenaufbau laden" of the postings grid (else of the import summary).
    void loadDefaultLayout(bool postings);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool summaryKey(int key);

    forms::TsForm& form_;
    JournalFormParts& parts_;
    JournalWidgets w_;
    JournalMenus menus_;
    QString defaultLayout_, defaultSummaryLayout_;
    QStringList layoutWork_;
};

} // namespace vamo::postings::journal
