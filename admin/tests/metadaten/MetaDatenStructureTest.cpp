/*
 * Checks the shipped database structure in db/MetaDaten as a whole. The tests cover file encoding
 * and line ends, BRQ domains for every column, and unique indexes over existing columns. They also
 * rule out Firebird 3 reserved words and require the columns and keys the program uses. Finally
 * they check that the reorganisation creates every object of an empty database in a workable
 * order, and that the default data XML files fit the structure.
 */
#include "admin/reorg/MetaFileReader.h"
#include "admin/reorg/SqlTokenizer.h"
#include "admin/reorg/StructureCompare.h"
#include "admin/reorg/TodoList.h"
#include "admin/reorg/TodoStatements.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "framework/formats/XmlDataReader.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vamo;
using namespace vamo::metadaten;
using reorg::MetaCatalog;
using reorg::MetaObject;

namespace {

std::string str(const QString& s)
{
    return s.toStdString();
}

class NoDependencies : public reorg::DependencySource {
public:
    std::vector<reorg::Dependent> dependents(const QString&, const QStringList&) override { return {}; }
    QStringList indicesOnColumns(const QString&, const QStringList&) override { return {}; }
};

// Pointers into the catalog's rows of one kind, in catalog order; they stay valid only while the
// catalog lives.
std::vector<const MetaObject*> rowsOfKind(const MetaCatalog& catalog, const QString& kind)
{
    std::vector<const MetaObject*> out;
    for (const MetaObject& row : catalog.rows())
        if (row.Typ == kind)
            out.push_back(&row);
    return out;
}

// The upper-cased column names of a table, in definition order.
QStringList columnNames(const MetaObject& table)
{
    QStringList names;
    for (const Column& c : tableColumns(table))
        names << c.name;
    return names;
}

} // namespace

TEST(MetaDaten, FilesAreWindows1252TextWithCrLfLineEnds)
{
    // An empty name means db/MetaDaten was not found, so the test stops here instead of checking
    // nothing.
    const QString folder = metaDatenFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QStringList files = reorg::metaFileNames(folder);
    ASSERT_GE(files.size(), 5);
    for (const QString& name : files) {
        const QByteArray bytes = vamo::test::readAll(QDir(folder).filePath(name));
        // Each file ends in CR LF; below, every LF must have a CR before it and every CR an LF
        // after it.
        ASSERT_TRUE(bytes.endsWith("\r\n")) << str(name);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << str(name) << " byte " << i;
            } else if (bytes[i] == '\r') {
                ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << str(name) << " byte " << i;
            }
            // The undefined windows-1252 bytes never appear in a file we write.
            const auto b = static_cast<unsigned char>(bytes[i]);
            ASSERT_FALSE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) << str(name);
        }
    }
}

TEST(MetaDaten, EveryColumnIsOfADeclaredBrqDomain)
{
    const MetaCatalog catalog = loadMetaDaten();
    const auto domains = rowsOfKind(catalog, reorg::kind::Domain);
    ASSERT_FALSE(domains.empty());
    for (const MetaObject* d : domains)
        // The reader of the live structure only sees domains named BRQ...: any other would be created again and
        // again.
        EXPECT_TRUE(d->Name.startsWith(QLatin1String("BRQ"))) << str(d->Name);
    // Every table needs at least one column, and each column's definition must be the name of a
    // declared domain, not a type text.
    for (const MetaObject* t : rowsOfKind(catalog, reorg::kind::Table)) {
        ASSERT_FALSE(tableColumns(*t).empty()) << str(t->Name);
        for (const Column& c : tableColumns(*t))
            EXPECT_TRUE(catalog.find(reorg::kind::Domain, c.definition))
                << str(t->Name) << "." << str(c.name) << " = " << str(c.definition);
    }
}

