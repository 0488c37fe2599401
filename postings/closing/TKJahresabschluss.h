#pragma once
// "Jahresabschluss": closes the current fiscal year. It carries quantities, plan costs, alternative plan costs and
// accrual plans into the following year by the operator's choices, can delete (and export) old cost postings and
// ident postings, and switches the client to the next fiscal year; all of it in one transaction. A wizard of the
// closing frame, shown modally after the other windows were closed.
#include "postings/closing/ClosingWizard.h"
#include "postings/closing/YearEndRun.h"

#include <QDateTime>
#include <array>
#include <functional>

class QComboBox;
class QLabel;

namespace vamo::postings::closing {

class TKJahresabschluss : public TKClosingWizard {
    Q_OBJECT
public:
    using TKClosingWizard::TKClosingWizard;

    // On show: caption, the two fiscal years, the delete ranges, then the sole-operator test (the window closes
    // on refusal).
    void FormInit() override;
    // The run, when no other operator of this program is logged on.
    void BT_StartClick();

    // The time the protocol and the archive carry, and the named points of the run (tests).
    std::function<QDateTime()> Now;
    std::function<void(const QString&)> Hook;

    QComboBox* ED_KzLeistung = nullptr;
    QComboBox* ED_KzPlan = nullptr;
    QComboBox* ED_KzAPLAN = nullptr;
    QComboBox* ED_KzAbgrenzung = nullptr;
    QComboBox* ED_BuchLoesch = nullptr;
    QComboBox* ED_IdentBuchLoesch = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;

protected:
    WizardTexts texts() const override;
    QString periodText() const override { return yearText_; }
    data::WriteKind runKind() const override;
    void FormCreate() override;
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;

private:
    void showYears();
    // False when the new year has plan lines already that the chosen carry-over would overwrite and the operator
    // does not want that.
    bool planLinesMayBeOverwritten(datamodule::TDM_Vamo& dm, const std::array<int, 4>& positions);
    QString yearText_;
    bool ran_ = false;
};

// "Vorjahres Datenübernahme": repeats the carry-over of the year-end closing for the current fiscal year, from the
// previous one, in one transaction. Changes no dates, deletes nothing.
class TKVorjahresUebernahme : public TKClosingWizard {
    Q_OBJECT
public:
    using TKClosingWizard::TKClosingWizard;

    void FormInit() override;
    void BT_StartClick();

    std::function<QDateTime()> Now;
    std::function<void(const QString&)> Hook;

    QComboBox* ED_KzLeistung = nullptr;
    QComboBox* ED_KzPlan = nullptr;
    QComboBox* ED_KzAPLAN = nullptr;
    QComboBox* ED_KzAbgrenzung = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;

protected:
    WizardTexts texts() const override;
    QString periodText() const override { return endYear_; }
    // The take-over adds the previous year's rows.
    data::WriteKind runKind() const override { return data::WriteKind::Insert; }
    void FormCreate() override;
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;

private:
    void showYears();
    QString endYear_;
    bool ran_ = false;
};

// Registers the form classes "TKJahresabschluss" and "TKVorjahresUebernahme".
void registerYearEndForms();

} // namespace vamo::postings::closing
