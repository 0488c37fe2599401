/*
 * Reads and writes the definition text of additional fields, one "NAME=values" line each, and
 * checks a field before it is taken over. On reading, the value list goes through sMaskSpecial
 * with false; on writing, it goes through with true.
 */
#include "admin/numberranges/AdditionalFields.h"

#include "framework/core/Helpers.h"

namespace vamo::numberranges {

// Built once. It holds BRQ_CHAR1 to BRQ_CHAR20 (20), BRQ_CHAR30 to BRQ_CHAR100 in steps of ten
// (8), BRQ_CHAR200 and BRQ_CHAR255 (2), and six other domains: 36 in all.
const QStringList& fieldDomains()
{
    static const QStringList domains = [] {
        QStringList d;
        for (int i = 1; i <= 20; ++i)
            d << QStringLiteral("BRQ_CHAR%1").arg(i);
        for (int i = 30; i <= 100; i += 10)
            d << QStringLiteral("BRQ_CHAR%1").arg(i);
        d << QStringLiteral("BRQ_CHAR200") << QStringLiteral("BRQ_CHAR255") << QStringLiteral("BRQ_SHORT")
          << QStringLiteral("BRQ_LONG") << QStringLiteral("BRQ_FLOAT") << QStringLiteral("BRQ_DATE")
          << QStringLiteral("BRQ_MEMO") << QStringLiteral("BRQ_BINARY");
        return d;
    }();
    return domains;
}

// Trims and upper-cases first, so " brq_long " counts as a domain.
bool isFieldDomain(const QString& typ) { return fieldDomains().contains(typ.trimmed().toUpper()); }

std::vector<AdditionalField> parseAdditionalFields(const QString& definition, const QHash<QString, QString>& columnDomains)
{
    std::vector<AdditionalField> fields;
    // Lines may end in CRLF or LF; a trailing '\r' is dropped.
    for (QString line : definition.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf(u'=');
        // Blank lines are skipped, as are lines with no '=' (eq is -1) or with nothing before it
        // (eq is 0, as in "=x").
        if (line.trimmed().isEmpty() || eq <= 0)
            continue;
        QStringList values;
        sSplitQuoted(line.mid(eq + 1), u',', values, false);
        AdditionalField f;
        f.feldname = line.left(eq).trimmed();
        f.bezeichnung = values.value(0);
        // A table column of the same name, looked up in upper case ("Kunde" as KUNDE), wins over
        // the stored type; missing values further on are empty.
        f.typ = columnDomains.value(f.feldname.toUpper(), values.value(1));
        f.breite = values.value(2);
        f.nk = values.value(3);
        f.eingabe = values.value(4);
        f.wertebereich = sMaskSpecial(values.value(5), false);
        fields.push_back(std::move(f));
    }
    return fields;
}

QString formatAdditionalFields(const std::vector<AdditionalField>& fields)
{
    QStringList lines;
    for (const AdditionalField& f : fields)
        lines << QStringLiteral("%1=\"%2\",%3,%4,%5,%6,%7")
                     .arg(f.feldname, f.bezeichnung, f.typ, f.breite, f.nk, f.eingabe, sMaskSpecial(f.wertebereich, true));
    // Lines are joined with CRLF, and the whole text is trimmed.
    return lines.join(QStringLiteral("\r\n")).trimmed();
}

// The type is checked before it is normalised. The field is then changed (type, decimals, width)
// even when a duplicate name is refused afterwards. A BRQ_DATE of width "12" becomes "10". Names
// match after trimming without regard to case, so "Farbe" and " FARBE" clash.
std::optional<FieldRefusal> normaliseField(AdditionalField& field, const std::vector<AdditionalField>& others)
{
    if (!isFieldDomain(field.typ))
        return FieldRefusal::InvalidType;
    field.typ = field.typ.trimmed().toUpper();
    if (field.typ != QLatin1String("BRQ_FLOAT"))
        field.nk.clear();
    if (field.typ == QLatin1String("BRQ_DATE")) {
        static const QStringList widths{QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("16"), QStringLiteral("19")};
        if (!widths.contains(field.breite.trimmed()))
            field.breite = QStringLiteral("10");
    }
    for (const AdditionalField& o : others)
        if (o.feldname.trimmed().compare(field.feldname.trimmed(), Qt::CaseInsensitive) == 0)
            return FieldRefusal::Duplicate;
    return std::nullopt;
}

} // namespace vamo::numberranges