TEST(MetaDaten, EveryTableHasAUniqueKeyAndEveryIndexNamesColumnsOfItsTable)
{
    const MetaCatalog catalog = loadMetaDaten();
    QHash<QString, int> uniqueIndexes;
    // Each index must belong to a known table and name at least one field, none of them twice, all
    // columns of that table; unique indexes are counted per table.
    for (const MetaObject* ix : rowsOfKind(catalog, reorg::kind::Index)) {
        const MetaObject* table = catalog.find(reorg::kind::Table, ix->Tablename);
        ASSERT_TRUE(table) << str(ix->Name) << " on " << str(ix->Tablename);
        const QStringList columns = columnNames(*table);
        const QStringList fields = indexFields(*ix);
        ASSERT_FALSE(fields.isEmpty()) << str(ix->Name);
        EXPECT_EQ(QSet<QString>(fields.begin(), fields.end()).size(), fields.size()) << str(ix->Name);
        for (const QString& f : fields)
            EXPECT_TRUE(columns.contains(f)) << str(ix->Name) << ": " << str(f);
        if (isUniqueIndex(*ix))
            ++uniqueIndexes[ix->Tablename];
    }
    // Every table needs at least one unique index.
    for (const MetaObject* t : rowsOfKind(catalog, reorg::kind::Table))
        EXPECT_GE(uniqueIndexes.value(t->Name), 1) << str(t->Name);
}

TEST(MetaDaten, NoNameIsAReservedWordOfFirebird3)
{
    const MetaCatalog catalog = loadMetaDaten();
    const auto& reserved = firebird3ReservedWords();
    // Objects and columns are both counted; requiring more than 500 keeps the test from passing on
    // a nearly empty catalog.
    int names = 0;
    for (const MetaObject& row : catalog.rows()) {
        EXPECT_FALSE(reserved.contains(row.Name)) << str(row.Typ) << " " << str(row.Name);
        ++names;
        if (row.Typ == reorg::kind::Table)
            for (const Column& c : tableColumns(row)) {
                EXPECT_FALSE(reserved.contains(c.name)) << str(row.Name) << "." << str(c.name);
                ++names;
            }
    }
    EXPECT_GT(names, 500);
}

