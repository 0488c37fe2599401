/*
 * Imports default data from XML data files into database tables and writes the base records an
 * installation needs. For each table the file defines, importFile builds a TableImport from the
 * table's live columns and unique key; each row is then looked up by key and inserted, or updated
 * when a kept column differs, as its mode allows. In check mode only the counts are gathered. The
 * free functions also clear NULL index fields in BRQDEF and write the company record, the version
 * record, the ADMIN user and its menu.
 */
#include "admin/reorg/DefaultDataImport.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/db/TableCatalog.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/XmlDataReader.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <memory>

namespace vamo::reorg {

namespace {

bool isText(const LiveColumn& c)
{
    // These column type codes count as text: paramValue cuts them to the column size and
    // valueDiffers compares them trimmed.
    return c.typeCode == 14 || c.typeCode == 37 || c.typeCode == 40;
}
// Integer type codes with scale 0; the same codes with a negative scale go to isNumber instead, so
// the scale alone decides between the two.
bool isInteger(const LiveColumn& c)
{
    return (c.typeCode == 7 || c.typeCode == 8 || c.typeCode == 16) && c.scale == 0;
}
bool isNumber(const LiveColumn& c)
{
    return c.typeCode == 10 || c.typeCode == 27 || ((c.typeCode == 7 || c.typeCode == 8 || c.typeCode == 16) && c.scale < 0);
}
// Type code 13 is handled as time only, both when written and when compared.
bool isDate(const LiveColumn& c)
{
    return c.typeCode == 12 || c.typeCode == 13 || c.typeCode == 35;
}

// Days since the epoch as a fraction, e.g. 12 hours after its start gives 0.5. An invalid value
// gives 0, so two invalid dates compare as equal.
double dateNumber(const QDateTime& d)
{
    return d.isValid() ? double(d.toMSecsSinceEpoch()) / 86400000.0 : 0.0;
}

// Dropped from the file's field sizes, so these columns are never taken from a file; TableImport
// sets AENDBED and AENDDATUM itself when the table has both.
const QSet<QString>& neverImported()
{
    static const QSet<QString> names{QStringLiteral("AENDBED"), QStringLiteral("AENDDATUM"),
                                     QStringLiteral("OFFLINEDAT")};
    return names;
}

} // namespace

// Empty, "I" and "IU" always allow an insert, and "M" only when neuanlage is set. Any other text
// refuses, and the comparison is case-sensitive.
bool modeAllowsInsert(const QString& mode, bool neuanlage)
{
    if (mode.isEmpty() || mode == QLatin1String("I") || mode == QLatin1String("IU"))
        return true;
    return mode == QLatin1String("M") && neuanlage;
}

// Same rule for updates: empty, "U" and "IU" always allow one, and "M" only with neuanlage.
bool modeAllowsUpdate(const QString& mode, bool neuanlage)
{
    if (mode.isEmpty() || mode == QLatin1String("U") || mode == QLatin1String("IU"))
        return true;
    return mode == QLatin1String("M") && neuanlage;
}

// Reads the table's columns from the system tables in field position order, leaving out views and
// system relations. It returns nullopt when nothing is found, so callers treat a missing table and
// a table without usable columns alike.
std::optional<std::vector<LiveColumn>> liveTableColumns(TsDatabase& db, const QString& table)
{
    std::vector<LiveColumn> columns;
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral(
                           "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SCALE, "
                           "F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH, "
                           "CASE WHEN F.RDB$COMPUTED_BLR IS NULL THEN 0 ELSE 1 END "
                           "FROM RDB$RELATIONS R JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
                           "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                           "WHERE R.RDB$RELATION_NAME = :TABLENAME AND R.RDB$VIEW_BLR IS NULL "
                           "AND (R.RDB$SYSTEM_FLAG IS NULL OR R.RDB$SYSTEM_FLAG = 0) ORDER BY RF.RDB$FIELD_POSITION"));
    // Matched in trimmed upper case, so " adr" and "ADR" name the same table.
    st.SetParam(QStringLiteral("TABLENAME"), table.trimmed().toUpper());
    st.Execute(tr);
    while (st.Next()) {
        LiveColumn c;
        c.name = st.Value(0).toString().trimmed();
        c.typeCode = st.Value(1).toInt();
        c.subType = st.Value(2).toInt();
        c.scale = st.Value(3).toInt();
        // The character length is preferred; when it is NULL or 0, the field length is used
        // instead.
        c.length = st.IsNull(4) || st.Value(4).toInt() == 0 ? st.Value(5).toInt() : st.Value(4).toInt();
        c.computed = st.Value(6).toInt() == 1;
        // Only valid identifiers are kept, because these names are later pasted into SQL text.
        if (isValidIdentifier(c.name))
            columns.push_back(c);
    }
    tr.Commit();
    if (columns.empty())
        return std::nullopt;
    return columns;
}

