// The posting import: every source record becomes a posting record, is completed, checked against the master data
// and inserted into K_BUCH; a record with an account-assignment key is split into its shares, which are stored
// together or not at all.
#include "exchange/import/ClientImport.h"

#include "exchange/import/DefinitionRules.h"
#include "exchange/import/ImportCommon.h"
#include "exchange/import/ImportKinds.h"
#include "exchange/import/InterfaceFiles.h"
#include "exchange/import/PostingRecord.h"
#include "exchange/import/SourceNumber.h"
#include "exchange/import/TDM_ImpExp.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/db/BatchInsert.h"
#include "framework/db/TsDatabase.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/StatusChecks.h"
#include "shell/ktools/MonthRange.h"
#include "shell/ktools/ValueTexts.h"

#include <cmath>
#include <deque>
#include <optional>

namespace vamo::exchange::import {

using datamodule::MasterChecks;
using datamodule::MasterStatus;

const QString kPostingInsertSql = QStringLiteral(
    "insert into k_buch (KTNR,KOARTNR,GKTNR,HERKUNFT,BUDATUM,MONAT,BUTEXT,KZSH,BETRAG,BELEGNR,BELEGART,BELEGTYP,"
    "GEGENKTO,IMPORTNR,MORVAPERIODE,AENDBED,AENDDATUM) values (:KTNR,:KOARTNR,:GKTNR,:HERKUNFT,:BUDATUM,:MONAT,"
    ":BUTEXT,:KZSH,:BETRAG,:BELEGNR, :BELEGART,:BELEGTYP,:GEGENKTO,:IMPORTNR,:MORVAPERIODE,:AENDBED,:AENDDATUM)");

namespace {

// The K_BUCH columns of the insert with the kind of value each takes.
const std::vector<std::pair<QString, ValueKind>>& postingValueKinds()
{
    static const std::vector<std::pair<QString, ValueKind>> kinds{
        {QStringLiteral("KTNR"), ValueKind::Text},       {QStringLiteral("KOARTNR"), ValueKind::Float},
        {QStringLiteral("GKTNR"), ValueKind::Text},      {QStringLiteral("HERKUNFT"), ValueKind::Text},
        {QStringLiteral("BUDATUM"), ValueKind::Date},    {QStringLiteral("MONAT"), ValueKind::Integer},
        {QStringLiteral("BUTEXT"), ValueKind::Text},     {QStringLiteral("KZSH"), ValueKind::Text},
        {QStringLiteral("BETRAG"), ValueKind::Float},    {QStringLiteral("BELEGNR"), ValueKind::Text},
        {QStringLiteral("BELEGART"), ValueKind::Text},   {QStringLiteral("BELEGTYP"), ValueKind::Text},
        {QStringLiteral("GEGENKTO"), ValueKind::Float},  {QStringLiteral("IMPORTNR"), ValueKind::Integer},
        {QStringLiteral("MORVAPERIODE"), ValueKind::Integer}, {QStringLiteral("AENDBED"), ValueKind::Text},
        {QStringLiteral("AENDDATUM"), ValueKind::Date},
    };
    return kinds;
}

ValueKind kindOf(const QString& column)
{
    for (const auto& [name, kind] : postingValueKinds())
        if (name == column)
            return kind;
    return ValueKind::Text;
}

QVariant emptyDirectValue(const QString& column)
{
    switch (kindOf(column)) {
    case ValueKind::Integer: return 0;
    case ValueKind::Float: return 0.0;
    default: return QString();
    }
}

// A record's amount and its side.
struct Amount {
    double value = 0;
    bool debitSide = false;
    static Amount of(const ImportRecord& record)
    {
        // An amount that is no number adds nothing: its record is refused.
        return {sourceNumber(record.value(QStringLiteral("Betrag")).trimmed()).value_or(0),
                isDebitSide(record.value(QStringLiteral("SollHaben")))};
    }
};

struct Sums {
    double total = 0, debit = 0, credit = 0;
    void add(const ImportRecord& record) { add(Amount::of(record)); }
    void add(const Amount& amount)
    {
        if (amount.debitSide) {
            debit += amount.value;
            total += amount.value;
        } else {
            credit += amount.value;
            total -= amount.value;
        }
    }
};

// A record's outcome held until its row's outcome is known: its protocol text and what it adds to the stored sums
// once its row is in.
struct HeldRecord {
    int recNo = 0;
    QString detail;
    bool error = false;
    qint64 row = -1;     // its row in the batch; -1 when it inserts none
    bool stored = false; // it counts as stored (when its row goes in)
    Amount amount{};
};

QString saveErrorText(int recNo, const QString& message)
{
    return fmt("- Fehler beim Speichern Datensatz Nr. %d.\\n  %s", "kimport_947", {recNo, message});
}

QString sumsLine(double total, double debit, double credit)
{
    return fmt("Gesamt: %16.2n  Soll: %16.2n  Haben: %16.2n", "kimport_1421", {total, debit, credit});
}

// One posting definition's run.
class PostingImport {
public:
    PostingImport(ImportRun& run, ImportEnvironment& env, int from, int to)
        : run_(run), env_(env), from_(from), to_(to), months_(ktools::monthRange(from, to, env.fiscalStartMonth)),
          checks_(env.tr, env.operatorName),
          insert_(env.tr.database(), kPostingInsertSql)
    {
        // The insert's parameter of each column, found once: a record binds its values by position.
        const QStringList names = insert_.ParamNames();
        for (const QString& column : postingInsertColumns())
            insertPositions_.push_back(int(names.indexOf(column)));
    }

