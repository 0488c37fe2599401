#include "admin/reorg/Reorg.h"

#include "admin/logon/ClientFile.h"
#include "admin/reorg/DefaultDataImport.h"
#include "admin/reorg/LiveMetadata.h"
#include "admin/reorg/MetaFileReader.h"
#include "admin/reorg/MetaFileWriter.h"
#include "admin/reorg/StructureCompare.h"
#include "admin/reorg/TodoStatements.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/db/Connect.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace vamo::reorg {

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QStringList xmlFileNames(const QString& folder)
{
    QStringList names;
    // Only regular files are taken, and the suffix test ignores case, so "daten.Xml" is included.
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files))
        if (fi.suffix().compare(QLatin1String("XML"), Qt::CaseInsensitive) == 0)
            names << fi.fileName();
    // Sorted by upper-cased name with the exact name as tie-breaker, so "a.xml" and "A.XML" still
    // get a fixed order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QString ua = a.toUpper(), ub = b.toUpper();
        return ua != ub ? ua < ub : a < b;
    });
    return names;
}

} // namespace

TReorg::TReorg()
{
    DatabaseName = BasisDefs().GetValue(QStringLiteral("Databasename"));
    // The data root's MetaDaten when it holds metadata (default-data) files, else the shipped one.
    const QString exe = BasisDefs().GetValue(QStringLiteral("ExePath"));
    const QStringList bases{exe.isEmpty() ? paths::dataRoot() : paths::fromStored(exe), paths::shippedDir()};
    const QString own = QDir(exe).filePath(QStringLiteral("MetaDaten"));
    MetaPfad = paths::lookupFolder(bases, QStringLiteral("MetaDaten"), {QStringLiteral("*.meta")}).value_or(own);
    // Default-data files fall back to MetaPfad when no base folder holds a *.xml file.
    ImportPfad = paths::lookupFolder(bases, QStringLiteral("MetaDaten"), {QStringLiteral("*.xml")}).value_or(MetaPfad);
}

TReorg::~TReorg() = default;

void TReorg::LoadMetaFileList()
{
    MetaFiles = metaFileNames(MetaPfad);
}

void TReorg::LoadXmlFileList()
{
    XmlFiles = xmlFileNames(ImportPfad);
}

void TReorg::AddProtocol(const QString& text, int level)
{
    // OnProtocol takes precedence, so a caller's sink suppresses the window memo; with neither
    // set, the line is dropped.
    if (OnProtocol)
        OnProtocol(text, level);
    else if (WindowProtocol)
        WindowProtocol(text, level);
    // Processes pending events after each line, so a request to cancel can set CancelRequested
    // during a long run.
    QCoreApplication::processEvents();
}

void TReorg::SetProgress(int position, int maximum)
{
    // Callers send (0, n-1) before a pass and (-1, 0) once per item; how these are shown is up to
    // the callbacks.
    if (OnProgress)
        OnProgress(position, maximum);
    else if (WindowProgress)
        WindowProgress(position, maximum);
    QCoreApplication::processEvents();
}

bool TReorg::Connect()
{
    // A changed database name opens the connection to that database.
    if (db_.Connected() && connectedName_ == DatabaseName)
        return true;
    // connectedName_ is set before the attempt below. Because the shortcut above also requires an
    // open connection, a failed attempt is tried again on the next call.
    if (db_.Connected())
        db_.Close();
    // Without a login of its own the run takes the client file's for the client's database. Whatever stays empty
    // is the embedded engine's local login there; a server asks through the login dialog and is never given SYSDBA
    // with the configured password in place of none.
    if (DBUser.isEmpty() && !DatabaseName.isEmpty() &&
        DatabaseName == BasisDefs().GetValue(QStringLiteral("Databasename"))) {
        // Only done for the configured client database; for any other database the empty login is
        // passed on as it is.
        const logon::MandantFile client(BasisDefs().List(QStringLiteral("Mandant")));
        DBUser = client.databaseUser();
        DBPassword = client.databasePassword();
    }
    ConnectRequest req;
    req.databaseName = DatabaseName;
    req.user = DBUser;
    req.password = DBPassword;
    connectedName_ = DatabaseName;
    if (!ConnectDatabase(&db_, req) || !db_.Connected())
        return false;
    // Stores what ConnectDatabase leaves in req, so later reconnections and the refusal message
    // use the login that actually connected.
    DBUser = req.user;
    DBPassword = req.password;
    return true;
}