TEST(MetaDaten, TablesHoldTheColumnsAndKeysTheProgramRelyOn)
{
    // Each case gives a table, columns it must have, and the exact fields, in order, of one of its
    // unique indexes.
    struct Case {
        const char* table;
        const char* columns;
        const char* key; // the fields of one of its unique indexes
    } cases[] = {
        {"BRQDEF", "SATZART,IND1,IND2,IND3,W0,W1,W2,W3,W4,W5,F1,F2,F3,F4,B1,B6,K1,K6,M1,M2,M3,M4,AENDBED,AENDDATUM",
         "SATZART,IND1,IND2,IND3"},
        {"USERTABLE", "PROGRAMM,BEDIENERNR,BEDIENERNAME,GRUPPE,PASSWORT,RECHTE,EINSTELLUNG,BILDSCHIRM",
         "PROGRAMM,BEDIENERNR"},
        {"MENUES", "PROGRAMM,GRUPPE,MENUEMEMO,EINSTELLUNG,MASKEN,AENDBED,AENDDATUM", "PROGRAMM,GRUPPE"},
        {"LOCKING", "DATEI,REFERENZ,BEDIENER,RECHNER,DATUM,VERBINDUNG,ANZAHL", "DATEI,REFERENZ,VERBINDUNG"},
        {"LOCKING_NAME", "DATEI,REFERENZ", "DATEI,REFERENZ"},
        {"KST", "KSTNR,UEBERKST,BEZEICH1,KZSPERREN,LEISTNR,EROEFDATUM,ABSCHDATUM,ANLAGE,ANZABGRENZ,ANZZUSCH,"
                "ANZVERRECH,ANZVERTEIL,ANZUMLAGE,UEBDATUM",
         "KSTNR"},
        {"KTR", "KTRNR,UEBERKTR,LEISTNR,ANZABGRENZ,ANZUMLAGE,UEBDATUM", "KTRNR"},
        {"KOART", "KOARTNR,KONTENART,KZMORVA,KZKOSTAUFT,VARIATOR,ANZVERRECH", "KOARTNR"},
        {"K_BUCH", "UEBERJRNR,JOURNALNR,HERKUNFT,BUDATUM,MONAT,KTNR,KSTNR,KTRNR,KOARTNR,GKTNR,KZSH,BTRFIXVAR,BETRAG,"
                   "BELEGNR,BELEGART,BELEGTYP,BUTEXT,GEGENKTO,IMPORTNR,MORVAPERIODE,VERRECHNR",
         "UEBERJRNR,JOURNALNR"},
        {"K_IDENTBUCH", "UEBERJRNR,JOURNALNR,HERKUNFT,BUCHDATUM,MONAT,IDENTNR,KTNR,KSTNR,KTRNR,LEISTNR,EMPFKTNR,"
                        "BUCHMENGE,BUCHTEXT,IMPORTNR",
         "JOURNALNR"},
        {"K_AUTOBUCH", "KTNR,KOARTNR,MONAT,KOSTENDEF,JOURNALNR,POSNR,HERKUNFT,FIXKOST,VARKOST",
         "KTNR,KOARTNR,MONAT,KOSTENDEF,JOURNALNR,POSNR"},
        {"K_PLANVOR", "KTNR,KOARTNR,KOSTENDEF,ERFASART,VONPERIOD,BISPERIOD,PLANFIX,PLANVAR,VARIATOR,KZVARIATOR,SAISONNR,"
                      "KZMONAT",
         "KTNR,KOARTNR,KOSTENDEF"},
        {"K_MENGEN", "SATZART,KTNR,LEISTNR,EMPFKTNR,MONAT,JOURNALNR,PLANMENGE,ISTMENGE",
         "SATZART,KTNR,LEISTNR,EMPFKTNR,MONAT,JOURNALNR"},
        {"K_LEISTVOR", "SATZART,KTNR,LEISTNR,EMPFKTNR,VONPERIODE,BISPERIODE,EINSTELL,PLANMENGE,ISTMENGE,BEZUG,SAISONNR",
         "SATZART,KTNR,LEISTNR,EMPFKTNR"},
        {"K_VERRECH", "KZVERRECH,VERRECHNR,KZVERTEIL,VERTEILNR,REFLEISTNR,SENDEKOART,KZPREISE,PREISAPLANFIX,"
                      "PROZAPLANFIX,KZREFKTR2",
         "KZVERRECH,VERRECHNR"},
        {"K_VERRTAB", "KALKNR,VERRTABNR,KZBERECH,KZVERRECH,VERRECHNR,KTNR,KOARTNR,ABPERIODE,BISPERIODE", "VERRTABNR"},
        {"K_VERTEIL", "VERTEILNR,POSNR,KTNR,PLANWERT,ISTWERT", "VERTEILNR,POSNR"},
        {"K_BABREPORT", "BEDIENERNAME,BABLISTENNR,BABNR,KTNR,KOARTNR,ISTGES,PLANGES",
         "BEDIENERNAME,BABLISTENNR,BABNR,KTNR,KOARTNR"},
        {"K_JAHRE", "JAHR,VMON,BMON,ZEITRAUM,VGJHR,BGJHR", "JAHR,VGJHR,BGJHR"},
        {"K_BASIS", "LFDNR,ABGERECHBIS,AKTPER,AKTBELEGNR,PPLANART,PFIXSAISON,PVARIATOR,PSAISON,PMONATJAHR", "LFDNR"},
        {"K_VERDICHT", "KTNR,KOARTNR,MONAT,KOSTENDEF,FIXKOST,VARKOST", "KTNR,KOARTNR,MONAT,KOSTENDEF"},
    };
    const MetaCatalog catalog = loadMetaDaten();
    for (const Case& c : cases) {
        const MetaObject* table = catalog.find(reorg::kind::Table, QString::fromLatin1(c.table));
        ASSERT_TRUE(table) << c.table;
        const QStringList columns = columnNames(*table);
        for (const QString& col : QString::fromLatin1(c.columns).split(QLatin1Char(',')))
            EXPECT_TRUE(columns.contains(col)) << c.table << "." << str(col);
        const QStringList key = QString::fromLatin1(c.key).split(QLatin1Char(','));
        bool found = false;
        for (const MetaObject* ix : rowsOfKind(catalog, reorg::kind::Index))
            found = found || (ix->Tablename == table->Name && isUniqueIndex(*ix) && indexFields(*ix) == key);
        EXPECT_TRUE(found) << c.table << " has no unique index on " << c.key;
    }
}

