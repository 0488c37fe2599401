/*
 * Reads and writes the BRQDEF rows behind the number-range form: "TI" ranges as column maps, "EML"
 * e-mail templates and the "FA1" settings, plus catalogue lookups of tables and columns. Every
 * read goes through selectAll with its own read-only transaction. saveRanges compares the working
 * copy with the loaded one by the four-part key and issues delete, insert or column-wise update
 * statements in one shared transaction. reorganizeFields turns each range's M1 definition into
 * planFieldSteps statements, runs each one separately and reports every refused or failing field
 * through a callback.
 */
#include "admin/numberranges/NumberRangeStore.h"

#include "admin/logon/NameValueFile.h"
#include "admin/reorg/MetaFileReader.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/db/DatabaseError.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/WriteSql.h"

#include <QHash>
#include <QSet>

namespace vamo::numberranges {
namespace {

// The four key columns identify a row. rangeKey joins them, insertRange forces them non-NULL, and
// updateRange never sets them.
const QStringList kKeyColumns{QStringLiteral("SATZART"), QStringLiteral("IND1"), QStringLiteral("IND2"),
                              QStringLiteral("IND3")};
// The coalesce lets a stored NULL match the empty string that keyPart binds for it. Parameters are
// bound in the order SATZART, IND1, IND2, IND3.
const QString kKeyCondition = QStringLiteral(
    "SATZART = ? and coalesce(IND1, '') = ? and coalesce(IND2, '') = ? and coalesce(IND3, '') = ?");

// The audit columns are filled by the insert and update statements themselves, with the user name
// and CURRENT_TIMESTAMP, so any value the row carries for them is skipped.
bool isAudit(const QString& column)
{
    return column == QLatin1String("AENDBED") || column == QLatin1String("AENDDATUM");
}

// Values compare as stored: NULL and the empty text are the same.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // Only NULL and the empty string count as empty, so NULL vs "" is the same, while 0 vs ""
    // differs. Non-empty values compare as text, so the number 5 and the string "5" are the same.
    const bool emptyA = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool emptyB = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (emptyA || emptyB)
        return emptyA == emptyB;
    return a.toString() == b.toString();
}

// A column the row lacks yields an invalid QVariant, whose text is empty, so a missing key part
// binds as "".
QString keyPart(const RangeRow& row, const QString& column) { return row.value(column).toString(); }

// Binds the four key parts to consecutive parameters starting at `first`, matching the order of
// kKeyCondition.
void bindKey(TsStatement& st, int first, const QString& satzart, const QString& ind1, const QString& ind2,
             const QString& ind3)
{
    st.SetParam(first, satzart);
    st.SetParam(first + 1, ind1);
    st.SetParam(first + 2, ind2);
    st.SetParam(first + 3, ind3);
}

// Runs the statement and answers the rows it changed.
qint64 run(TsDatabase& db, TsTransaction& tr, const QString& sql, const QVariantList& params)
{
    // Parameters are bound by position from 0, so `params` must follow the order of the question
    // marks in `sql`.
    TsStatement st(db, sql, false);
    for (int i = 0; i < params.size(); ++i)
        st.SetParam(i, params[i]);
    st.Execute(tr);
    return st.RowsAffected();
}

// Linear search that returns the first row with the key. The pointer stays valid only while `rows`
// is not changed.
const RangeRow* findByKey(const std::vector<RangeRow>& rows, const QString& key)
{
    for (const RangeRow& r : rows)
        if (rangeKey(r) == key)
            return &r;
    return nullptr;
}

// The template row with the same IND1 to IND3 is deleted along with the range. Both statements
// bind the literal SATZART, so the row's own SATZART value is not used.
void deleteRange(TsDatabase& db, TsTransaction& tr, const RangeRow& row)
{
    const QVariantList key{keyPart(row, QStringLiteral("IND1")), keyPart(row, QStringLiteral("IND2")),
                           keyPart(row, QStringLiteral("IND3"))};
    run(db, tr, QStringLiteral("delete from BRQDEF where ") + kKeyCondition, QVariantList{QStringLiteral("EML")} + key);
    run(db, tr, QStringLiteral("delete from BRQDEF where ") + kKeyCondition, QVariantList{QStringLiteral("TI")} + key);
}

void insertRange(TsDatabase& db, TsTransaction& tr, const RangeRow& row, const QString& bedname)
{
    QStringList columns;
    QVariantList values;
    // The map iterates columns in key order. Non-key NULL columns are left out of the statement,
    // while NULL key columns are written as "".
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (isAudit(it.key()))
            continue;
        if (kKeyColumns.contains(it.key())) {
            columns << it.key();
            const QString key = it.value().toString();
            values << (key.isNull() ? QStringLiteral("") : key);
        } else if (!it.value().isNull()) {
            columns << it.key();
            values << it.value();
        }
    }
    // Key columns are never NULL: one the row leaves out is written as "".
    for (const QString& key : kKeyColumns)
        if (!columns.contains(key)) {
            columns << key;
            values << QStringLiteral("");
        }
    // One placeholder per collected column. The user name is bound after them for AENDBED, e.g.
    // columns IND1, IND2, IND3, SATZART, W1 give five marks plus the AENDBED mark.
    QStringList marks(columns.size(), QStringLiteral("?"));
    run(db, tr,
        QStringLiteral("insert into BRQDEF (%1, AENDBED, AENDDATUM) values (%2, ?, CURRENT_TIMESTAMP)")
            .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values + QVariantList{bedname});
}

