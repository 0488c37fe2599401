#pragma once
// One cost kind of an allocation run over the rows of the run selection: the per-row checks, the call of the row's
// allocation procedure and the protocol, with what the run needs from the database and the shell behind an
// interface (IlvServices), so that it is tested without a display.
#include "allocation/ilv/IlvTree.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vamo::allocation {

// An assignment row joined with its definition.
struct IlvAssignment {
    QString ktnr;
    double koartnr = 0;
    int verrechnr = 0;
    QString abperiode, bisperiode, kzverrech, kzverteil;
    int verteilnr = 0;
    QString refleistnr;
};

// The arguments of one call of an allocation procedure.
struct IlvRowCall {
    QString procedure; // brq_vamo_ilv_<kind word>
    QString verrechnr, art, ktnr;
    double koartnr = 0;
    QString kostendef;
    int vonmonat = 0, bismonat = 0;
    QString kzverarbeit, bedienernr;
    bool thirteen = false; // the 13-argument form (apportionment, distribution)

    QString statement() const;
};

class IlvServices {
public:
    virtual ~IlvServices() = default;
    virtual QString calculationName(int kalknr) = 0;
    virtual std::optional<IlvAssignment> assignment(int kalknr, int verrtabnr) = 0;
    // MasterStatus of a cost centre or cost object (number without the kind letter) at a date "dd.mm.yyyy".
    virtual int costCentreStatus(const QString& kstnr, const QString& date) = 0;
    virtual int costObjectStatus(const QString& ktrnr, const QString& date) = 0;
    virtual int costTypeStatus(double koartnr) = 0;
    // The validity text "PP.YYYY" as monat key; 0 when empty or unreadable.
    virtual int validityMonat(const QString& periodYear) = 0;
    // Runs the call, fetches every row, commits; an error rolls the call back and throws.
    virtual QStringList callRow(const IlvRowCall& call) = 0;
    virtual void processEvents() {}
};

struct IlvRunRange {
    int vonMonat = 0, bisMonat = 0;  // the run's period keys
    QString vonDate, bisDate;        // first day of the from-period, last day of the to-period
    int fiscalStartMonth = 1;        // the fiscal year's start month: where a closing key lies among the months
};

// The kind word of an allocation kind ("V" -> "verteilung"); empty for none.
QString ilvKindWord(const QString& kzverrech);

class IlvRun {
public:
    IlvRun(IlvServices& services, std::vector<IlvRow> rows, IlvRunRange range, bool booking, QString operatorName);

    // Runs one cost kind ("IST", "PLAN", "APLAN", "STAT"); protocol lines are appended. False when a hint was
    // written, a row failed or the run was cancelled. `onError` is told a failed row's message (the form shows it).
    bool runKind(const QString& kostendef);

    std::function<bool()> cancelled = [] { return false; };
    std::function<void(int position, int maximum)> progress;
    std::function<void(const QString& message)> onError;

    QStringList protocol;
    // The entries for the keyword text, one per cost kind that ran at least one row: "-IST (Kalk: Verteilung...)".
    QStringList keywordEntries;

private:
    IlvServices& services_;
    std::vector<IlvRow> rows_;
    IlvRunRange range_;
    bool booking_;
    QString operator_;
};

} // namespace vamo::allocation
