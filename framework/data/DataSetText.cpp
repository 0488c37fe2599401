/*
 * Converts a TDataSet to and from a Windows-1252 text format. The first line is a header of
 * name=type cells, and each later line holds one record. Every cell is closed by the cell-end
 * byte, and every line by the line-end byte plus CR LF. dataSetBytes writes the header, then walks
 * the set from First to Eof with controls switched off. BytesToMemTable parses the header, builds
 * field defs when the table is closed, then appends one record per line and fills it column by
 * column. typeLetter decides which fields the text carries, encodeCell refuses values that would
 * break the layout, setCell turns cell text back into field values, and NextKeyOfType computes a
 * following key.
 */
#include "framework/data/DataSetText.h"

#include "framework/core/Codec.h"
#include "framework/core/Helpers.h"
#include "framework/data/DataSet.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"

namespace {

// Delimiters are single bytes, so values are checked after Windows-1252 encoding.
constexpr char kCellEnd = char(0xA6);
constexpr char kLineEnd = char(0xFF);

// The header letter of a field type, empty for types the text does not carry.
QString typeLetter(const TField& f, bool fielddefs = false)
{
    switch (f.DataType()) {
    case ftString:
    case ftFixedChar:
    // A ftString of size 20 writes C20 in the plain form and C21 in the field-def form.
    case ftWideString: return QStringLiteral("C%1").arg(f.Size() + (fielddefs ? 1 : 0));
    // AutoInc appears only in the field-def form; in the plain form its header and data cells stay
    // empty.
    case ftAutoInc: return fielddefs ? QStringLiteral("A") : QString();
    case ftSmallint:
    case ftWord: return QStringLiteral("S");
    case ftInteger: return QStringLiteral("I");
    case ftBoolean: return QStringLiteral("B");
    case ftFloat:
    case ftCurrency: return QStringLiteral("F");
    case ftDate:
    case ftTime:
    case ftDateTime: return QStringLiteral("D");
    case ftMemo:
    case ftFmtMemo: return QStringLiteral("M");
    // Types without a letter still get an empty cell, so column positions line up.
    default: return {};
    }
}

QByteArray encodeCell(const QString& text, const TDataSet& ds, const TField& f, bool firstColumn)
{
    const QByteArray bytes = vamo::codec::toWin1252(text);
    if (bytes.contains(kCellEnd) || bytes.contains(kLineEnd))
        throw EDataSetTextError(
            QStringLiteral("Der Wert von Feld '%1' enthält ein Trennzeichen (¦ oder ÿ) und kann nicht als "
                           "Datenmengentext gespeichert werden")
                .arg(f.FieldName()));
    // The reader skips CR, LF and line-end bytes after each line end, so a leading line break in
    // the first column would be eaten on reading.
    if (firstColumn && (bytes.startsWith('\r') || bytes.startsWith('\n')))
        throw EDataSetTextError(
            QStringLiteral("Der Wert von Feld '%1' beginnt mit einem Zeilenumbruch und kann als erste Spalte "
                           "nicht als Datenmengentext gespeichert werden")
                .arg(f.FieldName()));
    return bytes;
}

void setCell(TField& f, const QString& text)
{
    try {
        const TFieldType t = f.DataType();
        // Text types take the cell as it is, so an empty cell gives an empty string, not null.
        if (isStringType(t) || t == ftMemo || t == ftFmtMemo || t == ftWideMemo) {
            f.SetValue(text);
        } else if (text.isEmpty() && (t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc ||
                                      t == ftBoolean || t == ftFloat || t == ftCurrency)) {
            f.SetValue(QVariant()); // an empty cell is a null value
        } else if (t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc) {
            f.SetValue(sStrToInt(text));
        } else if (t == ftBoolean) {
            // Only "1" is true; any other text, "0" included, is false.
            f.SetValue(text == QLatin1String("1"));
        } else if (t == ftFloat || t == ftCurrency) {
            f.SetValue(sStrToFloat(text));
        } else if (t == ftDate || t == ftTime || t == ftDateTime) {
            const QDateTime d = text.isEmpty() ? QDateTime() : sStrToDate(text);
            // Empty or unparseable date text becomes null.
            f.SetValue(d.isValid() ? QVariant(d) : QVariant());
        }
    } catch (const EVamo&) {
        // A value the field cannot take (out of its range, a read-only field) leaves it as it is.
    }
}

} // namespace

static QByteArray dataSetBytes(TDataSet& ds, bool fielddefs)
{
    ds.CheckActive();
    // Controls stay off during the walk; the cursor is left at Eof.
    ControlsOff off(ds);
    QByteArray out;
    const int n = ds.FieldCount();
    for (int i = 0; i < n; ++i) {
        const TField& f = *ds.Fields(i);
        const QString letter = typeLetter(f, fielddefs);
        // Typed fields write name=letter; others write only the closing byte.
        if (!letter.isEmpty())
            out += encodeCell(f.FieldName() + QLatin1Char('=') + letter, ds, f, false);
        out += kCellEnd;
    }
    out += kLineEnd;
    out += "\r\n";
    ds.First();
    while (!ds.Eof()) {
        for (int i = 0; i < n; ++i) {
            const TField& f = *ds.Fields(i);
            if (f.DataType() == ftBoolean) {
                // Booleans are written as 1 or 0, and a null one as an empty cell.
                if (!f.IsNull())
                    out += f.AsBoolean() ? '1' : '0';
            }
            else if (!typeLetter(f, fielddefs).isEmpty())
                out += encodeCell(f.AsString(), ds, f, i == 0);
            out += kCellEnd;
        }
        out += kLineEnd;
        out += "\r\n";
        ds.Next();
    }
    return out;
}