int TReorg::attachmentId(TsDatabase& db)
{
    // CURRENT_CONNECTION is the attachment id that MON$ATTACHMENTS uses for this connection.
    return db.SelectRow(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).value(0).toInt();
}

int TReorg::OtherAttachments()
{
    // MAIN stays -1 when there is no open main connection, so the second condition in the query
    // then excludes no attachment.
    QVariantMap params{{QStringLiteral("OWN"), attachmentId(db_)}, {QStringLiteral("MAIN"), -1}};
    TsDatabase* main = BasisDefs().Database;
    // Skipped when the main connection is this same object or is closed.
    if (main && main != &db_ && main->Connected())
        params[QStringLiteral("MAIN")] = attachmentId(*main);
    return db_.SelectRow(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS A WHERE A.MON$SYSTEM_FLAG = 0 "
                                        "AND A.MON$ATTACHMENT_ID <> :OWN AND A.MON$ATTACHMENT_ID <> :MAIN"),
                         params)
        .value(0)
        .toInt();
}

bool TReorg::SeesAllAttachments()
{
    const QVariantList row = db_.SelectRow(QStringLiteral(
        "SELECT CURRENT_USER, CURRENT_ROLE, (SELECT MON$OWNER FROM MON$DATABASE) FROM RDB$DATABASE"));
    const QString user = row.value(0).toString().trimmed().toUpper();
    const QString role = row.value(1).toString().trimmed().toUpper();
    const QString owner = row.value(2).toString().trimmed().toUpper();
    // The values are trimmed and upper-cased before comparing, so a padded "sysdba " still counts
    // as SYSDBA.
    return user == QLatin1String("SYSDBA") || user == owner || role == QLatin1String("RDB$ADMIN");
}

