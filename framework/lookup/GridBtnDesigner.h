#pragma once
// TFGridBtnDesigner: the lookup-list files of the program (data root) and of the current client, with their
// titles and write protection; new lists, copies and deletions. TFNewGrid asks for a list's name and place.
#include "framework/forms/TsForm.h"

#include <QStringList>
#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QWidget;
class TDataSource;
class TkbmMemTable;
class TsCheck;
class TsEdit;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::lookup {

class TFNewGrid : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFNewGrid(QWidget* owner = nullptr);
    // 0 "Allgemein" (the data root), 1 "Mandanten" (the client folder).
    int SavePath() const;
    void SetSavePath(int index);

    TsEdit* ED_Name = nullptr;
    QGroupBox* RG_SavePath = nullptr;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
};

class TFGridBtnDesigner : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFGridBtnDesigner(QWidget* owner = nullptr);

    struct NameAnswer {
        QString name;
        int place = 1; // 0 data root, 1 client folder
    };
    // The name dialog; by default TFNewGrid shown modally. Nothing when cancelled.
    std::function<std::optional<NameAnswer>(const QString& caption, const QString& preset)> AskName;

    void FormInit() override;
    // Lists the files of <MandPfad>Grids and <data root>Grids.
    void Fill();
    void Copy();
    void Insert();
    void Delete();
    void Save();
    // Opens the current row's list in the run-time designer, shown modally; the edited form text then waits in
    // the row (MEMO) until the row is saved.
    void DesignList();
    // A column title clicked: the rows sorted by its field (regardless of case), its title with the ascending arrow.
    void SortBy(int viewColumn);

    grid::TsNavBar* NB_1 = nullptr;
    TsCheck* CH_SpracheLaden = nullptr;
    grid::TsGrid* GR_1 = nullptr;
    TkbmMemTable* TA_Files = nullptr;
    TDataSource* DS_Files = nullptr;

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void addRow(const QString& file, const QString& shown, const QString& caption, bool readOnly);
    std::optional<QString> targetFor(const NameAnswer& answer) const;
    QString clientFolder() const;
    QString dataFolder() const;
    void designReported();
    // The current row is a shipped list: never written, deleted or unprotected (it is copied to be changed).
    bool shippedRow() const;
    bool ready_ = false;
    QStringList shipped_; // the FILENAME of every shipped row
};

} // namespace vamo::lookup