void updateRange(TsDatabase& db, TsTransaction& tr, const RangeRow& before, const RangeRow& row, const QString& bedname)
{
    QStringList sets;
    QVariantList values;
    for (auto it = row.begin(); it != row.end(); ++it) {
        // Columns the loaded row lacks are skipped, so only columns read from the table can be
        // set. Key columns are skipped because the row was matched by its key, and a changed key
        // is handled as a delete plus an insert.
        if (isAudit(it.key()) || kKeyColumns.contains(it.key()) || !before.contains(it.key()))
            continue;
        if (sameValue(before.value(it.key()), it.value()))
            continue;
        sets << it.key() + QStringLiteral(" = ?");
        values << it.value();
    }
    // With no differing column, no statement runs. A range that was deleted meanwhile is then not
    // detected here.
    if (sets.isEmpty())
        return;
    const qint64 changed = run(
        db, tr,
        QStringLiteral("update BRQDEF set %1, AENDBED = ?, AENDDATUM = CURRENT_TIMESTAMP where ").arg(sets.join(QStringLiteral(", ")))
            + kKeyCondition,
        values + QVariantList{bedname, QStringLiteral("TI"), keyPart(row, QStringLiteral("IND1")),
                              keyPart(row, QStringLiteral("IND2")), keyPart(row, QStringLiteral("IND3"))});
    // The range was deleted meanwhile (by another administrator): the edit must not vanish without a word.
    if (changed == 0)
        throw table::ERowNotFound(sTranslate(QStringLiteral("Kein Ändern möglich"), QStringLiteral("sTable_1076")) +
                                  QStringLiteral(": ") +
                                  QStringList{keyPart(row, QStringLiteral("IND1")), keyPart(row, QStringLiteral("IND2")),
                                              keyPart(row, QStringLiteral("IND3"))}
                                      .join(u' ')
                                      .trimmed());
}

void saveTemplate(TsDatabase& db, TsTransaction& tr, const EmailTemplate& t, const QString& bedname)
{
    // Existence is counted first because an EML row may or may not be present for the range, so
    // the template is updated when it is there and inserted otherwise.
    TsStatement count(db, QStringLiteral("select count(*) from BRQDEF where ") + kKeyCondition, false);
    bindKey(count, 0, QStringLiteral("EML"), t.ind1, t.ind2, t.ind3);
    count.Execute(tr);
    const bool exists = count.Next() && count.Value(0).toInt() > 0;
    // The count statement is closed before the update or insert runs on the same transaction.
    count.Close();
    if (exists)
        run(db, tr,
            QStringLiteral("update BRQDEF set M1 = ?, M4 = ?, AENDBED = ?, AENDDATUM = CURRENT_TIMESTAMP where ") + kKeyCondition,
            {templateLines(t), t.text, bedname, QStringLiteral("EML"), t.ind1, t.ind2, t.ind3});
    else
        run(db, tr,
            QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, M1, M4, AENDBED, AENDDATUM) "
                           "values ('EML', ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP)"),
            {t.ind1, t.ind2, t.ind3, templateLines(t), t.text, bedname});
}

// Each call opens its own read-committed, read-only transaction and commits it after the last row
// is fetched. When asked, column names come back trimmed and upper-cased, and each row is a list
// in column order.
std::vector<QVariantList> selectAll(TsDatabase& db, const QString& sql, const QVariantList& params, QStringList* names = nullptr)
{
    std::vector<QVariantList> rows;
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, sql, false);
    for (int i = 0; i < params.size(); ++i)
        st.SetParam(i, params[i]);
    st.Execute(tr);
    if (names)
        for (int c = 0; c < st.ColumnCount(); ++c)
            *names << st.ColumnName(c).trimmed().toUpper();
    while (st.Next())
        rows.push_back(st.Row());
    st.Close();
    tr.Commit();
    return rows;
}

} // namespace

