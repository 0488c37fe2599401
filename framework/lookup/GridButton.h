#pragma once
// TFGridButton: the lookup list. One select shown in a grid, narrowed by search words, sorted by a column
// title, positioned on the start values; the chosen row goes back as Name=Value lines (ReturnValue, masked) with
// ModalResult 1. What a list shows comes from its definition file (<NAME>.GBTN, a form text of this class).
#include "framework/forms/TsForm.h"

class QWidget;
class TDataSource;
class TsEdit;
class TsTable;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::lookup {

class TFGridButton : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFGridButton(QWidget* owner = nullptr);

    // The list of a definition file (its folder given); the built-in list when the file cannot be read and the
    // reader question chose the standard mask.
    static TFGridButton* CreateFromFile(QWidget* owner, const QString& fileName);

    // Set by the lookup-list designer: the handlers do nothing and the table is not opened.
    bool Design = false;

    void FormInit() override;
    // Places the window below a control, or below a screen point, within the work area of its screen.
    void PopupBelow(QWidget* control);
    void PopupAt(int x, int y);

    // The actions behind the handlers.
    void Search();                  // ED_Mask left: applies its words when they changed
    void SortBy(int viewColumn);    // a column title clicked
    bool Choose(bool fromTitleRow); // a row chosen; false when none could be (the form stays open)

    // The search text last applied.
    const QString& AppliedSearch() const { return appliedSearch_; }

    grid::TsNavBar* NavBar = nullptr;
    QWidget* PN_1 = nullptr;
    QWidget* PN_2 = nullptr;
    TsEdit* ED_Mask = nullptr;
    grid::TsGrid* GR_1 = nullptr;
    TDataSource* DS_1 = nullptr;
    TsTable* TA_1 = nullptr;

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    // Esc in the search line closes the list with nothing chosen.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void bindFields(forms::ComponentBinder& binder) override;

private:
    // Reads the definition's select with the start values, the filter and the sort arrow.
    void readList();
    // Reads the table with the current search and order.
    void reopen();
    // Makes the search and order current and reads the table; when that fails the list goes back to the search
    // and order it had (read again) and the error goes on.
    void apply(const QString& search, const QString& orderBy);
    bool mouseOnTitleRow() const;

    QString baseSelect_; // the definition's select (the order of the start keys applied)
    QString orderBy_;
    QString appliedSearch_;
};

} // namespace vamo::lookup