TEST(MetaDaten, OperatorPasswordHoldsAnArgon2idHash)
{
    const MetaCatalog catalog = loadMetaDaten();
    const MetaObject* table = catalog.find(reorg::kind::Table, QStringLiteral("USERTABLE"));
    ASSERT_TRUE(table);
    // Finds the domain of the PASSWORT column, then reads its VARCHAR length from the domain's
    // text.
    QString domain;
    for (const Column& c : tableColumns(*table))
        if (c.name == QLatin1String("PASSWORT"))
            domain = c.definition;
    const MetaObject* d = catalog.find(reorg::kind::Domain, domain);
    ASSERT_TRUE(d) << str(domain);
    // Captures n in AS VARCHAR(n), allowing blanks around each part and any case.
    const auto m = QRegularExpression(QStringLiteral("AS\\s+VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                      QRegularExpression::CaseInsensitiveOption)
                       .match(d->RDB);
    ASSERT_TRUE(m.hasMatch()) << str(d->RDB);
    // libsodium's encoded Argon2id string is at most 128 bytes including its terminator.
    EXPECT_GE(m.captured(1).toInt(), 128);
}

TEST(MetaDaten, AnEmptyDatabaseGetsEveryObjectCreatedByValidStatements)
{
    MetaCatalog catalog = loadMetaDaten();
    // Counts the objects of each kind, to compare later with what the plan creates.
    QHash<QString, int> objects;
    for (const MetaObject& row : catalog.rows())
        ++objects[row.Typ];
    // Against an empty live structure every catalog object differs, so the count equals the
    // catalog size.
    EXPECT_EQ(reorg::CompareStructure(catalog, {}), int(catalog.size()));
    NoDependencies deps;
    const reorg::TodoList todo = reorg::BuildTodoList(catalog, deps, {});
    QHash<QString, int> created;
    for (const reorg::PlannedEntry& p : reorg::PlanTodo(todo, catalog)) {
        ASSERT_TRUE(p.found) << str(p.entry.Name);
        if (p.entry.Typ == reorg::kind::Procedure &&
            (p.entry.Level == reorg::EmptyProcedure || p.entry.Level == reorg::CreateProcedure))
            continue; // the empty-body creation; the full text follows at its own level
        // Every other entry creates its object in exactly one statement, which starts with CREATE,
        // ALTER or DECLARE EXTERNAL FUNCTION.
        ASSERT_EQ(p.steps.size(), 1u) << str(p.entry.Typ) << " " << str(p.entry.Name);
        const QString& sql = p.steps.front().statement;
        ASSERT_FALSE(sql.isEmpty()) << str(p.entry.Name);
        EXPECT_TRUE(sql.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive) ||
                    sql.startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive) ||
                    sql.startsWith(QLatin1String("DECLARE EXTERNAL FUNCTION"), Qt::CaseInsensitive))
            << str(sql);
        ++created[p.entry.Typ];
    }
    // Each kind must be created as often as it has objects; a procedure counts once, at its
    // full-body step.
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        EXPECT_EQ(created.value(it.key()), it.value()) << str(it.key());
}