// Joins SATZART, IND1, IND2 and IND3 with the unit-separator character, so "A"+"BC" and "AB"+"C"
// give different keys. Missing or NULL parts join as empty.
QString rangeKey(const RangeRow& row)
{
    QStringList parts;
    for (const QString& c : kKeyColumns)
        parts << row.value(c).toString();
    return parts.join(u'\x1f');
}

QString EmailTemplate::key() const
{
    // Uses "TI" rather than "EML", so the key equals the rangeKey of the range the template
    // belongs to. That is how templates are matched to ranges here and in the form.
    return QStringList{QStringLiteral("TI"), ind1, ind2, ind3}.join(u'\x1f');
}

QString templateLines(const EmailTemplate& t)
{
    QStringList lines;
    // An empty value gives no line. Every value except BETREFF is passed through sMaskSpecial
    // before it is written.
    const auto add = [&lines](const char* name, const QString& value, bool mask) {
        if (!value.isEmpty())
            lines << QLatin1String(name) + u'=' + (mask ? sMaskSpecial(value, true) : value);
    };
    add("AN", t.an, true);
    add("CC", t.cc, true);
    add("BCC", t.bcc, true);
    add("ANHANG", t.anhang, true);
    add("BETREFF", t.betreff, false);
    add("MELDUNG", t.meldung, true);
    // Lines are joined with CR LF in the fixed order AN, CC, BCC, ANHANG, BETREFF, MELDUNG. For
    // example, only an AN and a BETREFF "Hi" give "AN=<masked AN>\r\nBETREFF=Hi".
    return lines.join(QStringLiteral("\r\n")).trimmed();
}

void readTemplateLines(EmailTemplate& t, const QString& m1)
{
    // Splitting on LF and dropping a trailing CR reads both LF and CR LF texts. The values are
    // read back through the same sMaskSpecial call with false, except BETREFF, which templateLines
    // wrote unmasked.
    QStringList lines = m1.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    const auto value = [&lines](const char* name) { return sMaskSpecial(logon::LineValue(lines, QLatin1String(name)), false); };
    t.an = value("AN");
    t.cc = value("CC");
    t.bcc = value("BCC");
    t.anhang = value("ANHANG");
    t.betreff = logon::LineValue(lines, QStringLiteral("BETREFF"));
    t.meldung = value("MELDUNG");
}

RangeRow newRange()
{
    RangeRow r;
    r.insert(QStringLiteral("SATZART"), QStringLiteral("TI"));
    r.insert(QStringLiteral("IND1"), QStringLiteral("BRQDEF"));
    // IND2 and IND3 start as null strings, and insertRange writes them as "".
    r.insert(QStringLiteral("IND2"), QString());
    r.insert(QStringLiteral("IND3"), QString());
    r.insert(QStringLiteral("F1"), QString());
    r.insert(QStringLiteral("W1"), QStringLiteral("1"));
    r.insert(QStringLiteral("W2"), QStringLiteral("9999"));
    r.insert(QStringLiteral("W3"), QStringLiteral("1"));
    r.insert(QStringLiteral("W4"), QStringLiteral("1"));
    return r;
}