QByteArray DataSetToBytes(TDataSet& ds) { return dataSetBytes(ds, false); }

QByteArray DataSetToFielddefs(TDataSet& ds) { return dataSetBytes(ds, true); }

QString DataSetToText(TDataSet& ds) { return vamo::codec::fromWin1252(DataSetToBytes(ds)); }

void BytesToMemTable(TMemTable& table, QByteArrayView text, bool append)
{
    ControlsOff off(table);
    // Without a line-end byte the whole text is header and no records are read.
    const qsizetype headerEnd = text.indexOf(kLineEnd);
    const QByteArrayView header = headerEnd < 0 ? text : text.first(headerEnd);
    // Header cells: every 0xA6 ends one; bytes after the last one are ignored.
    QStringList names;
    QStringList types;
    for (qsizetype start = 0, i = 0; i < header.size(); ++i) {
        if (header[i] != kCellEnd)
            continue;
        const QString cell = vamo::codec::fromWin1252(header.sliced(start, i - start));
        const int eq = cell.indexOf(QLatin1Char('='));
        // A cell without '=' gives an empty name, so its column is kept but never filled.
        names << (eq < 0 ? QString() : cell.left(eq));
        types << (eq < 0 ? QString() : cell.mid(eq + 1));
        start = i + 1;
    }
    // Field defs are rebuilt only for a closed table; an open table keeps its fields and cells are
    // matched by name. Unknown letters and repeated names are dropped.
    if (!table.Active()) {
        table.FieldDefs().Clear();
        for (int i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            const QString& type = types[i];
            if (name.isEmpty() || type.isEmpty() || table.FieldDefs().IndexOf(name) >= 0)
                continue;
            switch (type[0].unicode()) {
            case 'C': {
                QString digits;
                // At most three digits are read: C255 gives size 255, C1000 gives 100.
                for (int k = 1; k < type.size() && k <= 3 && type[k].isDigit(); ++k)
                    digits += type[k];
                table.FieldDefs().Add(name, ftString, digits.toInt());
                break;
            }
            case 'S': table.FieldDefs().Add(name, ftSmallint); break;
            case 'I': table.FieldDefs().Add(name, ftInteger); break;
            case 'A': table.FieldDefs().Add(name, ftAutoInc); break;
            case 'B': table.FieldDefs().Add(name, ftBoolean); break;
            case 'F': table.FieldDefs().Add(name, ftFloat); break;
            // Every D becomes ftDateTime and every F ftFloat, whatever the source type was.
            case 'D': table.FieldDefs().Add(name, ftDateTime); break;
            case 'M': table.FieldDefs().Add(name, ftMemo); break;
            default: break;
            }
        }
        table.CreateTable();
        table.Open();
    }
    table.SetFiltered(false);
    if (!append)
        table.EmptyTable();
    if (headerEnd >= 0) {
        std::vector<TField*> columns;
        for (const QString& name : names)
            columns.push_back(name.isEmpty() ? nullptr : table.FindField(name));
        auto skipLineEnd = [&](qsizetype i) {
            while (i < text.size() && (text[i] == '\r' || text[i] == '\n' || text[i] == kLineEnd))
                ++i;
            return i;
        };
        // Blank lines and repeated line-end bytes are skipped, so they create no records.
        qsizetype cellStart = skipLineEnd(headerEnd + 1);
        int column = 0;
        for (qsizetype i = cellStart; i < text.size(); ++i) {
            const char b = text[i];
            if (b == kLineEnd) {
                // A line end posts the record of that line; a line with no cell-end byte appends
                // nothing.
                if (table.State() == dsEdit || table.State() == dsInsert)
                    table.Post();
                column = 0;
                i = skipLineEnd(i + 1) - 1;
                cellStart = i + 1;
            } else if (b == kCellEnd) {
                // The first cell of a line appends a record; cells beyond the header's count are
                // ignored.
                if (column < int(columns.size())) {
                    if (column == 0)
                        table.Append();
                    if (TField* f = columns[column])
                        setCell(*f, vamo::codec::fromWin1252(text.sliced(cellStart, i - cellStart)));
                }
                ++column;
                cellStart = i + 1;
            }
        }
    }
    table.First();
}

void TextToMemTable(TMemTable& table, const QString& text, bool append)
{
    BytesToMemTable(table, vamo::codec::toWin1252(text), append);
}

QString NextKeyOfType(const QString& text, TFieldType type, int step)
{
    // A zero step becomes one: "41" as ftInteger gives "42".
    if (step == 0)
        step = 1;
    switch (type) {
    case ftSmallint:
    case ftInteger:
    // Integer types add the step in 64 bits; types other than integer and float go to sNextKey,
    // which is not given the step.
    case ftWord: return QString::number(qlonglong(sStrToInt(text)) + step);
    case ftFloat:
    case ftCurrency: return vamo::data::floatText(sStrToFloat(text) + step);
    default: return sNextKey(text);
    }
}