// Turns the file's text into a parameter value of the column's kind. Text is cut to size when size
// > 0, e.g. size 3 turns "ABCDE" into "ABC". An unreadable date gives an empty QVariant, and
// unknown kinds pass the text unchanged.
QVariant paramValue(const LiveColumn& column, const QString& text, int size)
{
    if (isText(column))
        return size > 0 ? text.left(size) : text;
    if (isInteger(column))
        return qlonglong(sStrToInt(text));
    if (isNumber(column))
        return sStrToFloat(text);
    if (isDate(column)) {
        const QDateTime d = sStrToDate(text);
        if (!d.isValid())
            return QVariant();
        // A time-only column receives just the time of the parsed value.
        if (column.typeCode == 13)
            return d.time();
        return d;
    }
    return text;
}

// True when writing the file's text would change the stored value. Text is compared trimmed and
// cut to size, so "AB " equals "AB". Numbers go through sCompareFloat, and dates are compared as
// day numbers.
bool valueDiffers(const LiveColumn& column, int size, const QString& text, const QVariant& stored)
{
    if (isText(column)) {
        const QString a = text.trimmed(), b = stored.toString().trimmed();
        return size > 0 ? a.left(size) != b.left(size) : a != b;
    }
    if (isInteger(column))
        return qlonglong(sStrToInt(text)) != stored.toLongLong();
    if (isNumber(column))
        return sCompareFloat(sStrToFloat(text), stored.toDouble()) != 0;
    if (isDate(column)) {
        const QDateTime file = sStrToDate(text);
        QDateTime db;
        // A stored time is placed on the same fixed base day that the file side uses below, so
        // both sides become comparable day numbers.
        if (stored.metaType().id() == QMetaType::QTime)
            db = QDateTime(QDate(1899, 12, 30), stored.toTime());
        else
            db = stored.toDateTime();
        // For a time-only column, the file's date part is ignored: only its time, set on the base
        // day, is compared.
        if (column.typeCode == 13 && file.isValid())
            return sCompareFloat(dateNumber(QDateTime(QDate(1899, 12, 30), file.time())), dateNumber(db)) != 0;
        return sCompareFloat(dateNumber(file), dateNumber(db)) != 0;
    }
    // Other kinds differ only when the raw texts and the trimmed texts both differ.
    const QString s = stored.toString();
    return s != text && s.trimmed() != text.trimmed();
}