// The reorganisation creates new procedures with empty bodies first (before domains and tables), then the views,
// then the full bodies in name order; an empty body cannot be selected from.
TEST(MetaDaten, BodiesCanBeCreatedInTheOrderOfTheReorganisation)
{
    const MetaCatalog catalog = loadMetaDaten();
    // Collects procedure names that follow a FROM or JOIN token, which is how a body or a view
    // selects from a procedure.
    auto selectedProcedures = [&](const QString& text) {
        QStringList out;
        const QStringList tokens = reorg::Tokenize(text);
        for (qsizetype i = 0; i + 1 < tokens.size(); ++i)
            if ((tokens[i] == QLatin1String("FROM") || tokens[i] == QLatin1String("JOIN")) &&
                catalog.find(reorg::kind::Procedure, tokens[i + 1]))
                out << tokens[i + 1];
        return out;
    };
    int procedures = 0;
    for (const MetaObject* p : rowsOfKind(catalog, reorg::kind::Procedure)) {
        ++procedures;
        // Only the header, the text before the first whole word AS, is searched, and a BRQ_ found
        // before the procedure's own name does not count.
        const QString header = p->RDB.left(p->RDB.indexOf(QRegularExpression(QStringLiteral("\\bAS\\b"))));
        EXPECT_FALSE(header.contains(QLatin1String("BRQ_"), Qt::CaseInsensitive) &&
                     header.indexOf(QLatin1String("BRQ_"), 0, Qt::CaseInsensitive) >
                         header.indexOf(p->Name, 0, Qt::CaseInsensitive))
            << str(p->Name) << ": a parameter of a BRQ domain does not exist yet when the procedure is created";
        // A procedure may select from itself or from one whose name sorts before its own; P_B may
        // use P_A but not P_C.
        for (const QString& used : selectedProcedures(p->RDB))
            EXPECT_TRUE(used == p->Name || used < p->Name)
                << str(p->Name) << " selects from " << str(used) << ", which gets its body later";
    }
    // More than ten procedures ensures the order check had real input.
    EXPECT_GT(procedures, 10);
    // Views are created before any full body, so none of them may select from a procedure.
    for (const MetaObject* v : rowsOfKind(catalog, reorg::kind::View))
        EXPECT_TRUE(selectedProcedures(v->RDB).isEmpty()) << str(v->Name) << " selects from a procedure";
}

TEST(MetaDaten, DefaultDataNamesColumnsOfTheStructureAndCarriesEveryKey)
{
    const MetaCatalog catalog = loadMetaDaten();
    const QDir folder(metaDatenFolder());
    // Each default data file is read through callbacks: tableDef checks the declared fields,
    // tableBegin sets the current table's columns and key, and row checks each row against them.
    const QStringList files = folder.entryList({QStringLiteral("*.xml")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    int rows = 0;
    for (const QString& file : files) {
        QString table;
        QStringList columns;
        QStringList key;
        exchange::XmlDataHandler handler;
        handler.tableDef = [&](const exchange::XmlTableDef& def) {
            const MetaObject* t = catalog.find(reorg::kind::Table, def.tableName);
            // An ASSERT inside a lambda leaves only that lambda, so the reader goes on and calls
            // the later callbacks.
            ASSERT_TRUE(t) << str(file) << ": " << str(def.tableName);
            const QStringList own = columnNames(*t);
            for (const auto& f : def.fields)
                EXPECT_TRUE(own.contains(f.name.toUpper())) << str(def.tableName) << "." << str(f.name);
        };
        handler.tableBegin = [&](const QString& name) {
            table = name.toUpper();
            const MetaObject* t = catalog.find(reorg::kind::Table, table);
            // An unknown table gives no columns, so every attribute of its rows fails the check
            // below.
            columns = t ? columnNames(*t) : QStringList();
            key.clear();
            for (const MetaObject* ix : rowsOfKind(catalog, reorg::kind::Index))
                if (ix->Tablename == table && isUniqueIndex(*ix) && key.isEmpty())
                    key = indexFields(*ix);
        };
        handler.row = [&](const exchange::XmlRow& row) {
            ++rows;
            // The row mode must be I, U, IU or M.
            EXPECT_TRUE(QStringList({QStringLiteral("I"), QStringLiteral("U"), QStringLiteral("IU"),
                                     QStringLiteral("M")})
                            .contains(row.mode()))
                << str(table);
            for (const auto& [name, value] : row.attributes)
                EXPECT_TRUE(name.toUpper() == QLatin1String("BRQMODUS") || columns.contains(name.toUpper()))
                    << str(table) << "." << str(name);
            // The first key field identifies the row; the others may be empty.
            EXPECT_FALSE(row.value(key.value(0)).isEmpty()) << str(table);
            return true;
        };
        exchange::readXmlDataFile(folder.filePath(file), handler);
    }
    // At least one row must have been read across all files.
    EXPECT_GT(rows, 0);
}
