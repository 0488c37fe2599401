#pragma once
// "Monatsabschluss": closes the next open month of the current fiscal year. It can delete the cost postings and the
// ident postings up to and including that month (exporting them first), moves the closing date ABGERECHBIS to the
// month's last day and advances the current period AKTPER. A wizard of the closing frame, shown modally after the
// other windows were closed.
#include "postings/closing/ClosingMonth.h"
#include "postings/closing/ClosingWizard.h"

#include <QDateTime>
#include <functional>

class QCheckBox;
class QLabel;

namespace vamo::postings::closing {

class TKMonatsabschluss : public TKClosingWizard {
    Q_OBJECT
public:
    using TKClosingWizard::TKClosingWizard;

    // On show: the month to close from the closing date, the captions, then the sole-operator test (the window
    // closes on refusal).
    void FormInit() override;
    // Start is enabled while one of "abschließen" and the two delete boxes is checked (before a run).
    void CheckStart();
    // The run, when no other operator of this program is logged on: the client's gate is taken before that check
    // and held to the run's end, so that nobody logs on meanwhile.
    void BT_StartClick();

    const ClosingMonth& Month() const { return month_; }

    // The time the protocol and the archive carry (tests fix it).
    std::function<QDateTime()> Now;
    // Named points of the run (tests stop there).
    std::function<void(const QString&)> Hook;

    QCheckBox* CB_Abschluss = nullptr;
    QCheckBox* CB_BuchLoeschen = nullptr;
    QCheckBox* CB_IdentBuchLoeschen = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;

protected:
    WizardTexts texts() const override;
    QString periodText() const override { return month_.lastDayText; }
    data::WriteKind runKind() const override;
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;

private:
    void chooseMonth();

    ClosingMonth month_;
    bool ran_ = false;
};

// Registers the form class "TKMonatsabschluss" and its built-in design.
void registerMonthEndForm();

} // namespace vamo::postings::closing
