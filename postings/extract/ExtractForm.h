#pragma once
// The common part of the two document extracts: a head with the key (account or ident number), a second key
// (cost type or activity type) and the period range, the list of the rows found in a memory table, and the start
// from Name=Value lines. Leaving a head edit loads the list again; a start value without "ktnr" closes the form.
#include "framework/forms/TsForm.h"
#include "postings/extract/ExtractSql.h"

#include <QColor>
#include <QHash>

class QLabel;
class TDataSource;
class TMemTable;
class TsEdit;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
struct TColumnEh;
} // namespace vamo::grid

namespace vamo::postings::extract {

class ExtractForm : public forms::TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;
    ~ExtractForm() override;

    grid::TsNavBar* sNavBar1 = nullptr;
    TsEdit* ED_KTNR = nullptr;
    QLabel* TX_1bez = nullptr;
    QLabel* TX_2bez = nullptr;
    TsEdit* ED_VonPer = nullptr;
    TsEdit* ED_BisPer = nullptr;
    grid::TsGrid* GR_Buchen = nullptr;
    TMemTable* TA_1 = nullptr;
    TDataSource* DS_1 = nullptr;

    void FormCreate() override;
    void FormInit() override;
    // Loads the list from the head; true when rows were found.
    bool LoadExtract();
    // Exit of a head edit: loads again, attaches the list when rows were found, else shows an empty list.
    void ED_KTNRExit();
    bool attached() const;
    // The Name=Value lines of the start.
    const QStringList& startLines() const { return start_; }

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // The second head edit (cost type or activity type), whether its key is an integer, and its text as shown.
    virtual TsEdit* secondEdit() const = 0;
    virtual bool secondKeyInteger() const = 0;
    QString secondKeyText() const;
    virtual QString secondStartKey() const = 0;
    virtual QString originList() const = 0;
    virtual ExtractStatement statement(int von, int bis) = 0;
    virtual QString headName(const QString& key) = 0;
    virtual QString secondHeadKey() const = 0;
    virtual void afterLoad() {}
    // A load that found nothing: what showed the previous rows shows none.
    virtual void afterEmptyLoad() {}
    virtual void decorateCell(const grid::TColumnEh& column, QString& text, QColor& foreground) = 0;
    // The name of a list cell (cached until the form closes).
    QString cellName(const std::optional<NameStatement>& lookup);
    QString headText(const std::optional<NameStatement>& lookup);
    QString startValue(const char* name) const;
    void decorateDate(const grid::TColumnEh& column, QString& text);

private:
    void attach(bool on);
    static void showPeriodRead(TsEdit* edit);

    QStringList start_;
    QHash<QString, QString> names_;
    bool started_ = false;
};

} // namespace vamo::postings::extract