std::vector<RangeRow> loadRanges(TsDatabase& db)
{
    QStringList names;
    const std::vector<QVariantList> rows = selectAll(
        db, QStringLiteral("select * from BRQDEF where SATZART = 'TI' order by IND1, IND2, IND3"), {}, &names);
    std::vector<RangeRow> out;
    for (const QVariantList& values : rows) {
        RangeRow r;
        for (int c = 0; c < names.size(); ++c)
            r.insert(names[c], kKeyColumns.contains(names[c]) ? QVariant(values[c].toString()) : values[c]);
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<EmailTemplate> loadTemplates(TsDatabase& db)
{
    std::vector<EmailTemplate> out;
    for (const QVariantList& v :
         selectAll(db, QStringLiteral("select IND1, IND2, IND3, M1, M4 from BRQDEF where SATZART = 'EML'"), {})) {
        EmailTemplate t;
        t.ind1 = v[0].toString();
        t.ind2 = v[1].toString();
        t.ind3 = v[2].toString();
        readTemplateLines(t, v[3].toString());
        t.text = v[4].toString();
        out.push_back(std::move(t));
    }
    return out;
}

QStringList loadSystemSettings(TsDatabase& db)
{
    const std::vector<QVariantList> rows =
        selectAll(db, QStringLiteral("select M1 from BRQDEF where SATZART = 'FA1'"), {});
    // Only the first FA1 row is used. With no FA1 row the list is empty, and the settings checks
    // then see no bounds.
    if (rows.empty())
        return {};
    QStringList lines = rows.front().value(0).toString().split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    return lines;
}

QStringList tableNames(TsDatabase& db)
{
    QStringList names;
    // Lists user tables only: rows with a view definition are excluded, as are rows with a
    // non-zero system flag. Names are trimmed because the catalogue pads them.
    for (const QVariantList& v : selectAll(db, QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where "
                                                              "RDB$VIEW_BLR is null and coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                                                              "order by 1"),
                                           {}))
        names << v[0].toString().trimmed();
    return names;
}

QHash<QString, QString> columnDomains(TsDatabase& db, const QString& table)
{
    QHash<QString, QString> out;
    for (const QVariantList& v :
         selectAll(db, QStringLiteral("Select RDB$FIELD_NAME, RDB$FIELD_SOURCE From RDB$RELATION_FIELDS Where RDB$RELATION_NAME = ?"),
                   {table.trimmed().toUpper()}))
        out.insert(v[0].toString().trimmed().toUpper(), v[1].toString().trimmed());
    return out;
}

void saveRanges(TsDatabase& db, const std::vector<RangeRow>& loaded, const std::vector<RangeRow>& working,
                const std::vector<EmailTemplate>& loadedTemplates, const std::vector<EmailTemplate>& workingTemplates,
                const QString& bedname)
{
    // Deletes, then inserts or updates, then templates, all on `tr`. The commit comes only after
    // every step, so a throw from any statement skips it. Example: changing IND3 from A to B
    // deletes the A key (with its template) and inserts the B key.
    TsTransaction tr(db);
    for (const RangeRow& before : loaded)
        if (!findByKey(working, rangeKey(before)))
            deleteRange(db, tr, before);
    for (const RangeRow& row : working) {
        if (const RangeRow* before = findByKey(loaded, rangeKey(row)))
            updateRange(db, tr, *before, row, bedname);
        else
            insertRange(db, tr, row, bedname);
    }
    // A template is written only when a working range has its key and it differs from the loaded
    // template with that key, or has none.
    for (const EmailTemplate& t : workingTemplates) {
        bool rangeKept = false;
        for (const RangeRow& row : working)
            rangeKept = rangeKept || rangeKey(row) == t.key();
        const auto before = std::find_if(loadedTemplates.begin(), loadedTemplates.end(),
                                         [&t](const EmailTemplate& l) { return l.key() == t.key(); });
        if (rangeKept && (before == loadedTemplates.end() || !(*before == t)))
            saveTemplate(db, tr, t, bedname);
    }
    tr.Commit();
}

TableFacts tableFacts(TsDatabase& db, const QString& table, const reorg::MetaCatalog& structure)
{
    TableFacts facts;
    const QString name = table.trimmed().toUpper();
    // Columns are read only when the table exists. Declared columns come from the name before the
    // first '=' in each RDB line of the table's meta object, and a line starting with '=' is
    // ignored.
    facts.exists = tableNames(db).contains(name);
    if (facts.exists)
        for (const QString& column : columnDomains(db, name).keys())
            facts.liveColumns.insert(column);
    if (const reorg::MetaObject* declared = structure.find(reorg::kind::Table, name))
        for (const QString& line : reorg::textLines(declared->RDB)) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                facts.declaredColumns.insert(line.left(eq).trimmed().toUpper());
        }
    return facts;
}

void reorganizeFields(TsDatabase& db, const std::vector<RangeRow>& ranges, const QString& metaFolder,
                      const std::function<void(const QString&, const QString&, const QString&)>& failed)
{
    reorg::MetaCatalog structure;
    QString structureError;
    // A missing folder or a load failure is kept as text instead of being thrown, so every field
    // of every range is still reported through `failed`.
    try {
        if (metaFolder.isEmpty())
            throw EFileError(QStringLiteral("Der Ordner MetaDaten wurde nicht gefunden."));
        reorg::loadMetaFolder(structure, metaFolder);
    } catch (const EVamo& e) {
        structureError = e.text();
    }
    for (const RangeRow& range : ranges) {
        const QString definition = range.value(QStringLiteral("M1")).toString();
        // Ranges with an empty definition produce no steps and no callbacks.
        if (definition.trimmed().isEmpty())
            continue;
        const QString table = range.value(QStringLiteral("IND1")).toString();
        const TableFacts facts = tableFacts(db, table, structure);
        for (const FieldStep& step : planFieldSteps(table, definition, facts)) {
            // With no shipped structure, nothing is executed: each planned field is reported with
            // the structure error.
            if (!structureError.isEmpty()) {
                failed(step.table, step.field, structureError);
                continue;
            }
            if (!step.refusal.isEmpty()) {
                failed(step.table, step.field, step.refusal);
                continue;
            }
            try {
                // Each statement runs on its own through ExecuteImmediate. A failure is reported
                // and the loop continues with the next field, so earlier successful statements
                // stay.
                db.ExecuteImmediate(step.sql);
            } catch (const EVamo& e) {
                failed(step.table, step.field, e.text());
            }
        }
    }
}

} // namespace vamo::numberranges