bool TReorg::Check()
{
    // Resets the previous run's state, so CorrectionPossible, DefaultDataPending and
    // FailedStatements describe this check only.
    Running = true;
    CancelRequested = false;
    correction_ = false;
    defaultData_ = false;
    failed_ = 0;
    cancelled_ = false;
    // The guard resets the progress and Running on every exit, including the early returns and
    // exceptions thrown by the loaders.
    struct Done {
        TReorg* r;
        ~Done()
        {
            r->SetProgress(0, 0);
            r->Running = false;
        }
    } done{this};

    // A failed connection returns false without any protocol line.
    if (!Connect())
        return false;
    bool result = true;
    // Other users' attachments are visible only to SYSDBA and the database's owner: anyone else could not tell
    // whether the database is free, so the correction is refused with the reason.
    const int others = SeesAllAttachments() ? OtherAttachments() : -1;
    if (others < 0) {
        AddProtocol(QString(), 10);
        AddProtocol(QStringLiteral("ACHTUNG: Der Benutzer %1 sieht die Anmeldungen anderer Benutzer nicht; "
                                   "nur SYSDBA oder der Eigentümer der Datenbank darf reorganisieren.")
                        .arg(DBUser.toUpper()),
                    10);
        AddProtocol(sTranslate(QStringLiteral("KEINE REOERGANISATION MÖGLICH !!!!!!"), QStringLiteral("sReorg_334")),
                    10);
        AddProtocol(QString(), 10);
        result = false;
    } else if (others > 0) {
        AddProtocol(QString(), 10);
        AddProtocol(sTranslateFmt(QStringLiteral("ACHTUNG: %d weitere(r) Benutzer in der Datenbank"),
                                  QStringLiteral("sReorg_333"), {others}),
                    10);
        AddProtocol(sTranslate(QStringLiteral("KEINE REOERGANISATION MÖGLICH !!!!!!"), QStringLiteral("sReorg_334")),
                    10);
        AddProtocol(QString(), 10);
        result = false;
    }
    AddProtocol(db_.DatabaseName(), 1);
    catalog_.clear();
    todo_.clear();
    // The live structure is read before the metadata files are loaded into the same catalog.
    ReadLiveMetadata(db_, catalog_);

    // There is work when any default-data file or metadata file is listed; with neither, the check
    // ends after reading the database.
    bool work = !XmlFiles.isEmpty();
    AddProtocol(sTranslate(QStringLiteral("MetaDaten:"), QStringLiteral("sReorg_1146")), 1);
    const ProtocolSink sink = [this](const QString& t, int level) { AddProtocol(t, level); };
    for (const QString& file : MetaFiles) {
        loadMetaFile(catalog_, QDir(MetaPfad).filePath(file), sink);
        work = true;
    }
    if (!work)
        return result;

    CompareStructure(catalog_, sink);
    LiveDependencies dependencies(db_);
    todo_ = BuildTodoList(catalog_, dependencies, sink);

    AddProtocol(QString(), 1);
    AddProtocol(sTranslate(QStringLiteral("Import Vorgabedaten:"), QStringLiteral("sReorg_1147")), 1);
    for (const QString& file : XmlFiles)
        if (ImportDefaultDataFile(QDir(ImportPfad).filePath(file), true))
            correction_ = defaultData_ = true;
    // BRQDEF rows with a NULL key count as a correction, and as pending default data, even when
    // the structure is unchanged.
    if (const int nullKeys = countNullKeyRows(db_); nullKeys > 0) {
        AddProtocol(sTranslateFmt(QStringLiteral(" Tabelle BRQDEF : %d Sätze mit Schlüssel NULL zum ändern gefunden"),
                                  QStringLiteral("sReorg_2561"), {nullKeys}),
                    1);
        correction_ = defaultData_ = true;
    }

    AddProtocol(QString(), 1);
    if (todo_.isEmpty() && !correction_) {
        AddProtocol(sTranslate(QStringLiteral("Es liegen keine Änderungen vor !!!"), QStringLiteral("sReorg_380")), 1);
        return result;
    }
    correction_ = true;
    AddProtocol(sTranslate(QStringLiteral("Statusinfo: "), QStringLiteral("sReorg_373")), 1);
    AddProtocol(sTranslate(QStringLiteral(" ** Position nicht änderbar"), QStringLiteral("sReorg_374")), 1);
    AddProtocol(sTranslate(QStringLiteral(" X  Unterschiede in die Datenbank und die Metadaten gefunden"),
                           QStringLiteral("sReorg_375")),
                1);
    AddProtocol(sTranslate(QStringLiteral(" -  keine Struktur"), QStringLiteral("sReorg_376")), 1);
    AddProtocol(QString(), 1);
    AddProtocol(sTranslate(QStringLiteral("Es liegen Änderungen vor "), QStringLiteral("sReorg_378")), 1);
    return result;
}

bool TReorg::ExecDDL(const QString& statement, const QString& okText, int level, const QString& origin)
{
    try {
        db_.ExecuteImmediate(statement, false);
    } catch (const EDatabaseError& e) {
        ++failed_;
        QString message = e.text();
        // Strips this prefix from the engine message before it is protocolled.
        message.remove(QStringLiteral("FHaupt.Reorg.TA_Table:"), Qt::CaseInsensitive);
        AddProtocol(QString(), 10);
        AddProtocol(sTranslateFmt(QStringLiteral("%-73s FEHLER--> Fehler: "), QStringLiteral("sReorg_1828"), {okText}),
                    10);
        AddProtocol(sTranslateFmt(QStringLiteral("Fehler-Quelle: %s  SQL-Fehler: %d/%d\\nSystemfehler: %s"),
                                  QStringLiteral("sReorg_1825"),
                                  {origin, e.sqlCode(), qlonglong(e.gdsCode()), message.trimmed()}),
                    10);
        AddProtocol(QString(), 10);
        return false;
    }
    // An empty okText runs the statement without an ok line, as DeleteAll does; otherwise the text
    // is padded to 70 columns and followed by " ok".
    if (!okText.isEmpty())
        AddProtocol(QStringLiteral("   ") + okText.leftJustified(70) + QStringLiteral(" ok"), level);
    return true;
}

