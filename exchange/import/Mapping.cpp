/*
 * Converts an import mapping between three forms: a four-field table (Quelle, autolen, Ziel, TYP),
 * a vector of MappingRow, and the stored FIELDDEF text. defineMappingTable sets the field order
 * that setMappingRows relies on when it appends values by position, so it has to run first, on a
 * closed table. restoreMapping carries saved target choices over to freshly read source columns.
 * The fixed domain and target-name lists are each built once and shared.
 */
#include "exchange/import/Mapping.h"

#include "framework/data/MemTable.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vamo::exchange::import {

void defineMappingTable(TMemTable& table)
{
    // Clearing first leaves exactly these four fields in this order, even when the table had other
    // fields before.
    table.FieldDefs().Clear();
    table.FieldDefs().Add(QStringLiteral("Quelle"), ftString, 50);
    table.FieldDefs().Add(QStringLiteral("autolen"), ftInteger);
    table.FieldDefs().Add(QStringLiteral("Ziel"), ftString, 50);
    table.FieldDefs().Add(QStringLiteral("TYP"), ftString, 50);
}

std::vector<MappingRow> mappingRows(TDataSet& table)
{
    std::vector<MappingRow> rows;
    // An inactive table gives an empty list instead of failing.
    if (!table.Active())
        return rows;
    for (int i = 0; i < table.RecordCount(); ++i) {
        TDataSet::RowScope row(table, i);
        rows.push_back({table.FieldByName(QStringLiteral("Quelle")).AsString(),
                        table.FieldByName(QStringLiteral("autolen")).AsString().toInt(),
                        table.FieldByName(QStringLiteral("Ziel")).AsString(),
                        table.FieldByName(QStringLiteral("TYP")).AsString()});
    }
    return rows;
}

void setMappingRows(TMemTable& table, const std::vector<MappingRow>& rows)
{
    if (!table.Active())
        table.Open();
    table.EmptyTable();
    for (const auto& r : rows)
        table.AppendRecord({r.quelle, r.autolen, r.ziel, r.typ});
    table.First();
}

QString mappingText(const std::vector<MappingRow>& rows)
{
    // No rows give an empty string rather than an empty FIELDDEF element, so parsing it again also
    // gives no rows.
    if (rows.empty())
        return {};
    QString text;
    QXmlStreamWriter xml(&text);
    xml.writeStartElement(QStringLiteral("FIELDDEF"));
    for (const auto& r : rows) {
        xml.writeStartElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("QUELLE"), r.quelle);
        xml.writeAttribute(QStringLiteral("AUTOLEN"), QString::number(r.autolen));
        xml.writeAttribute(QStringLiteral("NAME"), r.ziel);
        xml.writeAttribute(QStringLiteral("TYP"), r.typ);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    return text;
}

std::vector<MappingRow> parseMappingText(const QString& text)
{
    std::vector<MappingRow> rows;
    if (text.trimmed().isEmpty())
        return rows;
    QXmlStreamReader xml(text);
    int depth = 0;
    // On malformed XML, readNext records an error and atEnd turns true, so the loop stops and
    // keeps the rows read before the error.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Every element at depth 2 becomes a row, whatever its name or the root's name; deeper
            // elements are ignored.
            if (depth == 2) {
                MappingRow row;
                for (const auto& a : xml.attributes()) {
                    // Upper-casing the attribute name makes "quelle" and "QUELLE" the same;
                    // unknown attributes are ignored and missing ones keep the defaults.
                    const QString name = a.name().toString().toUpper();
                    const QString value = a.value().toString();
                    if (name == QLatin1String("QUELLE"))
                        row.quelle = value;
                    else if (name == QLatin1String("AUTOLEN"))
                        row.autolen = value.trimmed().toInt();
                    else if (name == QLatin1String("NAME"))
                        row.ziel = value;
                    else if (name == QLatin1String("TYP"))
                        row.typ = value;
                }
                rows.push_back(row);
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return rows;
}

void restoreMapping(std::vector<MappingRow>& current, const std::vector<MappingRow>& saved)
{
    for (const auto& s : saved) {
        // Every string starts with an empty one, so without this skip a saved row with no source
        // would overwrite the first current row.
        if (s.quelle.isEmpty())
            continue;
        for (auto& c : current)
            if (c.quelle.startsWith(s.quelle, Qt::CaseSensitive)) {
                // The whole row is copied, source name included, so a current "Betrag2" takes the
                // quelle "Betrag".
                c = s;
                break;
            }
    }
}

const QStringList& targetDomains()
{
    static const QStringList domains = [] {
        QStringList d{QStringLiteral("BRQ_CHAR1"), QStringLiteral("BRQ_CHAR10"), QStringLiteral("BRQ_CHAR100")};
        // These give BRQ_CHAR11 to BRQ_CHAR19 after BRQ_CHAR100; 3 + 9 + 23 names make 35.
        for (int i = 11; i <= 19; ++i)
            d.append(QStringLiteral("BRQ_CHAR%1").arg(i));
        for (const char* n : {"BRQ_CHAR2", "BRQ_CHAR20", "BRQ_CHAR200", "BRQ_CHAR255", "BRQ_CHAR3", "BRQ_CHAR30",
                              "BRQ_CHAR4", "BRQ_CHAR40", "BRQ_CHAR5", "BRQ_CHAR50", "BRQ_CHAR6", "BRQ_CHAR60",
                              "BRQ_CHAR7", "BRQ_CHAR70", "BRQ_CHAR8", "BRQ_CHAR80", "BRQ_CHAR9", "BRQ_CHAR90",
                              "BRQ_DATE", "BRQ_FLOAT", "BRQ_LONG", "BRQ_MEMO", "BRQ_SHORT"})
            d.append(QString::fromLatin1(n));
        return d;
    }();
    return domains;
}

const QStringList& postingTargetNames()
{
    // Splitting on commas gives the 23 names; the static list is built on the first call.
    static const QStringList names = QStringLiteral(
        "Kst,Ktr,GegenKst,GegenKtr,KontierSL,Kostenart,Belegnummer,Belegtyp,Belegart,Belegdatum,Buchungstext,"
        "SollHaben,Betrag,SollBetrag,HabenBetrag,GegenKonto,Buchungsperiode,SuchnameKoart,BezeichKostenart,"
        "SuchnameKst,BezeichKst,SuchnameKtr,BezeichKtr").split(QLatin1Char(','));
    return names;
}

const QStringList& identTargetNames()
{
    // Splitting gives 10 names.
    static const QStringList names = QStringLiteral(
        "Identnummer,SendeKst,SendeKtr,EmpfangsKst,EmpfangsKtr,Leistungsart,Buchungsdatum,Buchungsperiode,"
        "Buchungstext,Menge").split(QLatin1Char(','));
    return names;
}

} // namespace vamo::exchange::import
