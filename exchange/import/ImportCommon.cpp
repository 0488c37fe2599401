/*
 * Holds helpers shared by the importers: value conversion, reading the current definition's fields
 * and flags, picking the mapping rows with a target, and reading source fields as null-for-blank
 * texts. sourceFields and activeMappingRows give vectors of the same order, which the importers
 * walk together index by index.
 */
#include "exchange/import/ImportCommon.h"

#include "exchange/import/SourceNumber.h"

#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSet.h"

#include <algorithm>

namespace vamo::exchange::import {

QVariant convertedValue(ValueKind kind, const QString& text)
{
    const QString t = text.trimmed();
    switch (kind) {
    case ValueKind::Integer: {
        bool ok = false;
        // The number is read from the trimmed text, while the error quotes the text as given.
        const int v = t.toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' ist keine ganze Zahl").arg(text));
        return v;
    }
    case ValueKind::Float: {
        const std::optional<double> v = sourceNumber(t);
        if (!v)
            throw EConvertError(QStringLiteral("'%1' %2").arg(text, sourceNumberRefusal(t)));
        return *v;
    }
    case ValueKind::Date: {
        const QDateTime d = sStrToDate(t);
        if (!d.isValid())
            throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
        return d.date();
    }
    case ValueKind::Text:
        // Text values are returned untrimmed.
        return text;
    }
    return text;
}

QString definitionField(ImportRun& run, const QString& name)
{
    TDataSet& defs = run.definitions();
    const TField* f = defs.FindField(name);
    // A missing field, an inactive definition set or an empty one each give a null QString.
    return f && defs.Active() && !defs.IsEmpty() ? f->AsString() : QString();
}

bool definitionFlagOn(ImportRun& run, const QString& name)
{
    // Only "1" after trimming counts as on; "2" or "ja" are off.
    return run.DefinitionFlag(name).trimmed() == QLatin1String("1");
}

std::vector<MappingRow> activeMappingRows(TDataSet& mapping)
{
    std::vector<MappingRow> rows;
    for (MappingRow& r : mappingRows(mapping))
        if (!r.ziel.trimmed().isEmpty()) {
            // The kept rows carry the trimmed Ziel, so lookups by Ziel match the record's keys.
            r.ziel = r.ziel.trimmed();
            rows.push_back(r);
        }
    return rows;
}

QString sourceValue(TDataSet& source, const QString& column)
{
    return sourceValue(source.FindField(column));
}

QString sourceValue(const TField* f)
{
    if (!f)
        return {};
    // A null field reads as an empty text.
    QString text = f->AsString();
    // An empty text also counts as blank, so "" and "   " both become a null QString that callers
    // test with isNull.
    const bool blank = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
    return blank ? QString() : text;
}

std::vector<const TField*> sourceFields(TDataSet& source, const std::vector<MappingRow>& rows)
{
    std::vector<const TField*> fields;
    fields.reserve(rows.size());
    for (const MappingRow& row : rows)
        fields.push_back(source.FindField(row.quelle));
    return fields;
}

void appendLine(QString& detail, const QString& text)
{
    // Lines are separated by a newline, with none before the first line.
    if (!detail.isEmpty())
        detail += QLatin1Char('\n');
    detail += text;
}

QString yesNoText(bool flag, const char* yesKey, const char* noKey)
{
    return flag ? sTranslate(QStringLiteral("Ja"), QString::fromLatin1(yesKey))
                : sTranslate(QStringLiteral("Nein"), QString::fromLatin1(noKey));
}

QString fmt(const char* text, const char* key, const QVariantList& args)
{
    // The text is read as UTF-8 for its umlauts, while the key is read as Latin-1.
    return sTranslateFmt(QString::fromUtf8(text), QString::fromLatin1(key), args);
}

} // namespace vamo::exchange::import