int TReorg::RunTodo()
{
    // The return value counts only this run's failures, while failed_ keeps the total since Check
    // for WriteBaseRecords.
    const int failedBefore = failed_;
    if (todo_.isEmpty())
        return 0;
    AddProtocol(QString(), 3);
    AddProtocol(sTranslateFmt(QStringLiteral("TODO-Liste Start <%s>"), QStringLiteral("sReorg_1937"), {now()}), 3);
    AddProtocol(QString(45, QLatin1Char('-')), 3);
    const std::vector<PlannedEntry> plan = PlanTodo(todo_, catalog_);
    // With 10 planned entries the maximum is 9; each entry that is not skipped by a cancel then
    // sends (-1, 0) once.
    SetProgress(0, int(plan.size()) - 1);
    QString previousKind;
    for (const PlannedEntry& p : plan) {
        // A cancel found in the inner loop sets cancelled_, which stops the outer loop before the
        // next entry; the remaining steps of the current entry are not executed.
        if (cancelled_)
            break;
        SetProgress(-1, 0);
        // Entries that PlanTodo could not match are only protocolled with their name, kind and
        // level.
        if (!p.found) {
            AddProtocol(sTranslate(QStringLiteral("Nicht gefunden "), QStringLiteral("sReorg_2046")) + p.entry.Name +
                            QLatin1Char(' ') + p.entry.Typ + QLatin1Char(' ') + QString::number(p.entry.Level),
                        3);
            continue;
        }
        // A heading at level 4 is written whenever the kind differs from the previous entry's, so
        // a kind that recurs after another kind gets a new heading.
        if (p.entry.Typ != previousKind) {
            previousKind = p.entry.Typ;
            AddProtocol(QString(), 3);
            AddProtocol(p.entry.Typ, 4);
        }
        for (const DdlStep& step : p.steps) {
            if (CancelRequested) {
                cancelled_ = true;
                AddProtocol(sTranslate(QStringLiteral("Abgebrochen"), QStringLiteral("sReorg_2054")), 3);
                break;
            }
            // A step without a statement is a protocol note only.
            if (step.statement.isEmpty())
                AddProtocol(step.protocolText, 3);
            else
                ExecDDL(step.statement, step.protocolText, 3, p.entry.Herkunft);
        }
    }
    AddProtocol(QString(45, QLatin1Char('-')), 3);
    AddProtocol(sTranslateFmt(QStringLiteral("TODO-Liste Ende <%s>"), QStringLiteral("sReorg_2053"), {now()}), 3);
    AddProtocol(QString(), 3);
    return failed_ - failedBefore;
}