    bool execute(const QString& file);

private:
    void header(const QString& kind, const QString& file);
    bool processRecord(int recNo, const std::vector<MappingRow>& rows);
    bool storeShare(int recNo, ImportRecord& record, const RecordParams* direct, HeldRecord* held = nullptr);
    void hold(HeldRecord record);
    void sendHeld();
    void writeHeld();
    bool checkAccounts(int recNo, const ImportRecord& record, const QVariantMap& params);
    bool checkFailed(MasterStatus status, bool failsWhenInactive) const;
    void fail(int recNo, const QString& message);
    void endSteps();

    ImportRun& run_;
    ImportEnvironment& env_;
    int from_, to_;
    ktools::MonthRange months_; // the months of from_..to_, as a deletion of the range takes them
    MasterChecks checks_;
    TsStatement insert_; // of the shares of a split record, one by one
    std::vector<int> insertPositions_; // of the columns of postingInsertColumns() in the insert
    // The other records' rows, sent in the background; their outcomes wait in held_, in record order, until known.
    std::optional<db::TsBatchInsert> batch_;
    std::deque<HeldRecord> held_;
    size_t nextFailure_ = 0; // the first of the batch's failures not yet taken
    bool direct_ = false;
    bool kzMorva_ = false, kzKtrAbsch_ = false, kzKstAnl_ = false, kzKtrAnl_ = false, kzKoartAnl_ = false;
    double vonKoart_ = 0, bisKoart_ = 0;
    int postings_ = 0, errors_ = 0, outOfPeriod_ = 0;
    Sums all_, stored_;
    QString detail_;
    bool errorFlag_ = false;
    RecordContext context_;
    std::vector<const TField*> sourceFields_; // of the mapping rows, in their order
};

void PostingImport::fail(int recNo, const QString& message)
{
    ++errors_;
    errorFlag_ = true;
    appendLine(detail_, fmt("- %s (Datensatz Nr. %d).", "kimport_779", {message, recNo}));
}

bool PostingImport::checkFailed(MasterStatus status, bool failsWhenInactive) const
{
    return status == datamodule::msMissing || status == datamodule::msDeleteFlag || status == datamodule::msBlocked
           || (status == datamodule::msInactive && failsWhenInactive);
}

bool PostingImport::checkAccounts(int recNo, const ImportRecord& record, const QVariantMap& params)
{
    bool ok = true;
    const QDate date = params.value(QStringLiteral("BUDATUM")).toDate();
    const QString kst = record.value(QStringLiteral("Kst")).trimmed();
    const QString ktr = record.value(QStringLiteral("Ktr")).trimmed();
    if (sStrToInt(kst) >= 1) {
        const MasterStatus s = checks_.CostCentre(kst, date, kzKstAnl_);
        if (checkFailed(s, kzKtrAbsch_)) {
            fail(recNo, sTranslate(QStringLiteral("Kostenstelle"), QStringLiteral("kimport_830")) + QLatin1Char(' ')
                            + ktools::MasterStatusText(s));
            ok = false;
        }
    } else if (ktr.isEmpty()) {
        fail(recNo, sTranslate(QStringLiteral("Kst oder Ktr fehlt."), QStringLiteral("kimport_839")));
        ok = false;
    } else {
        const MasterStatus s = checks_.CostObject(ktr, date, kzKtrAnl_);
        if (checkFailed(s, kzKtrAbsch_)) {
            fail(recNo, sTranslate(QStringLiteral("Kostenträger"), QStringLiteral("kimport_834")) + QLatin1Char(' ')
                            + ktools::MasterStatusText(s));
            ok = false;
        }
    }
    const MasterStatus type = checks_.CostType(record.value(QStringLiteral("Kostenart")), kzKoartAnl_);
    if (type == datamodule::msMissing || type == datamodule::msBlocked) {
        fail(recNo, QStringLiteral("Kostenart ") + ktools::MasterStatusText(type));
        ok = false;
    } else if (type == datamodule::msNotFromFinance && kzMorva_) {
        fail(recNo, sTranslate(QStringLiteral("Kostenart ist gesperrt. (Morva-Konto)"), QStringLiteral("import_769")));
        ok = false;
    }
    const QString gkst = record.value(QStringLiteral("GegenKst")).trimmed();
    const QString gktr = record.value(QStringLiteral("GegenKtr")).trimmed();
    if (sStrToInt(gkst) >= 1 || !gktr.isEmpty()) {
        const bool isCentre = sStrToInt(gkst) >= 1;
        const MasterStatus s = isCentre ? checks_.CostCentre(gkst, date, kzKstAnl_)
                                        : checks_.CostObject(gktr, date, kzKtrAnl_);
        if (s != datamodule::msUsable && kzKtrAbsch_) {
            const QString name = isCentre ? sTranslate(QStringLiteral("Gegen-Kostenstelle"), QStringLiteral("kimport_856"))
                                          : sTranslate(QStringLiteral("Gegen-Kostenträger"), QStringLiteral("kimport_860"));
            fail(recNo, name + QLatin1Char(' ') + ktools::MasterStatusText(s));
            ok = false;
        }
    }
    const int monat = params.value(QStringLiteral("MONAT")).toInt();
    if (!months_.contains(monat)) {
        ++outOfPeriod_;
        errorFlag_ = true;
        appendLine(detail_, fmt("- Buchung außerhalb vom Zeitraum %s.%s", "kimport_881",
                                {monatMonthText(monat), monatYearText(monat)}));
        ok = false;
    }
    return ok;
}

// Stores a record or a share of it: with `held`, the row goes to the batch and the outcome waits in `held`, else
// it is inserted at once.
bool PostingImport::storeShare(int recNo, ImportRecord& record, const RecordParams* direct, HeldRecord* held)
{
    RecordParams params = direct ? *direct : AssignPostingParams(record, context_);
    if (!params.ok()) {
        ++errors_;
        errorFlag_ = true;
        appendLine(detail_, fmt("- Zuweisungsfehler Datensatz Nr. %d.\\n%s", direct ? "kimport_1100" : "kimport_779",
                                {recNo, params.error}));
        return false;
    }
    if (run_.cancelFlag)
        return false;
    run_.services().processEvents();
    if (!checkAccounts(recNo, record, params.params))
        return false;
    run_.services().processEvents();
    if (!run_.checkFlag && !run_.cancelFlag) {
        // Every column anew: one the record leaves out is NULL.
        const QStringList& columns = postingInsertColumns();
        if (held) {
            QVariantList values;
            values.reserve(columns.size());
            for (const QString& column : columns)
                values.append(params.params.value(column));
            held->row = batch_->RowsAdded();
            batch_->Add(values);
        } else {
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const auto value = params.params.constFind(columns[i]);
                insert_.SetParam(insertPositions_[size_t(i)], value == params.params.cend() ? QVariant() : *value);
            }
            insert_.Execute(env_.tr);
        }
    }
    if (held) {
        held->stored = true;
        held->amount = Amount::of(record);
    } else {
        stored_.add(record);
    }
    return true;
}

// Takes a record's outcome; its line is written (and its amount summed up) in record order once the outcome of its
// row and of every row before it is known.
void PostingImport::hold(HeldRecord record)
{
    held_.push_back(std::move(record));
    writeHeld();
}

// Sends the rows still waiting and writes the outcomes held for them.
void PostingImport::sendHeld()
{
    if (batch_)
        batch_->Flush();
    writeHeld();
}

void PostingImport::writeHeld()
{
    static const std::vector<db::TsBatchInsert::Failure> none;
    const auto& failures = batch_ ? batch_->Failures() : none;
    const qint64 done = batch_ ? batch_->RowsDone() : 0;
    for (; !held_.empty() && (held_.front().row < 0 || held_.front().row < done); held_.pop_front()) {
        HeldRecord& h = held_.front();
        if (h.row >= 0 && nextFailure_ < failures.size() && failures[nextFailure_].row == h.row) {
            // The engine refused the row; it undid the row's insert alone.
            ++errors_;
            h.error = true;
            appendLine(h.detail, saveErrorText(h.recNo, failures[nextFailure_].message));
            ++nextFailure_;
        } else if (h.stored) {
            stored_.add(h.amount);
        }
        if (!h.detail.isEmpty()) {
            if (h.error)
                run_.write(QStringLiteral("[XX] ") + h.detail);
            else if (!run_.onlyErrors)
                run_.write(QStringLiteral("[OK] ") + h.detail);
        }
    }
}

bool PostingImport::processRecord(int recNo, const std::vector<MappingRow>& rows)
{
    ImportRecord record;
    detail_.truncate(0); // keeps its buffer for the next record
    errorFlag_ = false;
    QVariantMap directParams;
    QStringList conversionFailures; // direct mode: the columns whose value is none of their kind
    for (size_t i = 0; i < rows.size(); ++i) {
        const MappingRow& row = rows[i];
        const QString value = sourceValue(sourceFields_[i]);
        if (!value.isNull()) {
            if (!detail_.isEmpty())
                detail_ += QLatin1String(", ");
            detail_ += row.ziel;
            detail_ += QLatin1String(" = \"");
            detail_ += value;
            detail_ += QLatin1Char('"');
            if (!direct_) {
                record[row.ziel] = sMaskSpecial(value, true);
            } else {
                try {
                    directParams[row.ziel.toUpper()] = convertedValue(kindOf(row.ziel.toUpper()), value);
                } catch (const EVamo&) {
                    // The record is not stored: a guessed value would be stored in its place.
                    conversionFailures << fmt("- Zuweisungsfehler Ziel %s - Quelle %s.", "kimport_610",
                                              {row.ziel, row.quelle});
                }
            }
        } else if (direct_) {
            directParams[row.ziel.toUpper()] = emptyDirectValue(row.ziel.toUpper());
        }
        run_.services().processEvents();
        if (run_.cancelFlag)
            return false;
    }
    RecordParams directResult;
    if (direct_) {
        if (!conversionFailures.isEmpty()) {
            // One refused posting: one error and one line with every column that failed.
            ++postings_;
            ++errors_;
            for (const QString& reason : conversionFailures)
                appendLine(detail_, reason);
            hold({recNo, detail_, true});
            return true;
        }
        directResult = RecordFromDirectParams(directParams, record, context_);
    }
    const double costType = sStrToFloat(record.value(QStringLiteral("Kostenart")).trimmed());
    if ((vonKoart_ > 0.001 && costType > 0 && costType < vonKoart_) || (bisKoart_ > 0 && costType > 0 && costType > bisKoart_))
        return true;
    ++postings_;
    // The record is summed by the side it is stored with: a file without a side column books the debit side.
    DeriveDebitCredit(record);
    all_.add(record);
    bool savepoint = false;
    const int key = sStrToInt(record.value(QStringLiteral("KontierSL")).trimmed());
    // An amount that is no number splits nothing: the store step refuses the record.
    const double amount = sourceNumber(record.value(QStringLiteral("Betrag")).trimmed()).value_or(0);
    const bool split = !direct_ && key >= 1 && std::abs(amount) > 0.009;
    // A split record goes its own way, after the rows of the records before it.
    if (split)
        sendHeld();
    const Sums before = stored_;
    HeldRecord held;
    try {
        if (split) {
            const std::vector<datamodule::SqlRow> shares = datamodule::selectRows(
                env_.tr, QStringLiteral("select * from brq_vamo_verteil_kontierung (:verrechnr,:betrag)"),
                {{QStringLiteral("verrechnr"), key}, {QStringLiteral("betrag"), amount}});
            if (shares.empty())
                throw EVamo(sTranslate(QStringLiteral("Kontierschlüssel nicht gefunden!"), QStringLiteral("kimport_991")));
            appendLine(detail_, fmt("Kontierschlüssel: %s", "kimport_987", {QString::number(key)}));
            // The shares are one unit: stored all, or none when one of them fails.
            datamodule::execIn(env_.tr, QStringLiteral("SAVEPOINT IMPORT_SATZ"));
            savepoint = true;
            bool whole = true;
            for (const datamodule::SqlRow& share : shares) {
                if (run_.cancelFlag) {
                    whole = false;
                    break;
                }
                const QString ktnr = share.text(QStringLiteral("KTNR")).trimmed();
                record.remove(QStringLiteral("Kst"));
                record.remove(QStringLiteral("Ktr"));
                record[ktnr.startsWith(QLatin1Char('K')) ? QStringLiteral("Kst") : QStringLiteral("Ktr")] = ktnr.mid(1);
                record[QStringLiteral("Betrag")] = numberText(share.value(QStringLiteral("BETRAG")).toDouble());
                appendLine(detail_, QStringLiteral(" ") + ktnr + QStringLiteral(" ")
                                        + fmt("Betrag: %s", "kimport_999",
                                              {numberText(share.value(QStringLiteral("BETRAG")).toDouble())}));
                if (!storeShare(recNo, record, nullptr)) {
                    whole = false;
                    break;
                }
            }
            if (!whole) {
                datamodule::execIn(env_.tr, QStringLiteral("ROLLBACK TO SAVEPOINT IMPORT_SATZ"));
                stored_ = before;
            }
            savepoint = false;
            datamodule::execIn(env_.tr, QStringLiteral("RELEASE SAVEPOINT IMPORT_SATZ ONLY"));
        } else {
            storeShare(recNo, record, direct_ ? &directResult : nullptr, &held);
        }
    } catch (const EVamo& e) {
        ++errors_;
        errorFlag_ = true;
        appendLine(detail_, saveErrorText(recNo, e.text()));
        if (savepoint) {
            datamodule::execIn(env_.tr, QStringLiteral("ROLLBACK TO SAVEPOINT IMPORT_SATZ"));
            datamodule::execIn(env_.tr, QStringLiteral("RELEASE SAVEPOINT IMPORT_SATZ ONLY"));
            stored_ = before;
        }
    }
    held.recNo = recNo;
    held.detail = detail_;
    held.error = errorFlag_;
    hold(std::move(held));
    return true;
}

void PostingImport::header(const QString& kind, const QString& file)
{
    (void)file;
    run_.write(fmt("Datenimport: %s", "kimport_997", {definitionField(run_, QStringLiteral("Bezeichnung"))}));
    if (kind == kKindOdbc) {
        run_.write(fmt("ImportDefinition: %s", "kimport_899", {definitionField(run_, QStringLiteral("ImportDatei"))}));
        run_.write(fmt("Tabelle: %s", "kimport_899", {definitionField(run_, QStringLiteral("imptabelle"))}));
    } else {
        run_.write(fmt("Importdatei: %s", "kimport_899", {definitionField(run_, QStringLiteral("ImportDatei"))}));
    }
    run_.write(fmt("Kostenstellen anlegen: %s", "kimport_1211", {yesNoText(kzKstAnl_, "komport_861", "komport_863")}));
    run_.write(fmt("Kostenträger anlegen: %s", "kimport_1213", {yesNoText(kzKtrAnl_, "komport_861", "komport_863")}));
    run_.write(fmt("Kostenarten anlegen: %s", "kimport_1215", {yesNoText(kzKoartAnl_, "komport_861", "komport_863")}));
    run_.write(fmt("Morvaeinstellungen aus  Kostenarten berücksichtigen: %s", "kimport_1217",
                   {yesNoText(kzMorva_, "komport_861", "komport_863")}));
    run_.write(fmt("Kostenträger nur bis Abschluss buchen: %s", "kimport_1219",
                   {yesNoText(kzKtrAbsch_, "komport_861", "komport_863")}));
}

void PostingImport::endSteps()
{
    run_.write(QString());
    run_.write(sumsLine(stored_.total, stored_.debit, stored_.credit));
    if (std::abs(all_.debit - stored_.debit) > 0.001 || std::abs(all_.credit - stored_.credit) > 0.001
        || std::abs(all_.total - stored_.total) > 0.001) {
        run_.write(QString());
        run_.write(QStringLiteral("Summen nicht verbuchter Buchungen:"));
        run_.write(sumsLine(all_.total - stored_.total, all_.debit - stored_.debit, all_.credit - stored_.credit));
        run_.write(QString());
        run_.write(QStringLiteral("Gesamtsumme aller Buchungen:"));
        run_.write(sumsLine(all_.total, all_.debit, all_.credit));
    }
    run_.write(QString());
    run_.write(fmt("Anzahl Buchungen: %d", "kimport_1068", {postings_}));
    if (errors_ > 0)
        run_.write(fmt("Anzahl Fehler: %d", "kimport_1070", {errors_}));
    if (outOfPeriod_ > 0)
        run_.write(fmt("Anzahl falscher Zeitraum: %d", "kimport_1072", {outOfPeriod_}));
    run_.write(QString());
    run_.write(QString());
    run_.summary << fmt("%s", "kimport_1072", {definitionField(run_, QStringLiteral("Bezeichnung"))});
    run_.summary << fmt("Gesamt: %16.2n  Soll: %16.2n  Haben: %16.2n", "kimport_1433",
                        {stored_.total, stored_.debit, stored_.credit});
    run_.summary << fmt(" Buchungen: %d", "kimport_1076", {postings_});
    if (errors_ > 0)
        run_.summary << fmt(" Fehler:%d", "kimport_1078", {errors_});
    if (outOfPeriod_ > 0)
        run_.summary << fmt(" Falscher Zeitr.:%d", "kimport_1080", {outOfPeriod_});
    // The transfer marks of a sibling product's read: a check run, errors, out-of-period postings or a cancel take
    // them back; otherwise they are committed after the postings (ClientImportServices::endDefinition).
    TDM_ImpExp& dm = env_.dm;
    if (!dm.SiblingTransactionActive())
        return;
    if (run_.checkFlag) {
        dm.EndSiblingRead(false);
        return;
    }
    const bool marked = errors_ == 0 && outOfPeriod_ == 0 && !run_.cancelFlag;
    run_.write(QStringLiteral(" "));
    run_.write(marked ? sTranslate(QStringLiteral(" Übergabekennzeichen gesetzt."), QStringLiteral("kimport_1698"))
                      : sTranslate(QStringLiteral(" Übergabekennzeichen konnte nicht gesetzt werden."),
                                   QStringLiteral("kimport_1702")));
    if (!marked)
        dm.EndSiblingRead(false);
}

bool PostingImport::execute(const QString& file)
{
    TDM_ImpExp& dm = env_.dm;
    run_.services().setProgressText(sTranslate(QStringLiteral("Dialogbuchungs Import einlesen"), QStringLiteral("kimport_1130")));
    kzMorva_ = definitionFlagOn(run_, QStringLiteral("KZMorva"));
    kzKtrAbsch_ = definitionFlagOn(run_, QStringLiteral("KZKTRABSCH"));
    kzKstAnl_ = definitionFlagOn(run_, QStringLiteral("KZKSTANL"));
    kzKtrAnl_ = definitionFlagOn(run_, QStringLiteral("KZKTRANL"));
    kzKoartAnl_ = definitionFlagOn(run_, QStringLiteral("KZKOARTANL"));
    QStringList settings;
    for (const QString& part : sSplitFields(definitionField(run_, QStringLiteral("Einstellungen")), QLatin1Char(','), true))
        settings << part;
    const QString settingsText = settings.join(QLatin1Char('\n'));
    const auto setting = [&](const char* name) { return sTextValue(settingsText, QString::fromLatin1(name)).trimmed(); };
    const auto settingOn = [&](const char* name) {
        const QString v = sTextValue(settingsText, QString::fromLatin1(name));
        return !v.isEmpty() && QStringLiteral("J T 1 W").contains(v.at(0).toUpper());
    };
    vonKoart_ = sStrToFloat(setting("vonkoartnr"));
    bisKoart_ = sStrToFloat(setting("biskoartnr"));
    direct_ = definitionField(run_, QStringLiteral("Tabelle")).trimmed().compare(QLatin1String("K_BUCH direkt"),
                                                                                 Qt::CaseInsensitive) == 0;
    const QString kind = definitionField(run_, QStringLiteral("ImportArt"));
    const bool read = dm.ReadSource(kind, file, definitionField(run_, QStringLiteral("imptabelle")), dm.TA_W1, from_, to_);
    dm.LoadZuordnung(dm.TA_Zuord);
    for (const QString& line : dm.Log)
        run_.write(line);
    dm.Log.clear();
    if (!read || !dm.TA_W1.Active() || dm.TA_W1.IsEmpty()) {
        run_.write(fmt("\"%s\" enthält keine Datensätze!", "kimport_580", {file}));
        endSteps();
        return false;
    }
    header(kind, file);
    if (kind == kKindMorva) {
        run_.write(fmt("Kostenart aus Sachkonto verwenden: %s", "kimport_1222", {yesNoText(settingOn("koartaussachk"), "komport_861", "komport_863")}));
        run_.write(fmt("Steuerkonten übernehmen: %s", "kimport_1224", {yesNoText(settingOn("mitsteuerkonten"), "komport_861", "komport_863")}));
        run_.write(fmt("EB Werte übernehmen: %s", "kimport_1226", {yesNoText(settingOn("ebwerte"), "komport_861", "komport_863")}));
        if (!setting("vonkoartnr").isEmpty())
            run_.write(fmt("Von Kostenart: %s", "kimport_1228", {setting("vonkoartnr")}));
        if (!setting("biskoartnr").isEmpty())
            run_.write(fmt("Bis Kostenart: %s", "kimport_1230", {setting("biskoartnr")}));
    }
    if (run_.checkFlag)
        kzKstAnl_ = kzKtrAnl_ = kzKoartAnl_ = false;
    const std::vector<MappingRow> rows = activeMappingRows(dm.TA_Zuord);
    if (direct_) {
        // Only the columns of the insert can be set: anything else would never reach the table.
        for (const MappingRow& row : rows)
            if (!postingInsertColumns().contains(row.ziel.toUpper())) {
                ++errors_;
                run_.write(fmt("- Zielfeld %s ist keine Spalte der Buchungen.", "kimport_1101", {row.ziel}));
            }
        if (errors_ > 0) {
            endSteps();
            return false;
        }
    }
    run_.sourceHoldsRecords();
    context_.importnr = sStrToInt(definitionField(run_, QStringLiteral("importnr")));
    context_.operatorName = env_.operatorName;
    context_.now = env_.now;
    context_.fiscalStartMonth = env_.fiscalStartMonth;
    context_.isAccrualCostType = [this](const QString& k) { return checks_.IsAccrualCostType(k); };
    if (!run_.checkFlag) {
        // Sent while the next records are read and checked (over TCP in blocks, embedded one by one, the faster
        // there); a row's values as the single insert of a split record's share binds them.
        batch_.emplace(env_.tr, QStringLiteral("K_BUCH"), postingInsertColumns(), db::TsBatchInsert::Mode::Auto,
                       db::TsBatchInsert::EmptyText::Kept);
        batch_->SendInBackground(true);
    }
    TDataSet& source = dm.TA_W1;
    sourceFields_ = sourceFields(source, rows);
    int recNo = 0;
    // The progress moves with the records read.
    const qint64 recordCount = source.RecordCount();
    run_.progress(0, recordCount);
    for (source.First(); !source.Eof() && !run_.cancelFlag; source.Next()) {
        ++recNo;
        run_.progress(recNo, recordCount);
        if (recNo % 100 == 1)
            run_.services().setProgressText(fmt("Datensatz Nr. %s", "kimport_746", {QString::number(recNo)}));
        run_.services().processEvents();
        processRecord(recNo, rows);
    }
    sendHeld();
    endSteps();
    // A record refused by a check or an assignment fails the definition (the records that passed are stored); a
    // posting out of the period range is no error.
    return !run_.cancelFlag && errors_ == 0 && postings_ > 0;
}

} // namespace

const QStringList& postingInsertColumns()
{
    static const QStringList columns = [] {
        QStringList c;
        for (const auto& [name, kind] : postingValueKinds())
            c << name;
        return c;
    }();
    return columns;
}

bool importPostings(ImportRun& run, ImportEnvironment& env, const QString& file, int fromMonat, int toMonat)
{
    PostingImport import(run, env, fromMonat, toMonat);
    return import.execute(file);
}

} // namespace vamo::exchange::import
