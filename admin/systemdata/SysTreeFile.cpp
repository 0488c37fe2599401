/*
 * Locates and reads the settings tree file of a language. The name is built from the language, and
 * the path is looked up first below the program folder and then in the shipped folder. The file's
 * data rows are turned into SysTreeEntry values.
 */
#include "admin/systemdata/SysTreeFile.h"

#include "framework/core/Paths.h"
#include "framework/formats/XmlDataReader.h"

namespace vamo::systemdata {

// For example, "DE" gives "SysTree.DE.txt".
QString sysTreeFileName(const QString& sprache) { return QStringLiteral("SysTree.") + sprache + QStringLiteral(".txt"); }

QString sysTreeFilePath(const QString& exePath, const QString& sprache)
{
    const QString relative = QStringLiteral("MetaDaten/") + sysTreeFileName(sprache);
    // With an empty program path, the data root is the first place searched and also the fallback
    // path.
    const QString base = exePath.isEmpty() ? paths::dataRoot() : paths::fromStored(exePath);
    return paths::lookup({base, paths::shippedDir()}, relative).value_or(paths::join(base, relative));
}

std::vector<SysTreeEntry> readSysTreeFile(const QString& path)
{
    std::vector<SysTreeEntry> rows;
    int definitions = 0;
    exchange::XmlDataHandler handler;
    handler.tableDef = [&definitions](const exchange::XmlTableDef&) { ++definitions; };
    handler.row = [&rows](const exchange::XmlRow& row) {
        SysTreeEntry e;
        e.fieldName = row.value(u"FieldName");
        e.name = row.value(u"Name");
        e.level = row.value(u"Level1");
        e.typ = row.value(u"Typ");
        e.defaultValue = row.value(u"DefaultValue");
        e.listValues = row.value(u"ListValues");
        e.info = row.value(u"Info");
        e.info2 = row.value(u"Info2");
        e.hilfe = row.value(u"Hilfe");
        rows.push_back(std::move(e));
        return true;
    };
    exchange::readXmlDataFile(path, handler);
    // The rows are collected once while reading and then copied once per table definition, so a
    // file without a definition yields no entries.
    std::vector<SysTreeEntry> out;
    for (int i = 0; i < definitions; ++i)
        out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

} // namespace vamo::systemdata