void TReorg::DeleteAll(bool triggers, bool procedures, bool functions, bool indices)
{
    // Each pass first collects the rows of one kind, so the progress maximum is known. A row whose
    // statement is empty, or whose name fails isValidIdentifier, is skipped without a protocol
    // line.
    auto pass = [&](const QString& kind, auto&& statement) {
        std::vector<const MetaObject*> rows;
        for (const MetaObject* row : catalog_.byKindAndName())
            if (row->Typ == kind)
                rows.push_back(row);
        SetProgress(0, int(rows.size()) - 1);
        for (const MetaObject* row : rows) {
            SetProgress(-1, 0);
            const QString sql = statement(*row);
            if (!sql.isEmpty() && isValidIdentifier(row->Name))
                ExecDDL(sql, QString(), 9, row->Name);
        }
    };
    AddProtocol(sTranslate(QStringLiteral("-----DeleteAll-----"), QStringLiteral("sReorg_1742")), 9);
    if (triggers) {
        AddProtocol(sTranslate(QStringLiteral("-----Trigger löschen-----"), QStringLiteral("sReorg_1746")), 9);
        pass(kind::Trigger, [](const MetaObject& r) {
            return r.IB.isEmpty() ? QString() : QStringLiteral("Drop TRIGGER ") + r.Name;
        });
    }
    // Procedures are handled only together with triggers, and in two passes: first each
    // procedure's Alter text is executed, then every procedure with an Alter text is dropped.
    if (triggers && procedures) {
        AddProtocol(sTranslate(QStringLiteral("-----Proceduren umbenennen-----"), QStringLiteral("sReorg_1757")), 9);
        pass(kind::Procedure, [](const MetaObject& r) { return r.Alter; });
        AddProtocol(sTranslate(QStringLiteral("-----Proceduren löschen-----"), QStringLiteral("sReorg_1770")), 9);
        pass(kind::Procedure, [](const MetaObject& r) {
            return r.Alter.isEmpty() ? QString() : QStringLiteral("Drop Procedure ") + r.Name;
        });
    }
    if (functions) {
        AddProtocol(sTranslate(QStringLiteral("-----Functions löschen-----"), QStringLiteral("sReorg_1783")), 9);
        pass(kind::Function, [](const MetaObject& r) {
            return r.IB.isEmpty() ? QString() : QStringLiteral("Drop External Function ") + r.Name;
        });
        AddProtocol(sTranslate(QStringLiteral("-----Löschvorgang beendet-----"), QStringLiteral("sReorg_1792")), 9);
    }
    if (indices) {
        AddProtocol(sTranslate(QStringLiteral("-----Index löschen-----"), QStringLiteral("sReorg_1797")), 9);
        pass(kind::Index, [](const MetaObject& r) {
            return r.IB.isEmpty() ? QString() : QStringLiteral("Drop Index ") + r.Name;
        });
    }
    AddProtocol(sTranslate(QStringLiteral("-----Löschvorgang beendet-----"), QStringLiteral("sReorg_1807")), 9);
}

bool TReorg::ImportDefaultData()
{
    AddProtocol(sTranslate(QStringLiteral("Import Vorgabedaten:"), QStringLiteral("sReorg_1147")), 5);
    bool any = false;
    // The key columns of BRQDEF hold "" instead of NULL before the default rows are matched against them.
    if (Connect() && countNullKeyRows(db_) > 0) {
        clearNullKeys(db_, [this](const QString& t, int level) { AddProtocol(t, level); });
        any = true;
    }
    for (const QString& file : XmlFiles) {
        // Cancel is checked here only between files; within a file the import reads
        // CancelRequested through its pointer.
        if (CancelRequested) {
            cancelled_ = true;
            break;
        }
        if (ImportDefaultDataFile(QDir(ImportPfad).filePath(file), false))
            any = true;
    }
    return any;
}

bool TReorg::ImportDefaultDataFile(const QString& path, bool checkOnly)
{
    if (!Connect()) {
        AddProtocol(sTranslate(QStringLiteral("   Fehler: Datenbankverbindung ist fehlgeschlagen"),
                               QStringLiteral("sReorg_2424")),
                    5);
        return false;
    }
    // The import protocols through this run's AddProtocol and advances the progress once per call
    // of its progress callback.
    DefaultDataImport import(db_, [this](const QString& t, int level) { AddProtocol(t, level); });
    import.neuanlage = Neuanlage;
    import.cancel = &CancelRequested;
    import.progress = [this] { SetProgress(-1, 0); };
    return import.importFile(path, checkOnly);
}

bool TReorg::WriteBaseRecords(const QString& clientNo, const QString& name1, const QString& name2,
                              const QString& street, const QString& town, const QString& adminPassword,
                              const QString& takeoverPassword, const QString& menuText)
{
    if (!Connect())
        return false;
    BaseRecords base;
    base.clientNo = clientNo;
    base.name1 = name1;
    base.name2 = name2;
    base.street = street;
    base.town = town;
    base.adminPassword = adminPassword;
    base.takeoverPassword = takeoverPassword;
    base.menuText = menuText;
    // The version advances only when no statement failed since the last check and no run was
    // cancelled; for example, one failed CREATE INDEX keeps the old version.
    base.advanceVersion = failed_ == 0 && !cancelled_;
    return writeBaseRecords(db_, base, [this](const QString& t, int level) { AddProtocol(t, level); });
}

void TReorg::WriteMetaFile(const QString& path) const
{
    // Writes the catalog as the last check left it, with live and target texts.
    writeMetaFile(catalog_, path);
}

} // namespace vamo::reorg
