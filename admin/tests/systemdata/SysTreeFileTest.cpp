/*
 * Tests readSysTreeFile, both on the shipped German tree file in the metadata folder and on a
 * small hand-written XML file. On the shipped file it checks that every setting the program reads
 * is present with the default its reader uses. Each of those settings other than a '#' placeholder
 * must carry a name and an info text, no field name may appear twice regardless of case, and every
 * "B" setting must default to JA or NEIN. The small file shows that attribute names are matched
 * without regard to case, that absent attributes read as empty strings, and that a missing file
 * throws EFileError.
 */
#include "admin/systemdata/SysTreeFile.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "framework/core/Errors.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

namespace vamo::systemdata {
namespace {

std::vector<SysTreeEntry> shipped()
{
    // The file name is derived from the language code, so this reads the "DEU" variant.
    return readSysTreeFile(QDir(metadaten::metaDatenFolder()).filePath(sysTreeFileName(QStringLiteral("DEU"))));
}

// The defaults are what the readers do when the line is missing.
TEST(SystemdatenFile, TheShippedTreeHoldsEverySettingTheProgramReadsWithItsReadersDefault)
{
    const std::vector<SysTreeEntry> rows = shipped();
    const std::vector<std::pair<QString, QString>> expected{
        {"KzILVAbgrenzungKomplett", "JA"}, {"KzImportGesperrteKTAnichtLöschen", "NEIN"}, {"KALK.EK", ""},
        {"VonDebitor", ""}, {"BisDebitor", ""}, {"VonKreditor", ""}, {"BisKreditor", ""},
        {"#EPreis#", ""}, {"#EPreisLager#", ""}, {"Serien.Belegarten", "*"}, {"Chargen.Belegarten", ""}};
    for (const auto& [name, def] : expected) {
        // The lookup compares exactly, so a case change in the shipped file fails here, not only
        // in the duplicate check below.
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const SysTreeEntry& e) { return e.fieldName == name; });
        ASSERT_NE(it, rows.end()) << name.toStdString();
        EXPECT_EQ(it->defaultValue, def) << name.toStdString();
        if (!name.startsWith(u'#')) {
            EXPECT_FALSE(it->name.isEmpty() || it->info.isEmpty()) << name.toStdString();
        }
    }
    // Names are compared upper-cased, so "KzA" and "KZA" would count as duplicates. Header rows
    // with an empty field name are skipped because several may exist.
    QSet<QString> names;
    for (const SysTreeEntry& e : rows) {
        if (e.fieldName.isEmpty())
            continue;
        EXPECT_FALSE(names.contains(e.fieldName.toUpper())) << e.fieldName.toStdString();
        names.insert(e.fieldName.toUpper());
    }
    // Yes/no settings hold a value the form writes.
    for (const SysTreeEntry& e : rows) {
        if (e.typ == QLatin1String("B")) {
            EXPECT_TRUE(e.defaultValue == QLatin1String("JA") || e.defaultValue == QLatin1String("NEIN"));
        }
    }
}

TEST(SystemdatenFile, RowsAreReadOncePerTableDefinitionAndAMissingFileThrows)
{
    test::TempDir dir;
    // The METADATEN part only declares table S, and the rows come from DATEN. The first row spells
    // "fieldname" in lower case and the second "FieldName", yet both are read. Level1 fills the
    // level field.
    const QString path = dir.write(QStringLiteral("t.txt"),
                                   "<?xml version=\"1.0\" encoding=\"windows-1252\"?><BRQDATEN><METADATEN>"
                                   "<Table TableName=\"S\"><FIELDDEF/></Table></METADATEN><DATEN><Table>"
                                   "<ROW fieldname=\"A\" NAME=\"Eins\" Level1=\"1\" Typ=\"B\" DefaultValue=\"NEIN\"/>"
                                   "<ROW FieldName=\"B\"/></Table></DATEN></BRQDATEN>");
    const std::vector<SysTreeEntry> rows = readSysTreeFile(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].fieldName, QStringLiteral("A"));
    EXPECT_EQ(rows[0].name, QStringLiteral("Eins"));
    EXPECT_EQ(rows[0].level, QStringLiteral("1"));
    // The second row gives only its field name, so every other field stays empty.
    EXPECT_EQ(rows[1].defaultValue, QString());
    EXPECT_THROW(readSysTreeFile(dir.file(QStringLiteral("fehlt.txt"))), EFileError);
}

} // namespace
} // namespace vamo::systemdata