namespace {

// The import of one DATEN table.
class TableImport {
public:
    // Builds the select, insert and update statements once per table. The caller must make sure
    // every key field is among kept, since row() looks key fields up in kept_. The insert and
    // update statements exist only outside check mode.
    TableImport(TsDatabase& db, const QString& table, std::vector<LiveColumn> kept, std::vector<int> sizes,
                QStringList key, bool aend, bool checkOnly, bool neuanlage)
        : db_(db), table_(table), kept_(std::move(kept)), sizes_(std::move(sizes)), key_(std::move(key)),
          aend_(aend), checkOnly_(checkOnly), neuanlage_(neuanlage), tr_(db)
    {
        QStringList names, params, sets, where;
        for (const LiveColumn& c : kept_) {
            names << c.name;
            params << QLatin1Char(':') + c.name;
            sets << c.name + QLatin1String(" = :") + c.name;
        }
        for (const QString& k : key_)
            where << k + QLatin1String(" = :") + k;
        // The change columns are added to the insert and update but never selected, so they never
        // make a row count as different.
        if (aend_) {
            names << QStringLiteral("AENDBED") << QStringLiteral("AENDDATUM");
            params << QStringLiteral(":AENDBED") << QStringLiteral(":AENDDATUM");
            sets << QStringLiteral("AENDBED = :AENDBED") << QStringLiteral("AENDDATUM = :AENDDATUM");
        }
        // The selected columns follow kept_ in order, so Value(i) in row() belongs to kept_[i].
        QStringList selected;
        for (const LiveColumn& c : kept_)
            selected << c.name;
        const QString w = where.join(QStringLiteral(" AND "));
        select_ = std::make_unique<TsStatement>(
            db_, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(selected.join(QStringLiteral(", ")), table_, w));
        if (!checkOnly_) {
            insert_ = std::make_unique<TsStatement>(
                db_, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table_, names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
            update_ = std::make_unique<TsStatement>(
                db_, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table_, sets.join(QStringLiteral(", ")), w));
        }
        // The operator name and the time stamp are taken once here, so every row written for this
        // table gets the same change values.
        bedname_ = BasisDefs().GetValue(QStringLiteral("Bedname"));
        stamp_ = QDateTime::currentDateTime();
        // Milliseconds are dropped from the stamp.
        stamp_.setTime(QTime(stamp_.time().hour(), stamp_.time().minute(), stamp_.time().second()));
        // The stamp is also published as NOW, in the text form dd.MM.yyyy hh:mm:ss.
        BasisDefs().SetValue(QStringLiteral("NOW"), stamp_.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    }

    void row(const exchange::XmlRow& row)
    {
        const QString mode = row.mode(); // compared as written
        // Key values are converted the same way as written values, so the lookup matches what an
        // insert would store.
        for (const QString& k : key_) {
            const int i = indexOf(k);
            select_->SetParam(k, paramValue(kept_[size_t(i)], row.value(k), sizes_[size_t(i)]));
        }
        select_->Execute(tr_);
        const bool found = select_->Next();
        bool differs = false;
        // The comparison stops at the first differing column.
        if (found)
            for (size_t i = 0; i < kept_.size() && !differs; ++i)
                differs = valueDiffers(kept_[i], sizes_[i], row.value(kept_[i].name), select_->Value(int(i)));
        // The select is closed before any write, so it can be run again for the next row.
        select_->Close();
        TsStatement* write = nullptr;
        // No stored row and insert allowed gives an insert; a stored row, update allowed and a
        // difference gives an update; every other case writes nothing. The counters also rise in
        // check mode, and that is where the check run's numbers come from.
        if (!found && modeAllowsInsert(mode, neuanlage_)) {
            ++inserted;
            write = insert_.get();
        } else if (found && modeAllowsUpdate(mode, neuanlage_) && differs) {
            ++updated;
            write = update_.get();
        }
        if (!write || checkOnly_)
            return;
        for (size_t i = 0; i < kept_.size(); ++i)
            write->SetParam(kept_[i].name, paramValue(kept_[i], row.value(kept_[i].name), sizes_[i]));
        if (aend_) {
            write->SetParam(QStringLiteral("AENDBED"), bedname_);
            write->SetParam(QStringLiteral("AENDDATUM"), stamp_);
        }
        // Each written row is committed on its own and the transaction is started again, so rows
        // already written stay stored if a later row throws.
        write->Execute(tr_);
        tr_.Commit();
        tr_.Start();
    }

    // Ends the transaction that the last selects ran in.
    void finish() { tr_.Commit(); }

    // Read by importFile's tableEnd for the report.
    int inserted = 0;
    int updated = 0;

private:
    // Case-insensitive lookup; -1 when the name is not kept.
    int indexOf(const QString& name) const
    {
        for (size_t i = 0; i < kept_.size(); ++i)
            if (kept_[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    TsDatabase& db_;
    QString table_;
    std::vector<LiveColumn> kept_;
    std::vector<int> sizes_;
    QStringList key_;
    bool aend_;
    bool checkOnly_;
    bool neuanlage_;
    TsTransaction tr_;
    // select_ always exists; insert_ and update_ stay null in check mode.
    std::unique_ptr<TsStatement> select_, insert_, update_;
    QString bedname_;
    QDateTime stamp_;
};

} // namespace

// The reader's callbacks drive the import. Definitions are collected first, tableBegin prepares a
// TableImport or leaves current empty so that table's rows are skipped, and tableEnd commits and
// reports. It returns true when any table had rows to insert or update, or in check mode would
// have them.
bool DefaultDataImport::importFile(const QString& path, bool checkOnly)
{
    // Every message of the import goes to the protocol at level 5.
    auto say = [this](const QString& t) {
        if (protocol_)
            protocol_(t, 5);
    };
    const QString fileName = QFileInfo(path).fileName();
    QHash<QString, exchange::XmlTableDef> defs;
    bool sawDefinitions = false;
    bool any = false;
    std::unique_ptr<TableImport> current;
    QString currentTable;

    exchange::XmlDataHandler handler;
    // Keyed by trimmed upper name; a later definition with the same name replaces the earlier one.
    handler.tableDef = [&](const exchange::XmlTableDef& def) {
        sawDefinitions = true;
        defs.insert(def.tableName.trimmed().toUpper(), def);
    };
    handler.tableBegin = [&](const QString& name) {
        // Reset first, so that after any error below, the rows of this table reach no TableImport.
        current.reset();
        currentTable = name.trimmed().toUpper();
        const auto def = defs.constFind(currentTable);
        // A table that the file does not define is skipped without a message.
        if (def == defs.constEnd())
            return;
        // An invalid table name is reported like a table that does not exist.
        const std::optional<std::vector<LiveColumn>> columns =
            isValidIdentifier(currentTable) ? liveTableColumns(db_, currentTable) : std::nullopt;
        if (!columns) {
            say(sTranslateFmt(QStringLiteral("   Fehler: Tabelle '%s' wurde nicht gefunden. (Datei:%s)"),
                              QStringLiteral("sReorg_2294"), {currentTable, fileName}));
            return;
        }
        QHash<QString, int> fileSizes;
        for (const exchange::XmlField& f : def->fields) {
            const QString n = f.name.trimmed().toUpper();
            if (!neverImported().contains(n))
                fileSizes.insert(n, f.size);
        }
        std::vector<LiveColumn> kept;
        std::vector<int> sizes;
        bool hasAendBed = false, hasAendDatum = false;
        // AENDBED and AENDDATUM are looked up among the live columns, whether or not the file has
        // them.
        for (const LiveColumn& c : *columns) {
            hasAendBed |= c.name == QLatin1String("AENDBED");
            hasAendDatum |= c.name == QLatin1String("AENDDATUM");
            // Computed columns and columns the file does not carry are not imported.
            if (c.computed || !fileSizes.contains(c.name))
                continue;
            // A text column takes the smaller of its live length and a positive file size, e.g.
            // live 40 and file 30 gives 30, while file 0 keeps 40. Other kinds get 0, so nothing
            // is cut.
            int size = isText(c) ? c.length : 0;
            const int fileSize = fileSizes.value(c.name);
            if (isText(c) && fileSize > 0 && fileSize < size)
                size = fileSize;
            kept.push_back(c);
            sizes.push_back(size);
        }
        // Rows are matched by the table's unique key, so a table without one cannot be imported.
        const QStringList key = db::tableKeyFields(db_, currentTable);
        if (key.isEmpty()) {
            say(sTranslateFmt(QStringLiteral("   Fehler: Die Tabelle \"%s\" besitzt keinen eindeutigen Index. (Datei:%s)"),
                              QStringLiteral("sReorg_2270"), {currentTable, fileName}));
            return;
        }
        // Every key field must be a kept column; the names are compared exactly, in their
        // upper-case form.
        for (const QString& k : key) {
            const bool kept_k = std::any_of(kept.begin(), kept.end(), [&](const LiveColumn& c) { return c.name == k; });
            if (!kept_k) {
                say(sTranslateFmt(QStringLiteral("   Fehler: IndexFeld '%s' wurde nicht gefunden. (Datei:%s Tabelle:%s)"),
                                  QStringLiteral("sReorg_2266"), {k, fileName, currentTable}));
                return;
            }
        }
        if (kept.empty())
            return;
        // The change columns are written only when the table has both of them.
        current = std::make_unique<TableImport>(db_, currentTable, std::move(kept), std::move(sizes), key,
                                                hasAendBed && hasAendDatum, checkOnly, neuanlage);
    };
    handler.row = [&](const exchange::XmlRow& row) {
        // The cancel flag is checked before each row; the callback then returns false.
        if (cancel && *cancel)
            return false;
        // Progress is reported for every row, including rows of skipped tables.
        if (progress)
            progress();
        if (current)
            current->row(row);
        return true;
    };
    handler.tableEnd = [&](const QString&) {
        if (!current)
            return;
        current->finish();
        // A table is reported, and counts toward the result, only when at least one row was
        // inserted or updated, or found to need it.
        if (current->inserted + current->updated > 0) {
            any = true;
            say(checkOnly ? sTranslateFmt(QStringLiteral(" Tabelle %s : %d Sätze zum einfügen und %d Sätze zum ändern gefunden"),
                                          QStringLiteral("sReorg_2402"),
                                          {currentTable, current->inserted, current->updated})
                          : sTranslateFmt(QStringLiteral(" Tabelle %s angelegt: %d Sätze eingefügt und %d Sätze geändert"),
                                          QStringLiteral("sReorg_2405"),
                                          {currentTable, current->inserted, current->updated}));
        }
        current.reset();
    };
    // Only a file error is caught here, and it returns whether earlier tables were already
    // changed; other exceptions reach the caller.
    try {
        exchange::readXmlDataFile(path, handler);
    } catch (const EFileError&) {
        say(sTranslateFmt(QStringLiteral("   Fehler: XML-Datei '%s' kann nicht geöffnet werden."),
                          QStringLiteral("sReorg_2420"), {path}));
        return any;
    }
    // A file without any field definitions counts as a failure.
    if (!sawDefinitions) {
        say(sTranslateFmt(QStringLiteral("   Fehler: keine Feldbeschreibung in der XML-Datei '%s' gefunden."),
                          QStringLiteral("sReorg_2463"), {path}));
        return false;
    }
    return any;
}

namespace {

// Whether the table has every column of the list; otherwise the error text.
bool checkTableFields(TsDatabase& db, const QString& table, const QStringList& fields, QString& error)
{
    // Checked first, so that a closed database gets its own message.
    if (!db.Connected()) {
        error = sTranslate(QStringLiteral("Die Datenbank ist nicht offen."), QStringLiteral("sReorg_2477"));
        return false;
    }
    const auto columns = liveTableColumns(db, table);
    // An empty field list is reported as a missing table as well.
    if (!columns || fields.isEmpty()) {
        error = sTranslateFmt(QStringLiteral("Tabelle '%s' wurde nicht gefunden."), QStringLiteral("sReorg_2494"),
                              {table});
        return false;
    }
    // Field names are matched case-insensitively.
    for (const QString& f : fields) {
        const bool has = std::any_of(columns->begin(), columns->end(), [&](const LiveColumn& c) {
            return c.name.compare(f, Qt::CaseInsensitive) == 0;
        });
        if (!has) {
            error = sTranslateFmt(QStringLiteral("Feld '%s.%s' wurde nicht gefunden."), QStringLiteral("sReorg_2490"),
                                  {table, f});
            return false;
        }
    }
    return true;
}

// First column of the returned row as an integer.
int count(TsDatabase& db, const QString& sql, const QVariantMap& params)
{
    return db.SelectRow(sql, params).value(0).toInt();
}

} // namespace

int countNullKeyRows(TsDatabase& db)
{
    // 0 also when BRQDEF does not exist.
    if (!liveTableColumns(db, QStringLiteral("BRQDEF")))
        return 0;
    return count(db, QStringLiteral("SELECT COUNT(*) FROM BRQDEF WHERE IND1 IS NULL OR IND2 IS NULL OR IND3 IS NULL"),
                 {});
}

int clearNullKeys(TsDatabase& db, const ProtocolSink& protocol)
{
    if (!liveTableColumns(db, QStringLiteral("BRQDEF")))
        return 0;
    // Key by key, so that a row whose empty-key form is already there (also by an earlier row of this run) stays
    // as it is and is reported instead of breaking the unique key. One transaction.
    TsTransaction tr(db);
    // All keys are read and the statement is closed before any update runs.
    std::vector<QVariantList> keys;
    {
        TsStatement st(db, QStringLiteral("SELECT SATZART, IND1, IND2, IND3, COUNT(*) FROM BRQDEF "
                                          "WHERE IND1 IS NULL OR IND2 IS NULL OR IND3 IS NULL "
                                          "GROUP BY SATZART, IND1, IND2, IND3"));
        st.Execute(tr);
        while (st.Next())
            keys.push_back({st.Value(0), st.Value(1), st.Value(2), st.Value(3), st.Value(4)});
    }
    for (const QVariantList& k : keys) {
        // NULL index values become empty strings, and values that are not NULL stay as they are.
        const QString ind[3] = {k[1].toString(), k[2].toString(), k[3].toString()};
        {
            TsStatement exists(db, QStringLiteral("SELECT COUNT(*) FROM BRQDEF WHERE SATZART = :S AND IND1 = :I1 "
                                                  "AND IND2 = :I2 AND IND3 = :I3"));
            exists.SetParam(QStringLiteral("S"), k[0]);
            exists.SetParam(QStringLiteral("I1"), ind[0]);
            exists.SetParam(QStringLiteral("I2"), ind[1]);
            exists.SetParam(QStringLiteral("I3"), ind[2]);
            exists.Execute(tr);
            // When the empty-string form already exists, this group is left unchanged and is
            // counted afterwards.
            const bool taken = exists.Next() && exists.Value(0).toInt() > 0;
            exists.Close();
            if (taken)
                continue;
        }
        // IS NOT DISTINCT FROM matches NULL to NULL, and ROWS 1 changes only one row of the group.
        // Two rows (S, 'A', NULL, NULL) thus give one row (S, 'A', '', '') and leave the other,
        // which the recount then reports.
        TsStatement update(db, QStringLiteral("UPDATE BRQDEF SET IND1 = :I1, IND2 = :I2, IND3 = :I3 WHERE SATZART = :S "
                                              "AND IND1 IS NOT DISTINCT FROM :O1 AND IND2 IS NOT DISTINCT FROM :O2 "
                                              "AND IND3 IS NOT DISTINCT FROM :O3 ROWS 1"));
        update.SetParam(QStringLiteral("S"), k[0]);
        update.SetParam(QStringLiteral("I1"), ind[0]);
        update.SetParam(QStringLiteral("I2"), ind[1]);
        update.SetParam(QStringLiteral("I3"), ind[2]);
        update.SetParam(QStringLiteral("O1"), k[1]);
        update.SetParam(QStringLiteral("O2"), k[2]);
        update.SetParam(QStringLiteral("O3"), k[3]);
        update.Execute(tr);
    }
    tr.Commit();
    // Counted again after the commit; this count is the result and appears in the message.
    const int left = countNullKeyRows(db);
    if (left > 0 && protocol)
        protocol(sTranslateFmt(QStringLiteral("BRQDEF: %d Zeile(n) mit leerem Schlüssel (NULL) bleiben, da die Zeile "
                                              "mit \"\" schon besteht."),
                               QStringLiteral("sReorg_2560"), {left}),
                 5);
    return left;
}

// Each of the three sections checks its table's columns first. A failed check reports at level 10
// and returns false, and the sections written before it stay written.
bool writeBaseRecords(TsDatabase& db, const BaseRecords& r, const ProtocolSink& protocol)
{
    auto fail = [&](const QString& caption, const QString& key, const QString& error) {
        if (protocol)
            protocol(caption + QLatin1String(": ") +
                         sTranslateFmt(QStringLiteral("Fehler: %s"), key, {error}),
                     10);
        return false;
    };
    QString error;
    if (!checkTableFields(db, QStringLiteral("BRQDEF"),
                          QStringLiteral("Satzart,w1,f1,f2,f3,f4,W5,Ind1").split(QLatin1Char(',')), error))
        return fail(QStringLiteral("BRQDEF"), QStringLiteral("sreorg_2510"), error);
    // The company record: inserted with empty indexes when no FA1 row exists, otherwise every FA1
    // row is updated.
    const QVariantMap fa1{{QStringLiteral("W1"), r.clientNo},  {QStringLiteral("F1"), r.name1},
                          {QStringLiteral("F2"), r.name2},     {QStringLiteral("F3"), r.street},
                          {QStringLiteral("F4"), r.town},      {QStringLiteral("W5"), r.takeoverPassword}};
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM BRQDEF WHERE SATZART = 'FA1'"), {}) == 0)
        db.SelectRow(QStringLiteral("INSERT INTO BRQDEF (SATZART, IND1, IND2, IND3, W1, F1, F2, F3, F4, W5) "
                                    "VALUES ('FA1', '', '', '', :W1, :F1, :F2, :F3, :F4, :W5)"),
                     fa1);
    else
        db.SelectRow(QStringLiteral("UPDATE BRQDEF SET W1 = :W1, F1 = :F1, F2 = :F2, F3 = :F3, F4 = :F4, W5 = :W5 "
                                    "WHERE SATZART = 'FA1'"),
                     fa1);

    // The program name is upper-cased and also serves as the key of the user and menu rows.
    const QString program = BasisDefs().GetValue(QStringLiteral("ProgName")).toUpper();
    const QVariantMap vi{{QStringLiteral("IND1"), program},
                         {QStringLiteral("F1"), BasisDefs().GetValue(QStringLiteral("PROGVERSION"))}};
    // Without advanceVersion the VI row keeps its old version and only a message is written.
    if (!r.advanceVersion) {
        if (protocol)
            protocol(sTranslate(QStringLiteral("Die Programmversion bleibt stehen: die Reorganisation hatte Fehler."),
                                QStringLiteral("sReorg_2515")),
                     10);
    } else if (count(db, QStringLiteral("SELECT COUNT(*) FROM BRQDEF WHERE SATZART = 'VI' AND IND1 = :IND1"), vi) == 0) {
        db.SelectRow(QStringLiteral("INSERT INTO BRQDEF (SATZART, IND1, IND2, IND3, F1) VALUES ('VI', :IND1, '', '', :F1)"),
                     vi);
    } else {
        db.SelectRow(QStringLiteral("UPDATE BRQDEF SET F1 = :F1 WHERE SATZART = 'VI' AND IND1 = :IND1"), vi);
    }

    if (!checkTableFields(db, QStringLiteral("USERTABLE"),
                          QStringLiteral("Programm,Bedienernr,Bedienername,Gruppe,Passwort").split(QLatin1Char(',')),
                          error))
        return fail(QStringLiteral("USERTABLE"), QStringLiteral("sreorg_2533"), error);
    const QVariantMap prog{{QStringLiteral("PROGRAMM"), program}};
    // A database error of this update is swallowed, so the rest still runs.
    try {
        db.SelectRow(QStringLiteral("UPDATE USERTABLE SET BEDIENERNR = UPPER(BEDIENERNR), GRUPPE = UPPER(GRUPPE) "
                                    "WHERE PROGRAMM = :PROGRAMM"),
                     prog);
    } catch (const EDatabaseError&) {
        // a clash of upper-cased operator numbers leaves them as they are
    }
    // A new ADMIN user gets the given password; an existing one keeps its password, while its name
    // and group are reset.
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM USERTABLE WHERE PROGRAMM = :PROGRAMM AND BEDIENERNR = 'ADMIN'"),
              prog) == 0)
        db.SelectRow(QStringLiteral("INSERT INTO USERTABLE (PROGRAMM, BEDIENERNR, BEDIENERNAME, GRUPPE, PASSWORT) "
                                    "VALUES (:PROGRAMM, 'ADMIN', 'Administrator', 'ADMIN', :PASSWORT)"),
                     {{QStringLiteral("PROGRAMM"), program}, {QStringLiteral("PASSWORT"), r.adminPassword}});
    else
        db.SelectRow(QStringLiteral("UPDATE USERTABLE SET BEDIENERNAME = 'Administrator', GRUPPE = 'ADMIN' "
                                    "WHERE PROGRAMM = :PROGRAMM AND BEDIENERNR = 'ADMIN'"),
                     prog);

    if (!checkTableFields(db, QStringLiteral("MENUES"),
                          QStringLiteral("Programm,Gruppe,Menuememo").split(QLatin1Char(',')), error))
        return fail(QStringLiteral("menues"), QStringLiteral("sreorg_2547"), error);
    // The ADMIN menu is only inserted; an existing menu keeps its text.
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM MENUES WHERE PROGRAMM = :PROGRAMM AND GRUPPE = 'ADMIN'"), prog) ==
        0)
        db.SelectRow(QStringLiteral("INSERT INTO MENUES (PROGRAMM, GRUPPE, MENUEMEMO) VALUES (:PROGRAMM, 'ADMIN', :MEMO)"),
                     {{QStringLiteral("PROGRAMM"), program}, {QStringLiteral("MEMO"), r.menuText}});
    return true;
}

} // namespace vamo::reorg
