#include "postings/journal/JournalData.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/DatabaseError.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/FormWrite.h"
#include "postings/journal/DateCompletion.h"
#include "postings/journal/DocumentNumbers.h"
#include "postings/journal/NewRowDefaults.h"
#include "postings/journal/RowCheck.h"
#include "shell/datamodule/ClosingDate.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/FieldTexts.h"
#include "shell/ktools/FiscalYear.h"

namespace vamo::postings::journal {

using datamodule::selectFirst;

bool rowInEdit(const TDataSet& ds) { return ds.State() == dsInsert || ds.State() == dsEdit; }

namespace {

QDate fieldDate(const TDataSet& ds, const QString& name)
{
    return ds.FieldByName(name).AsDateTime().date();
}

// The posting date of the insertion snapshot.
std::optional<QDate> snapshotDate(const QVariant& snapshot, const QString& dateField)
{
    const QVariantList row = snapshot.toList();
    if (row.isEmpty())
        return std::nullopt;
    const QStringList names = row.front().toString().split(u';');
    const int i = int(names.indexOf(dateField.toUpper(), 0));
    if (i < 0 || i + 1 >= row.size())
        return std::nullopt;
    const QVariant v = row[i + 1];
    const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QStringList costRowCheck(TsTable& t)
{
    PostingRow row;
    row.herkunft = t.FieldByName(QStringLiteral("herkunft")).AsString();
    row.ktnr = t.FieldByName(QStringLiteral("ktnr")).AsString();
    row.koartnr = t.FieldByName(QStringLiteral("koartnr")).AsFloat();
    row.monat = t.FieldByName(QStringLiteral("monat")).AsInteger();
    row.gktnr = t.FieldByName(QStringLiteral("gktnr")).AsString();
    row.betrag = t.FieldByName(QStringLiteral("betrag")).AsFloat();
    return rowCheckLines(row);
}

} // namespace

JournalConfig JournalConfig::costJournal()
{
    JournalConfig c;
    c.table = QStringLiteral("K_BUCH");
    c.keyFields = QStringLiteral("ueberjrnr;journalnr");
    c.recordKindField = QStringLiteral("ueberjrnr");
    c.generator = QStringLiteral("BRQ_VAMO_BUCH_JOURNALNR");
    // The generator's next value that steps over numbers imported or converted rows already carry.
    c.numberSql = QStringLiteral("select JNR as journalnr from BRQ_VAMO_BUCH_NEUE_JOURNALNR");
    c.dateField = QStringLiteral("budatum");
    c.tabCount = kTabCount;
    c.originOfTab = [](int tab) { return journal::originOfTab(tab); };
    c.select = [](const std::optional<YearRange>& range, const QString& where, const QString& order) {
        return journalSelect(range, where, order);
    };
    c.tabFlagsSelect = [] { return journal::tabFlagsSelect(); };
    c.rowCheck = costRowCheck;
    c.rowCheckKey = QStringLiteral("kbuchen_948");
    c.rowCheckCaption = QStringLiteral("Buchen");
    c.closedQuestionKey = closedPeriodQuestion().key;
    c.closedRefusalKey = closedPeriodRefusal().key;
    c.documentNumbers = true;
    return c;
}

JournalData::JournalData(TsTable& table, datamodule::TDM_Vamo& dm, TBasisDefs& defs)
    : JournalData(table, dm, defs, JournalConfig::costJournal())
{
}

JournalData::JournalData(TsTable& table, datamodule::TDM_Vamo& dm, TBasisDefs& defs, JournalConfig config)
    : config_(std::move(config)), table_(table), dm_(dm), defs_(defs)
{
    table_.Tablename = config_.table;
    table_.KeyFields = config_.keyFields;
    table_.Satzarten().Clear();
    if (!config_.recordKindField.isEmpty()) {
        datamodule::TDM_Vamo::AddRecordTypeParam(table_.Satzarten(), config_.recordKindField, QStringLiteral("0"));
        // The record kind fills new rows; the select filters it itself, so that the key index does not serve it:
        // as an index condition it would read every row of the journal before the window's first one.
        table_.Satzarten().FindParam(config_.recordKindField)->IsResult = true;
    }
    table_.SetBufferchunks(60);
    table_.FetchMaxRecords = 60;
    table_.Options = TsOptions(soRefreshAfterPost | soRefreshAfterDelete);
    table_.Locking = false; // the lock is taken only while a change begins (lockRow)
    table_.BeforeInsert = [this](TDataSet&) { beforeInsert(); };
    table_.AfterInsert = [this](TDataSet&) { afterInsert(); };
    table_.BeforeEdit = [this](TDataSet&) { beforeEdit(); };
    table_.BeforePost = [this](TDataSet&) { beforePost(); };
    table_.OnPostSql = [this](TDataSet&, QString& sql) { postSql(sql); };
    table_.AfterPost = [this](TDataSet&) { afterPost(); };
    table_.AfterCancel = [this](TDataSet&) { afterCancel(); };
    table_.BeforeDelete = [this](TDataSet&) { beforeDelete(); };
    table_.AfterDelete = [this](TDataSet&) { afterDelete(); };
    table_.OnPostError = [this](TDataSet&, EDatabaseError&, TDataAction&) { endTransaction(false); };
}

JournalData::~JournalData()
{
    try {
        endTransaction(false);
        unlockRow();
    } catch (...) {
    }
}

// --- statement

std::optional<YearRange> JournalData::yearRange()
{
    if (!yearOnly_)
        return std::nullopt;
    const ktools::FiscalYearSettings fy = fiscalYear();
    return YearRange{fy.startMonat, fy.endYear() * 100 + 13};
}

void JournalData::setTab(int tabIndex)
{
    tab_ = tabIndex >= 0 && tabIndex < config_.tabCount ? tabIndex : 0;
    filter_ = {};
    importnr_ = 0;
    orderField_.clear();
    table_.InsertOption = manualTab();
    table_.ReadOnly = !manualTab();
}

QString JournalData::selectText()
{
    QStringList where;
    if (!filter_.where.isEmpty())
        where << filter_.where;
    if (importnr_ > 0)
        where << QStringLiteral("importnr = :importnr");
    return config_.select(yearRange(), where.join(QStringLiteral(" and ")),
                         orderField_.isEmpty() ? QStringLiteral("journalnr") : orderField_);
}

void JournalData::setOrderField(const QString& field)
{
    const TField* f = table_.Active() ? table_.FindField(field.trimmed()) : nullptr;
    orderField_ = f && f->FieldKind() == fkData ? f->FieldName() : QString();
}

void JournalData::reopen()
{
    table_.Close();
    table_.SetSQL(selectText());
    table_.ParamByName(QStringLiteral("herkunft")).Value = origin();
    for (int i = 0; i < filter_.names.size(); ++i)
        table_.ParamByName(filter_.names[i]).Value = filter_.patterns[i];
    if (importnr_ > 0)
        table_.ParamByName(QStringLiteral("importnr")).Value = importnr_;
    table_.Open();
    table_.Last();
}

std::array<bool, kTabCount> JournalData::tabFlags()
{
    std::array<bool, kTabCount> flags{};
    const std::optional<datamodule::SqlRow> row = selectFirst(dm_.database(), config_.tabFlagsSelect());
    for (int i = 0; row && i < config_.tabCount && i < row->values.size(); ++i)
        flags[size_t(i)] = row->values[i].toInt() != 0;
    return flags;
}

// --- settings

ktools::FiscalYearSettings JournalData::fiscalYear() { return dm_.FiscalYear(); }

int JournalData::currentPeriod() const
{
    return effectiveCurrentPeriod(dm_.FiscalYear(), sStrToInt(defs_.GetValue(QStringLiteral("AKTPER"))));
}

QString JournalData::currentPeriodHead(const QString& periodText, bool yearClosed)
{
    return yearClosed ? QStringLiteral("akt.Periode - (Wirtschaftsjahr abgeschlossen)")
                      : QStringLiteral("akt.Periode ") + periodText;
}

void JournalData::setCurrentPeriod(int period)
{
    // A journal whose form may not change what it stores browses its periods without storing one.
    if (table::formAllowsWrite(&table_, data::WriteKind::Edit))
        table::execFormWrite(&table_, data::WriteKind::Edit, dm_.database(),
                             QStringLiteral("update k_basis Set aktper = :aktper "), {{QStringLiteral("aktper"), period}});
    defs_.SetValue(QStringLiteral("AKTPER"), QString::number(period));
}

QString JournalData::documentMode() const
{
    return dm_.BasisSetting(QStringLiteral("ARTBLGNRERF")).trimmed().toUpper();
}

void JournalData::setDocumentMode(const QString& mode)
{
    if (mode == documentMode())
        return;
    table::execFormWrite(&table_, data::WriteKind::Edit, dm_.database(),
                         QStringLiteral("update k_basis Set ARTBLGNRERF = :ARTBLGNRERF "),
                         {{QStringLiteral("ARTBLGNRERF"), mode}});
    defs_.SetValue(QStringLiteral("ARTBLGNRERF"), mode);
}

// --- rows

void JournalData::setPostingMonth()
{
    if (!table_.Active() || !rowInEdit(table_))
        return;
    const int aktper = sStrToInt(defs_.GetValue(QStringLiteral("AKTPER")));
    const int monat = postingMonat(fiscalYear(), aktper == 13 ? 13 : currentPeriod(), fieldDate(table_, config_.dateField));
    TField& f = table_.FieldByName(QStringLiteral("monat"));
    if (f.IsNull() || f.AsInteger() != monat)
        f.SetAsInteger(monat);
}

QStringList JournalData::rowCheckLinesOfCurrent()
{
    if (!manualTab() || !table_.Active())
        return {};
    return config_.rowCheck(table_);
}

bool JournalData::validateRow(bool withMessage)
{
    const QStringList lines = rowCheckLinesOfCurrent();
    if (lines.isEmpty())
        return true;
    if (withMessage)
        sMessageDlg(QStringLiteral("!O"), config_.rowCheckCaption,
                    QStringLiteral("Die Buchungszeile enthält Fehler:\\n%s\\nDatensatz wird nicht gespeichert."),
                    config_.rowCheckKey, {lines.join(QLatin1Char('\n'))});
    return false;
}

bool JournalData::closedMonthAllowed()
{
    if (!manualTab() || !table_.Active())
        return true;
    // The closing date of the database now: another program may have closed a month since this one opened. The
    // store reads it again under its lock (postSql); this read asks the question before the store begins.
    const QDate closed = datamodule::RefreshClosingDate(*table_.GetDatabase(), defs_);
    const ktools::FiscalYearSettings fy = fiscalYear();
    const int monat = table_.FieldByName(QStringLiteral("monat")).AsInteger();
    if (!ktools::IsMonatClosed(monat, closed, fy.startMonth()))
        return true;
    // A row of a closed month may move into period 13 while that one is open.
    const int closing = postingMonat(fy, 13, fieldDate(table_, config_.dateField));
    if (monat == closing || ktools::IsMonatClosed(closing, closed, fy.startMonth())) {
        refuseClosedPeriod(monat, closed);
        return false;
    }
    const RuleText question = closedPeriodQuestion();
    if (sMessageDlg(QStringLiteral("?_JN"), QStringLiteral("Hinweis"), question.text, config_.closedQuestionKey, {})
        != mrYes)
        return false;
    if (SwitchToPeriod13)
        SwitchToPeriod13();
    else
        setCurrentPeriod(13);
    setPostingMonth();
    return true;
}

void JournalData::refuseClosedPeriod(int monat, const QDate& closed)
{
    const RuleText refusal = closedPeriodRefusal();
    sMessageDlg(QStringLiteral("!O"), QStringLiteral("Hinweis"), refusal.text, config_.closedRefusalKey,
                closedPeriodArgs(monat, closed));
}

void JournalData::beforeInsert()
{
    if (table_.Active() && !table_.IsEmpty())
        snapshot_ = ktools::DataSetRowToVariant(table_);
}

void JournalData::afterInsert()
{
    if (!rowInEdit(table_))
        return;
    table_.FieldByName(QStringLiteral("journalnr")).SetAsInteger(0);
    table_.FieldByName(QStringLiteral("herkunft")).SetAsString(QStringLiteral("M"));
    NewRowDateInput in;
    in.fiscalYear = fiscalYear();
    in.vonGJahr = defs_.GetDate(QStringLiteral("VonGJahr"));
    in.aktper = sStrToInt(defs_.GetValue(QStringLiteral("AKTPER")));
    in.snapshotDate = snapshotDate(snapshot_, config_.dateField);
    // The closing date as the database holds it now, not the copy of the logon.
    in.abgerechBis = datamodule::RefreshClosingDate(*table_.GetDatabase(), defs_);
    table_.FieldByName(config_.dateField).SetAsDateTime(QDateTime(newRowDate(in), QTime()));
    if (config_.documentNumbers && documentMode() == QStringLiteral("A")) {
        // Provisional: the number is claimed when the row is stored.
        lastDocumentNumber_ = nextDocumentNumber(defs_.GetValue(QStringLiteral("AKTBELEGNR")));
        table_.FieldByName(QStringLiteral("belegnr")).SetAsString(lastDocumentNumber_);
    }
    setPostingMonth();
    if (AfterDefaults)
        AfterDefaults();
}

QString JournalData::lockReference() const
{
    if (config_.lockByKey)
        return table_.FieldByName(QStringLiteral("journalnr")).AsString();
    return QStringLiteral("0") + table_.FieldByName(QStringLiteral("ueberjrnr")).AsString()
           + table_.FieldByName(QStringLiteral("journalnr")).AsString();
}

void JournalData::lockRow()
{
    if (!heldLock_.isEmpty())
        return;
    const QString reference = lockReference();
    bool locked = false;
    try {
        locked = table_.LockRecord(config_.table, reference);
    } catch (const EVamo&) {
        locked = false;
    }
    if (!locked)
        Abort();
    heldLock_ = reference;
}

void JournalData::unlockRow()
{
    if (heldLock_.isEmpty())
        return;
    const QString reference = heldLock_;
    heldLock_.clear();
    table_.UnlockRecord(config_.table, reference);
}

void JournalData::beforeEdit()
{
    if (!manualTab())
        Abort();
    lockRow();
}

void JournalData::beforeDelete()
{
    // A deletion goes ahead without the closed-period question: answering it would switch the client's current
    // period as a side effect.
    if (!manualTab())
        Abort();
    lockRow();
}

void JournalData::afterDelete() { unlockRow(); }

void JournalData::beforePost()
{
    endTransaction(false);
    setPostingMonth();
    if (!validateRow(false) || !closedMonthAllowed())
        Abort();
}

void JournalData::postSql(QString& sql)
{
    claimedNumber_.clear();
    table_.CheckDatabase();
    // The store waits for another workstation's store holding the same rows (K_BASIS of the document number, the
    // rows the triggers add up) instead of failing at once: those transactions end within the store. A row held
    // longer than kDocumentNumberWaitSeconds refuses the store.
    postTr_ = std::make_unique<table::CallerTransaction>(*table_.GetDatabase(), documentNumberStoreOptions());
    table_.SetCallerTransaction(postTr_.get());
    try {
        TsTransaction& tr = postTr_->transaction();
        // The closing date in the store's own transaction, under the lock the closings take on it: a month closed
        // since the question of beforePost refuses the store, and no closing moves the date before this store ends.
        if (manualTab()) {
            const QDate closed = datamodule::LockClosingDate(tr, defs_, kDocumentNumberWaitSeconds);
            const int monat = table_.FieldByName(QStringLiteral("monat")).AsInteger();
            if (ktools::IsMonatClosed(monat, closed, fiscalYear().startMonth()))
                refuseClosedStore(monat, closed);
        }
        if (!sql.toUpper().contains(QStringLiteral("INSERT")))
            return;
        // The generator's name and the statement are the configuration's own; one row whatever the journal holds.
        const auto rows = datamodule::selectRows(
            tr, !config_.numberSql.isEmpty()
                    ? config_.numberSql
                    : QStringLiteral("select gen_id(") + config_.generator + QStringLiteral(", 1) as journalnr from rdb$database"));
        table_.FieldByName(QStringLiteral("journalnr")).SetAsLargeInt(rows.front().values.front().toLongLong());
        if (config_.documentNumbers && documentMode() == QStringLiteral("A")) {
            claimedNumber_ = claimDocumentNumber(tr);
            table_.FieldByName(QStringLiteral("belegnr")).SetAsString(claimedNumber_);
        }
    } catch (const EAbort&) {
        throw;
    } catch (const EDatabaseError&) {
        endTransaction(false);
        throw;
    } catch (const EVamo& e) {
        endTransaction(false);
        throw EDatabaseError(e.text());
    }
}

void JournalData::refuseClosedStore(int monat, const QDate& closed)
{
    // Nothing of the store is written; the row stays in its edit, and the next store asks again.
    endTransaction(false);
    refuseClosedPeriod(monat, closed);
    Abort();
}

void JournalData::endTransaction(bool commit)
{
    if (!postTr_)
        return;
    std::unique_ptr<table::CallerTransaction> tr = std::move(postTr_);
    table_.SetCallerTransaction(nullptr);
    if (commit)
        tr->Commit();
    else if (tr->Active())
        tr->Rollback();
}

void JournalData::afterPost()
{
    endTransaction(true);
    if (!claimedNumber_.isEmpty()) {
        // Committed: the setting follows K_BASIS.
        defs_.SetValue(QStringLiteral("AKTBELEGNR"), claimedNumber_);
        lastDocumentNumber_ = claimedNumber_;
        claimedNumber_.clear();
    }
    unlockRow();
    table_.Refresh();
    if (AfterStore)
        AfterStore();
}

void JournalData::afterCancel()
{
    endTransaction(false);
    unlockRow();
}

} // namespace vamo::postings::journal
