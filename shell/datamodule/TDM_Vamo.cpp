/*
 * Opens a client and keeps its settings. LoadClientSettings reads the first BRQDEF "FA1" and "KO1"
 * rows and the first K_BASIS row into the settings object, and fills the fiscal-year cache
 * (startMonat_, endMonat_, firstOpen_). The fiscal-year getters reload everything whenever a value
 * they need is still zero. OpenClient resets the cache, tries to rebuild indexes left off, reloads
 * the settings and shows the company form once. It then rebuilds the value lists, runs the
 * database adaptations one by one and records the data version in the M3 list, which writeM3
 * stores back in BRQDEF. The rest reports the other operators logged on under this program name
 * and the sibling programs on the same client database.
 */
#include "shell/datamodule/TDM_Vamo.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/ErrorText.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/db/SecondaryIndexes.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/table/Locking.h"
#include "framework/table/TableParams.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/ValueKinds.h"
#include "shell/datamodule/ValueLists.h"

#include <QDate>
#include <QDebug>
#include <QPrintDialog>
#include <algorithm>

namespace vamo::datamodule {

namespace {

// Name under which the settings object keeps the lines of the KO1 row's M3 memo.
// LoadClientSettings fills it, OpenClient edits it and writeM3 stores it.
const QString kM3List = QStringLiteral("BRQDEF.M3");

// Returns the text after the first "=" of the line indexOfName finds, so "Datenversion=5" gives
// "5". Returns empty when no line has that name.
QString listValue(const QStringList& lines, const QString& name)
{
    const int i = indexOfName(lines, name);
    return i < 0 ? QString() : lines[i].mid(lines[i].indexOf(u'=') + 1);
}

// Replaces the named line where it stands, else appends it, so the other lines keep their order.
void setListValue(QStringList& lines, const QString& name, const QString& value)
{
    const int i = indexOfName(lines, name);
    if (i >= 0)
        lines[i] = name + u'=' + value;
    else
        lines << name + u'=' + value;
}

// CRLF becomes LF before splitting, and the one empty entry left by a final line break is dropped.
// "a=1\r\nb=2\r\n" gives two lines, and an empty memo gives no lines.
QStringList memoLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The inverse of memoLines: every line, the last included, ends with CRLF.
QString memoText(const QStringList& lines)
{
    QString out;
    for (const QString& l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

} // namespace

// TA_SQL is bound once, to the given connection or to whatever defs.Database is at this moment.
// database() instead looks at defs_.Database again on each call.
TDM_Vamo::TDM_Vamo(TBasisDefs& defs, TsDatabase* database) : defs_(defs), db_(database)
{
    TA_SQL.SetDatabase(database ? database : defs.Database);
    TA_SQL.Options = TsOptions(soRefreshAfterPost | soRefreshAfterDelete);
    TA_SQL.Locking = false;
    TA_SQL.SetBufferchunks(-1);
    PrinterSetupDialog1 = [](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile);
        return dialog.exec() == QDialog::Accepted;
    };
    DataModuleCreate();
}

// Only the month cache is zeroed here, so the first getter call loads the settings. firstOpen_
// starts at zero from its member initialiser.
void TDM_Vamo::DataModuleCreate()
{
    startMonat_ = 0;
    endMonat_ = 0;
    colors_.GreyedText = clGrayText;
    colors_.Highlight = clGreen;
    colors_.UnitText = 0x004939A2;
    colors_.EditEnabled = clWindow;
    colors_.EditDisabled = clBtnFace;
    colors_.LabelEnabled = clWindowText;
    colors_.LabelDisabled = clInactiveBorder;
    colors_.PositiveAmount = 0x009A2214;
    colors_.NegativeAmount = 0x004113BB;
}

TDM_Vamo::~TDM_Vamo() = default;

// The connection is checked on every call, so a connection set on the settings object later is
// picked up when none was given.
TsDatabase& TDM_Vamo::database() const
{
    TsDatabase* db = db_ ? db_ : defs_.Database;
    if (!db || !db->Connected())
        throw EDatabaseError(QStringLiteral("Database nicht angeschlossen"));
    return *db;
}

// --- Settings and the fiscal-year cache

void TDM_Vamo::LoadClientSettings()
{
    TsDatabase& db = database();
    QDate von, bis;
    bool fa1 = false, ko1 = false;
    // Only the first FA1 row and the first KO1 row count; the flags make any further rows of the
    // same kind be ignored.
    for (const SqlRow& row : selectRows(db, QStringLiteral("select SATZART, W1, W2, F1, M3 from BRQDEF "
                                                           "where SATZART = 'FA1' or SATZART = 'KO1'"))) {
        const QString kind = row.text(QStringLiteral("SATZART")).trimmed();
        if (kind == QStringLiteral("FA1") && !fa1) {
            fa1 = true;
            defs_.SetValue(QStringLiteral("MandNr"), row.text(QStringLiteral("W1")));
            defs_.SetValue(QStringLiteral("Mandname"), row.text(QStringLiteral("F1")));
        } else if (kind == QStringLiteral("KO1") && !ko1) {
            ko1 = true;
            von = sStrToDate(row.text(QStringLiteral("W1"))).date();
            bis = sStrToDate(row.text(QStringLiteral("W2"))).date();
            defs_.List(kM3List) = memoLines(row.text(QStringLiteral("M3")));
        }
    }
    // Without a KO1 row, the dates already in the settings object are kept. If either date is
    // invalid, the year becomes today's calendar year, from January 1 to December 31.
    if (!ko1) {
        von = defs_.GetDate(QStringLiteral("VonGJahr"));
        bis = defs_.GetDate(QStringLiteral("BisGJahr"));
    }
    if (!von.isValid() || !bis.isValid()) {
        const int y = QDate::currentDate().year();
        von = QDate(y, 1, 1);
        bis = QDate(y, 12, 31);
    }
    defs_.SetDate(QStringLiteral("VonGJahr"), von);
    defs_.SetDate(QStringLiteral("BisGJahr"), bis);
    // The cached values are year*100+month (the header splits them with /100 and %100), so Jahr is
    // the fiscal year's start year.
    startMonat_ = ktools::MonatOfDate(von);
    endMonat_ = ktools::MonatOfDate(bis);
    defs_.SetValue(QStringLiteral("Jahr"), QString::number(startMonat_ / 100));

    // Without a K_BASIS row, every column setting below becomes empty and AbgerechBis becomes an
    // invalid date.
    const std::optional<SqlRow> basis = selectFirst(db, QStringLiteral("select first 1 * from K_BASIS"));
    const auto basisText = [&](const char* column) {
        return basis ? basis->text(QString::fromLatin1(column)) : QString();
    };
    const QDate abgerechBis = basis ? dateOf(basis->value(QStringLiteral("ABGERECHBIS"))) : QDate();
    defs_.SetDate(QStringLiteral("AbgerechBis"), abgerechBis);
    for (const char* column : {"KONTENRAHMEN", "VOREINPER", "AKTBELEGNR", "KZSOLLHABEN", "NKOMMAMENGEN",
                               "ILVGRUNDLAGE", "ILVUMLVERTEI", "ILVOHNEMINUS"})
        defs_.SetValue(QString::fromLatin1(column), basisText(column));

    // The 1 is only a placeholder for the first open period; FirstOpenPeriodOrNone works out the
    // real one from AbgerechBis.
    ktools::FiscalYearSettings fy{startMonat_, endMonat_, 1};
    firstOpen_ = ktools::FirstOpenPeriodOrNone(fy, abgerechBis);
    // A current period before the first open one becomes that one; in a year closed to its end, period 13 included,
    // it is 13, which every writer refuses as closed.
    const int aktper = std::min(std::max(sStrToInt(basisText("AKTPER")), firstOpen_), 13);
    defs_.SetValue(QStringLiteral("AKTPER"), QString::number(aktper));
}

int TDM_Vamo::FiscalYearStartMonat()
{
    // Each getter reloads all the settings, not just its own value. While a value stays zero,
    // every call reads the database again.
    if (startMonat_ == 0)
        LoadClientSettings();
    return startMonat_;
}

int TDM_Vamo::FiscalYearEndMonat()
{
    if (endMonat_ == 0)
        LoadClientSettings();
    return endMonat_;
}

int TDM_Vamo::FirstOpenPeriod()
{
    if (firstOpen_ == 0)
        LoadClientSettings();
    return firstOpen_;
}

ktools::FiscalYearSettings TDM_Vamo::FiscalYear()
{
    // Reloads if any of the three values is still zero.
    if (startMonat_ == 0 || endMonat_ == 0 || firstOpen_ == 0)
        LoadClientSettings();
    return {startMonat_, endMonat_, firstOpen_};
}

QString TDM_Vamo::BasisSetting(const QString& column)
{
    // The settings object is asked first; LoadClientSettings has already stored eight K_BASIS
    // columns there. Only a non-empty value read from the table is remembered, so an empty or NULL
    // column is read again on the next call.
    const QString cached = defs_.GetValue(column);
    if (!cached.isEmpty())
        return cached;
    const std::optional<SqlRow> row =
        selectFirst(database(), QStringLiteral("select first 1 ") + column + QStringLiteral(" from k_Basis"));
    const QString value = row && !row->values.isEmpty() && !row->values.front().isNull()
                              ? row->values.front().toString()
                              : QString();
    if (!value.isEmpty())
        defs_.SetValue(column, value);
    return value;
}

// --- Client opening

bool TDM_Vamo::OpenClient()
{
    // Zeroing startMonat_ first means the getters reload later if LoadClientSettings below throws.
    startMonat_ = 0;
    // Runs before the settings are read; its errors are only logged.
    activateIndexesLeftOff();
    LoadClientSettings();

    QString mandPfad = defs_.GetValue(QStringLiteral("MandPfad"));
    // A trailing separator is added so ArchivPfad reads path + "Archiv/". An empty MandPfad gives
    // a plain "Archiv/".
    if (!mandPfad.isEmpty() && !mandPfad.endsWith(u'/') && !mandPfad.endsWith(u'\\'))
        mandPfad += u'/';
    defs_.SetValue(QStringLiteral("ArchivPfad"), mandPfad + QStringLiteral("Archiv/"));
    // Uses the start year of the fiscal year just loaded.
    defs_.SetValue(QStringLiteral("ArchivJahr"), QString::number(FiscalYearStartYear()));
    defs_.SetValue(QStringLiteral("ANLAGESCANENABLE"), QStringLiteral("1"));

    // The first use is marked done only after the company settings form was shown (a program without the form
    // shows it at the first opening after the form arrived).
    const QString companyForm = QStringLiteral("TVamoMandantendaten");
    // The FormAvailable hook is used if one is set; otherwise the class factory is asked.
    const bool formAvailable =
        FormAvailable ? FormAvailable(companyForm) : static_cast<bool>(vamo::forms::formClassFactory(companyForm));
    // The marker is compared with "JA" ignoring case. A missing line or any other value shows the
    // form and then writes the marker.
    if (formAvailable &&
        listValue(defs_.List(kM3List), QStringLiteral("MandantenNeuanlage")).compare(QStringLiteral("JA"),
                                                                                    Qt::CaseInsensitive) != 0) {
        defs_.ExecuteCommand(nullptr, nullptr, nullptr, 0, companyForm, 1);
        // The list is fetched again after the form has run, so writeM3 stores it as it is then,
        // with the marker added.
        QStringList& m3 = defs_.List(kM3List);
        setListValue(m3, QStringLiteral("MandantenNeuanlage"), QStringLiteral("JA"));
        writeM3(m3);
    }

    // Each value list is replaced whole under its name.
    for (auto& [name, entries] : BuildValueLists())
        defs_.List(name) = entries;

    // The adaptations of older databases: each on its own, a failed one is shown and the opening goes on.
    for (void (TDM_Vamo::*adaptation)() : {&TDM_Vamo::adaptSenderRows, &TDM_Vamo::adaptPostings}) {
        try {
            (this->*adaptation)();
        } catch (const std::exception& e) {
            vamo::controls::showActionError(
                e, QStringLiteral("!O"), QStringLiteral("Fehlermeldung"),
                QStringLiteral("Fehler:") + QChar(u'\n') + QChar(u'\r') + QStringLiteral("%s"),
                QStringLiteral("ktool_1243"), {QString::fromUtf8(e.what())});
        }
    }

    const QString progVersion = defs_.GetValue(QStringLiteral("Progversion"));
    QStringList& m3 = defs_.List(kM3List);
    // A missing Datenversion line counts as different. The new version is stored before the
    // "Neuerungen_Vamo_" help topic is shown, so the help appears once per version.
    if (listValue(m3, QStringLiteral("Datenversion")) != progVersion) {
        setListValue(m3, QStringLiteral("Datenversion"), progVersion);
        writeM3(m3);
        defs_.ExecuteCommand(nullptr, nullptr, nullptr, 0, QStringLiteral("Hilfe"), 0, {}, {}, {}, {},
                             QStringLiteral("Neuerungen_Vamo_") + progVersion);
    }
    updateProgramRow();
    return true;
}

void TDM_Vamo::activateIndexesLeftOff()
{
    // A closing's cleanup that did not end leaves the postings' indexes off: reading works without them, only
    // slower. While another operator works in the client the engine refuses; the next opening tries again.
    try {
        // Errors are caught and only logged, so a failed rebuild never stops the opening.
        const QStringList built = vamo::db::ActivateIndexesLeftOff(database());
        if (!built.isEmpty())
            qInfo().noquote() << QStringLiteral("Indizes wieder aufgebaut: %1").arg(built.join(QStringLiteral(", ")));
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Indizes nicht wieder aufgebaut: %1").arg(errorText(e));
    }
}

void TDM_Vamo::writeM3(const QStringList& lines)
{
    // Writes the lines CRLF-joined into the KO1 row and commits on its own. If there is no KO1
    // row, nothing is written.
    execCommitted(database(), QStringLiteral("update BRQDEF set M3 = :M3 where SATZART = 'KO1'"),
                  {{QStringLiteral("M3"), memoText(lines)}});
}

void TDM_Vamo::adaptSenderRows()
{
    TsDatabase& db = database();
    // When the stored procedure exists, the adaptation is skipped.
    if (selectFirst(db, QStringLiteral("select 1 from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :NAME"),
                    {{QStringLiteral("NAME"), QStringLiteral("BRQ_VAMO_INSERT_LART_SENDER")}}))
        return;
    // Adds one 'L' row per distinct KTNR/LEISTNR pair of the K_MENGEN 'L' rows that have a
    // non-empty KTNR. The not-exists test keeps pairs already present from being added twice on a
    // rerun.
    execCommitted(db, QStringLiteral(
                          "insert into K_LEISTVOR (SATZART, KTNR, LEISTNR) "
                          "select distinct 'L', m.KTNR, m.LEISTNR from K_MENGEN m "
                          "where m.SATZART = 'L' and m.KTNR is not null and m.KTNR <> '' and not exists "
                          "(select 1 from K_LEISTVOR v where v.LEISTNR = m.LEISTNR and v.KTNR = m.KTNR)"));
}

void TDM_Vamo::adaptPostings()
{
    TsDatabase& db = database();
    // Only databases whose K_BUCH still has a KSTNR column are adapted.
    if (!selectFirst(db, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'K_BUCH' "
                                        "and RDB$FIELD_NAME = 'KSTNR'")))
        return;
    // The rows counted as orphans: KSTNR below 1 and no KTRNR.
    const QString orphans = QStringLiteral(" where KSTNR < 1 and KTRNR is null");
    // K_BUCH is changed only when it has such rows and the operator answers yes.
    if (selectFirst(db, QStringLiteral("select first 1 1 from K_BUCH") + orphans) &&
        sMessageDlg(QStringLiteral("?_JN"), QStringLiteral("Hinweis"),
                    QStringLiteral("Eine Datenbank anpassung ist erforderlich.\\nMöchten Sie den Vorgang jetzt "
                                   "starten? "),
                    QStringLiteral("ktool_1243"), {}) == mrYes) {
        // The rewrite of every row and the deletion of the orphans share one transaction, so
        // either both are stored or neither is.
        TsTransaction tr(db);
        execIn(tr, QStringLiteral("update K_BUCH set KTNR = KTNR"));
        execIn(tr, QStringLiteral("delete from K_BUCH") + orphans);
        tr.Commit();
    }
    // K_IDENTBUCH gets the rewrite only, with no question asked, no deletion and its own commit.
    if (selectFirst(db, QStringLiteral("select first 1 1 from K_IDENTBUCH") + orphans))
        execCommitted(db, QStringLiteral("update K_IDENTBUCH set KTNR = KTNR"));
}

void TDM_Vamo::updateProgramRow()
{
    const QString version = defs_.GetValue(QStringLiteral("ProgVersion"));
    // The first two dot-separated parts of the version: "5.2.13" gives "5.2". That part is removed
    // from the title, so "Vamo 5.2" is stored as "Vamo".
    const QString shortVersion = version.section(u'.', 0, 1);
    QString title = defs_.GetValue(QStringLiteral("ProgTitle"));
    if (!shortVersion.isEmpty())
        title.remove(shortVersion);
    // Touches only this program's VI row with W0 '0'. If there is none, nothing changes.
    execCommitted(database(),
                  QStringLiteral("update BRQDEF set F1 = :F1, F4 = :F4 where SATZART = 'VI' and IND1 = :PROG "
                                 "and W0 = '0'"),
                  {{QStringLiteral("F1"), version},
                   {QStringLiteral("F4"), title.trimmed()},
                   {QStringLiteral("PROG"), defs_.GetValue(QStringLiteral("PROGNAME"))}});
}

// --- Other operators and programs

QStringList TDM_Vamo::OtherSessionOperators()
{
    const QString prog = defs_.GetValue(QStringLiteral("ProgName"));
    // A session name is operator + "_" + program name. Unless BED_PROG is set, this connection's
    // own session is built from the operator name in upper case.
    const QString suffix = u'_' + prog;
    QString own = defs_.GetValue(QStringLiteral("BED_PROG"));
    if (own.isEmpty())
        own = defs_.GetValue(QStringLiteral("Bedname")).toUpper() + suffix;
    // A logon row left by a program that ended without logging off (killed, power lost) is no operator at work; it
    // is tidied away here too.
    table::clearStaleLocks(database());
    // loggedOnPrograms leaves out this connection's own session. The sort by session name gives a
    // stable order.
    std::vector<table::LoggedOnProgram> programs = table::loggedOnPrograms(database(), own);
    std::sort(programs.begin(), programs.end(),
              [](const table::LoggedOnProgram& a, const table::LoggedOnProgram& b) { return a.session < b.session; });
    QStringList out;
    for (const table::LoggedOnProgram& p : programs) {
        // Sessions of other program names are skipped; the suffix is compared ignoring case.
        if (!p.session.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        const std::optional<SqlRow> user = selectFirst(
            database(), QStringLiteral("select BEDIENERNR, BEDIENERNAME from USERTABLE where BEDIENERNR || '_' || "
                                       "PROGRAMM = :REF"),
            {{QStringLiteral("REF"), p.session}});
        QString number = user ? user->text(QStringLiteral("BEDIENERNR")).trimmed() : QString();
        // With no matching USERTABLE row, the number is the session name minus the suffix. Session
        // "12_VAMO" with suffix "_VAMO" gives "12", and the trimmed line is just "12".
        if (number.isEmpty())
            number = p.session.left(p.session.size() - suffix.size());
        const QString name = user ? user->text(QStringLiteral("BEDIENERNAME")).trimmed() : QString();
        out << (number + u' ' + name).trimmed();
    }
    return out;
}

bool TDM_Vamo::OtherUsersLoggedIn()
{
    const QStringList others = OtherSessionOperators();
    if (others.isEmpty())
        return false;
    // The operator lines are CRLF-joined into the message.
    sMessageDlg(QStringLiteral("!s"), QStringLiteral("Achtung"),
                QStringLiteral("Es sind noch weitere Bediener im Mandant!\\n\\nAngemeldete Bediener:\\n%s"),
                QStringLiteral("ktool_712"), {others.join(QStringLiteral("\r\n"))});
    return true;
}

QString TDM_Vamo::CompanyListValue(const QString& name)
{
    const std::optional<SqlRow> row =
        selectFirst(database(), QStringLiteral("select M1 from BRQDEF where SATZART = 'FA1'"));
    if (!row)
        return {};
    // Reads the M1 memo of the FA1 row the query returns first and cuts the value to 255
    // characters.
    return listValue(memoLines(row->text(QStringLiteral("M1"))), name).left(255);
}

QStringList TDM_Vamo::otherProgramCodes(const QString& programCode)
{
    QStringList codes;
    // Every VI row's code except the one given; both are trimmed and compared ignoring case. A
    // code stored twice is listed twice.
    for (const SqlRow& row :
         selectRows(database(), QStringLiteral("select IND1 from BRQDEF where SATZART = 'VI'"))) {
        const QString code = row.text(QStringLiteral("IND1")).trimmed();
        if (code.compare(programCode.trimmed(), Qt::CaseInsensitive) != 0)
            codes << code;
    }
    return codes;
}

bool TDM_Vamo::OtherProgramsUseClient(const QString& programCode)
{
    return !otherProgramCodes(programCode).isEmpty();
}

QString TDM_Vamo::OtherProgramsText(const QString& programCode)
{
    QStringList names;
    // Comma-joined display names; empty when no other program uses the client.
    for (const QString& code : otherProgramCodes(programCode))
        names << ProgramCodeText(code);
    return names.join(QStringLiteral(", "));
}

void TDM_Vamo::AddRecordTypeParam(TParams& satzarten, const QString& name, const QString& value)
{
    satzarten.CreateParam(name).Value = value;
}

} // namespace vamo::datamodule
