#pragma once
// The info and balances tabs of the cost journal: the lines of TA_Info (label and up to three texts) for the
// current posting, the name of a key, and the plan and actual sums of K_AUTOBUCH over the fiscal year.
#include "shell/ktools/FiscalYear.h"

#include <QString>
#include <functional>
#include <vector>

class TsDatabase;

namespace vamo::postings::journal {

struct InfoRow {
    QString label;
    QString info, info2, info3;
    bool operator==(const InfoRow&) const = default;
};

class InfoLines {
public:
    // Appends the text to the row of the label (after ", " when the row has text), or adds the row.
    void AddInfoLine(const QString& label, const QString& text);
    // Overwrites (or adds) the row of the label with the three balance texts.
    void SetBalanceLine(const QString& label, const QString& plan, const QString& actual, const QString& deviation);
    const std::vector<InfoRow>& rows() const { return rows_; }
    QString info(const QString& label) const; // empty when there is no such row

private:
    InfoRow* find(const QString& label);
    std::vector<InfoRow> rows_;
};

// What the info page shows of a posting.
struct PostingInfo {
    int monat = 0;
    QString herkunft;
    QString aenddatum;
    QString aendbed;
    QString journalnr;
    QString butext;
    int importnr = 0;
    QString importName; // K_IMPORT.BEZEICHNUNG; empty when the definition is missing
    QString belegnr;
    QString belegart;
    int morvaperiode = 0;
    double gegenkto = 0;
};
void buildInfoLines(InfoLines& lines, const PostingInfo& posting, const ktools::FiscalYearSettings& fy);

// The balances of a posting's account, cost type and counter account.
struct BalanceInput {
    QString ktnr;
    QString koartnrText; // as the cell shows it
    double koartnr = 0;
    QString gktnr;
    QString herkunft;
};
using NameOf = std::function<QString(const QString& fieldName, const QString& value)>;
using SumOf = std::function<double(const QString& column, const QVariant& value, const QString& kind)>;
void buildBalanceLines(InfoLines& lines, const BalanceInput& posting, const NameOf& nameOf, const SumOf& sumOf);
// The line that says why the info ends where it does (a sum the database cannot form, a read that failed): the row
// "Fehler" with what could not be shown and the reason, on one line and bounded. The info is never left empty
// without a word.
void addFailureLine(InfoLines& lines, const QString& what, const QString& reason);
// The kind of the counter account's actual column: "IST" for the origins within "MU EU", else "STAT".
QString counterAccountKind(const QString& herkunft);

// The name of a key (K cost centre, T cost object, else the cost type by number); empty when not found.
QString lookupName(TsDatabase& db, const QString& fieldName, const QString& value);
// runden(sum(fixkost + varkost), 2) of K_AUTOBUCH for one key, kinds by prefix, months fromMonat..toMonat.
double sumAutoCosts(TsDatabase& db, const QString& column, const QVariant& value, const QString& kind, int fromMonat,
                    int toMonat);

} // namespace vamo::postings::journal
