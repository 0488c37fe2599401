#pragma once
// The database side of the company settings form: the company record read from BRQDEF ("FA1", "FA3", "KO1",
// "KZU", "TI"), K_BASIS and the view BRQ_VAMO_KSTKTR; the surcharge values of a BAB list (K_ZUSCHLAG); saving all
// of it in one transaction; the calculation of the surcharge rates through BRQ_VAMO_BAB_REF. Values are keyed by
// the field names of the form's company record TA_Firma.
#include <QDate>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

class TsDatabase;

namespace vamo::company {

// Field name -> value: texts as QString, dates as QDate (null when empty), KALKAENDER as QDateTime, integers.
using CompanyValues = QVariantMap;

// One line of the surcharge table: calculated and manual actual and plan values.
struct SurchargeRow {
    int babnr = 0;
    std::optional<double> istkalk, plankalk, istman, planman;
    bool operator==(const SurchargeRow&) const = default;
};

// A failed step of the save: the message (translation key) the form shows; the transaction was rolled back.
class SaveStepError : public std::runtime_error {
public:
    SaveStepError(const QString& message, const QString& key, const QString& cause)
        : std::runtime_error(message.toStdString()), message_(message), key_(key), cause_(cause)
    {
    }
    const QString& message() const { return message_; }
    const QString& key() const { return key_; }
    const QString& cause() const { return cause_; }

private:
    QString message_, key_, cause_;
};

// The condition of a main row of a BRQDEF kind: IND1 empty and W0 = 0, NULL counting as empty and 0 (the base
// records of a new client are written without them).
QString mainRowCondition();

struct LoadedCompany {
    CompanyValues values;
    bool kzuCreated = false;       // no "KZU" row was there; one was inserted
    bool kzuMissing = false;       // no "KZU" row is there, and none was inserted: the list cannot be stored
    bool fiscalYearDefaulted = false; // first opening without fiscal-year dates: 01.01.-31.12. of today's year
};

// LoadData steps 2 and 4-9 (the client file's colour and logo are the form's). `firstOpening`: the client is
// opened for the first time (MandantenNeuanlage not "JA").
// `mayCreate`: a missing "KZU" row is created (a form that may insert; any other only shows what is there).
LoadedCompany loadCompany(TsDatabase& db, bool firstOpening, const QDate& today, bool mayCreate = true);

// The K_ZUSCHLAG rows of a list with BABNR 1 and above, by BABNR.
std::vector<SurchargeRow> loadSurcharges(TsDatabase& db, int listennr);

// The test seam of the save: called before each step with its number (1 FA1, 2 FA3, 3 KO1, 4 KZU and surcharges,
// 5 K_BASIS, 8 number ranges); throwing there fails that step.
using SaveStepHook = std::function<void(int step)>;

// SaveData steps 1-5 and 8 in one transaction: a failing step rolls everything back and throws SaveStepError
// with its message. The number ranges are written only where a range was loaded (both ends present). The
// surcharges are stored under BABLISTENNR. With `asLoaded` (the values as the form loaded them), a K_BASIS column
// (ABGERECHBIS, AKTBELEGNR, AKTPER, ...) is written only when its value differs from the loaded one, so what
// another workstation wrote meanwhile (a claimed document number, a closed month) stays.
void saveCompany(TsDatabase& db, const CompanyValues& values, const std::vector<SurchargeRow>& surcharges,
                 const SaveStepHook& hook = {}, const CompanyValues* asLoaded = nullptr);

// BRQ_VAMO_BAB_REF for the list and months with the operator, verdicht "N", kalkulation "J", committed; the line
// rows (KOARTNR 0, KTNR "") as BABNR -> (ISTGES, PLANGES), NULL as nullopt.
std::map<int, std::pair<std::optional<double>, std::optional<double>>>
calculateSurcharges(TsDatabase& db, int listennr, int vonMonat, int bisMonat, const QString& bedname);

} // namespace vamo::company
