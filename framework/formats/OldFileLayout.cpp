/*
 * Turns fixed-length records of old-generation files into field values, using a layout text. The
 * text's sections run from a "[Name.Beginn]" line to a "[Name.Ende]" line and hold lines of the
 * form name = type, start, …, length. layoutSectionLines cuts a section out, LayoutSection parses
 * its lines into entries, and oldFieldType reads an entry's type code into a kind and width.
 * entryBytes cuts an entry's bytes out of a record, oemText decodes them, and then one of three
 * conversions follows: oldFieldParam, oldFieldKeyText, or oldFieldStagingValue followed by
 * stagingToParam.
 */
#include "framework/formats/OldFileLayout.h"

#include <QWidget> // BasisDefs.h holds a QPointer<QWidget>

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Helpers.h"

#include <QDateTime>
#include <algorithm>
#include <limits>

namespace vamo::exchange {

namespace {

// Blanks and control characters off both ends (old fields are padded with blanks, sometimes with NUL bytes).
QString trimText(const QString& text)
{
    // Code units up to 32 cover blanks, NUL and the other control characters, so NUL padding goes
    // as well.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() <= 32)
        ++from;
    while (to > from && text[to - 1].unicode() <= 32)
        --to;
    return text.mid(from, to - from);
}

QString numberText(double value)
{
    // Gives up to 15 significant digits, with '.' replaced by the configured decimal separator:
    // 1234.5 becomes "1234,5" under a comma separator. Large values can come out in exponent form,
    // such as "1e+16".
    QString text = QString::number(value, 'g', 15);
    const QChar dec = BasisDefs().formats().DecimalSeparator;
    if (dec != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), dec);
    return text;
}

double roundedNumber(const QString& text) { return sRound(QLatin1Char(' '), 2, oldNumber(text)); }

// Never returns. This lets the switch functions below break out of their Memo and Unknown cases
// and end in this call without a return value.
[[noreturn]] void unknownType(const LayoutEntry& entry)
{
    throw EOldField(QStringLiteral("Unbekannter Feldtyp ") + entry.type);
}

// KSTKTR: the kind letter as it stands, then the converted, trimmed number behind it.
QString accountText(const QByteArray& bytes)
{
    // Only the kind letter is decoded from Windows-1252 without OEM conversion; the rest is OEM
    // text, trimmed. The bytes "K  123 " give "K123".
    if (bytes.isEmpty())
        return {};
    return codec::fromWin1252(bytes.left(1)) + trimText(oemText(bytes.mid(1)));
}

bool isBlank(const QString& text) { return trimText(text).isEmpty(); }

} // namespace

OldFieldType oldFieldType(const QString& code)
{
    OldFieldType type;
    type.code = code;
    // Every "BRQ_" is removed first, so "BRQ_CHAR20" and "CHAR20" read alike. CHAR and MFE match
    // in any case and take the digits behind them as width ("char12" gives Char, width 12). The
    // other codes must match exactly in upper case, and any other code leaves the kind at
    // OldFieldType's default.
    QString c = code;
    c.remove(QStringLiteral("BRQ_"));
    const QString upper = c.toUpper();
    if (upper.startsWith(QLatin1String("CHAR"))) {
        type.kind = OldFieldKind::Char;
        type.width = sStrToInt(c.mid(4));
    } else if (upper.startsWith(QLatin1String("MFE"))) {
        type.kind = OldFieldKind::Mfe;
        type.width = sStrToInt(c.mid(3));
    } else if (c == QLatin1String("SHORT")) {
        type.kind = OldFieldKind::Short;
    } else if (c == QLatin1String("LONG")) {
        type.kind = OldFieldKind::Long;
    } else if (c == QLatin1String("FLOAT")) {
        type.kind = OldFieldKind::Float;
    } else if (c == QLatin1String("LFDDAT")) {
        type.kind = OldFieldKind::LfdDat;
    } else if (c == QLatin1String("DATE")) {
        type.kind = OldFieldKind::Date;
    } else if (c == QLatin1String("MEMO")) {
        type.kind = OldFieldKind::Memo;
    } else if (c == QLatin1String("KSTNR")) {
        type.kind = OldFieldKind::KstNr;
    } else if (c == QLatin1String("KTRNR")) {
        type.kind = OldFieldKind::KtrNr;
    } else if (c == QLatin1String("KSTKTR")) {
        type.kind = OldFieldKind::KstKtr;
        type.width = 13;
    }
    return type;
}

QStringList splitLayoutFields(const QString& value)
{
    // Fields end at a comma or at any blank or control character, so "A B" gives "A" and "B".
    // Blanks around fields are skipped, and an empty field between commas is kept ("A,,B" gives
    // "A", "", "B"). A trailing comma adds an empty last field, and an empty or all-blank value
    // gives no fields.
    QStringList fields;
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n && value[i].unicode() <= 32)
        ++i;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && value[i] != QLatin1Char(',') && value[i].unicode() > 32)
            ++i;
        fields << value.mid(start, i - start);
        while (i < n && value[i].unicode() <= 32)
            ++i;
        if (i < n && value[i] == QLatin1Char(',')) {
            ++i;
            while (i < n && value[i].unicode() <= 32)
                ++i;
            if (i >= n)
                fields << QString(); // a trailing comma
        }
    }
    return fields;
}

LayoutEntry parseLayoutEntry(const QString& line)
{
    LayoutEntry entry;
    // Without '=' the whole line is the name, and type, start and length keep their defaults. Of
    // the fields after '=' only the first, second and fourth are used: "KONTO = CHAR10, 5, 0, 10"
    // gives type CHAR10, start 5, length 10. A missing field reaches sStrToInt as an empty string.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    entry.name = trimText(eq < 0 ? line : line.left(eq));
    if (eq < 0)
        return entry;
    const QStringList fields = splitLayoutFields(line.mid(eq + 1));
    entry.type = fields.value(0);
    entry.start = sStrToInt(fields.value(1));
    entry.length = sStrToInt(fields.value(3));
    return entry;
}

QStringList layoutSectionLines(const QStringList& text, const QString& name)
{
    // Marker lines must match whole, ignoring case but not surrounding blanks. Only the first
    // section of that name is collected. A section with no end marker runs to the end of the text,
    // and a name with no begin marker gives an empty list.
    const QString begin = QLatin1Char('[') + name + QLatin1String(".Beginn]");
    const QString end = QLatin1Char('[') + name + QLatin1String(".Ende]");
    QStringList lines;
    bool inside = false;
    for (const QString& line : text) {
        if (!inside) {
            inside = line.compare(begin, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (line.compare(end, Qt::CaseInsensitive) == 0)
            return lines;
        lines << line;
    }
    return inside ? lines : QStringList();
}

LayoutSection::LayoutSection(const QStringList& lines)
{
    // Blank lines are skipped, so the entries keep the order of the non-blank lines.
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        entries_.push_back(parseLayoutEntry(line));
    }
}

LayoutSection LayoutSection::load(const QString& name, const QStringList& text)
{
    return LayoutSection(layoutSectionLines(text, name));
}

const LayoutEntry* LayoutSection::find(const QString& name) const
{
    // The first entry of that name wins, ignoring case. The pointer refers into the section and
    // stays valid only while the section exists unchanged.
    for (const LayoutEntry& e : entries_)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

QStringList LayoutSection::names() const
{
    QStringList list;
    for (const LayoutEntry& e : entries_)
        list << e.name;
    return list;
}

static QByteArray entryBytes(const QByteArray& record, const LayoutEntry& entry, const OldFieldType& type)
{
    // Nothing is cut from an unpositioned entry. Start is 1-based, and Char and Mfe fields are cut
    // to the type's width when that is smaller: CHAR10 at start 5 with length 12 gives
    // record.mid(4, 10). Past the record's end, mid returns fewer bytes or none.
    if (!entry.positioned())
        return {};
    int length = entry.length;
    if ((type.kind == OldFieldKind::Char || type.kind == OldFieldKind::Mfe) && type.width > 0 && length > type.width)
        length = type.width;
    return record.mid(entry.start - 1, length);
}

QByteArray entryBytes(const QByteArray& record, const LayoutEntry& entry)
{
    return entry.positioned() ? entryBytes(record, entry, oldFieldType(entry.type)) : QByteArray();
}

// The OEM bytes are converted to the ANSI code page first, then decoded as Windows-1252.
QString oemText(const QByteArray& bytes) { return codec::fromWin1252(codec::OemToAnsi(bytes)); }

QVariant oldFieldPreset(const OldFieldType& type)
{
    // Numeric kinds start at zero; all others start null.
    switch (type.kind) {
    case OldFieldKind::Short:
    case OldFieldKind::Long:
    case OldFieldKind::LfdDat:
        return 0;
    case OldFieldKind::Float:
        return 0.0;
    default:
        return {};
    }
}

OldParam oldFieldParam(const QByteArray& record, const LayoutEntry& entry)
{
    return oldFieldParam(record, entry, oldFieldType(entry.type));
}

OldParam oldFieldParam(const QByteArray& record, const LayoutEntry& entry, const OldFieldType& type)
{
    const QByteArray bytes = entryBytes(record, entry, type);
    const QString text = oemText(bytes);
    OldParam p;
    // Text kinds are trimmed except Mfe, which keeps its padding. KstNr and KtrNr get a K or T in
    // front.
    switch (type.kind) {
    case OldFieldKind::Char:
        p.value = trimText(text);
        break;
    case OldFieldKind::Mfe:
        p.value = text;
        break;
    case OldFieldKind::Short: {
        const int v = sStrToInt(trimText(text));
        // A Short outside -32768..32767, for example "40000", becomes 0 with a warning that names
        // the field and gives its raw text.
        if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max()) {
            // The column holds 16 bits: a larger number is not taken over rather than wrapped.
            p.value = 0;
            p.warning = QStringLiteral(" => Fehlerhafte Zahl nicht übernommen ") + entry.name + QStringLiteral(" = ") + text;
        } else {
            p.value = v;
        }
        break;
    }
    case OldFieldKind::Long:
        p.value = sStrToInt(trimText(text));
        break;
    case OldFieldKind::Float:
        p.value = roundedNumber(text);
        break;
    case OldFieldKind::LfdDat:
        p.value = LfdDatToMonthNumber(text);
        break;
    case OldFieldKind::Date:
        // A blank date gives a null value without a warning. An unreadable date also leaves the
        // value null and only warns, unlike the staging path, which throws.
        if (!isBlank(text)) {
            const QDateTime d = parseOldDate(trimText(text));
            if (d.isValid())
                p.value = d;
            else
                p.warning = QStringLiteral(" => Fehlerhaftes Datum nicht übernommen ") + entry.name + QStringLiteral(" = ") + text;
        }
        break;
    case OldFieldKind::Memo:
        p.value = text;
        p.blob = true;
        break;
    case OldFieldKind::KstNr:
        p.value = QLatin1Char('K') + trimText(text);
        break;
    case OldFieldKind::KtrNr:
        p.value = QLatin1Char('T') + trimText(text);
        break;
    case OldFieldKind::KstKtr:
        p.value = accountText(bytes);
        break;
    case OldFieldKind::Unknown:
        unknownType(entry);
    }
    return p;
}

QString oldFieldKeyText(const QByteArray& record, const LayoutEntry& entry)
{
    const OldFieldType type = oldFieldType(entry.type);
    const QByteArray bytes = entryBytes(record, entry);
    const QString text = oemText(bytes);
    // The numeric kinds give their trimmed text, and Float is rounded and written with the
    // configured decimal separator. A blank Date becomes two double-quote characters rather than
    // an empty string. Memo and unknown types have no key text and throw.
    switch (type.kind) {
    case OldFieldKind::Char:
    case OldFieldKind::Mfe:
    case OldFieldKind::Short:
    case OldFieldKind::Long:
    case OldFieldKind::LfdDat:
    case OldFieldKind::KstNr:
    case OldFieldKind::KtrNr:
        return trimText(text);
    case OldFieldKind::Float:
        return numberText(roundedNumber(text));
    case OldFieldKind::Date:
        return isBlank(text) ? QStringLiteral("\"\"") : trimText(text);
    case OldFieldKind::KstKtr:
        return accountText(bytes);
    case OldFieldKind::Memo:
    case OldFieldKind::Unknown:
        break;
    }
    unknownType(entry);
}

QVariant oldFieldStagingValue(const QByteArray& record, const LayoutEntry& entry)
{
    const OldFieldType type = oldFieldType(entry.type);
    const QByteArray bytes = entryBytes(record, entry);
    const QString text = oemText(bytes);
    switch (type.kind) {
    case OldFieldKind::Char:
        return trimText(text);
    case OldFieldKind::Mfe:
        return text;
    case OldFieldKind::Short:
    case OldFieldKind::Long:
        // Blank Short and Long fields become null here, and neither is range-checked; the Short
        // check waits for stagingToParam. LfdDat stays as its trimmed text, not the month number.
        return isBlank(text) ? QVariant() : QVariant(sStrToInt(trimText(text)));
    case OldFieldKind::Float:
        return roundedNumber(text);
    case OldFieldKind::LfdDat:
        return trimText(text);
    case OldFieldKind::Date: {
        if (isBlank(text))
            return {};
        const QDateTime d = parseOldDate(trimText(text));
        if (!d.isValid())
            throw EOldField(QLatin1Char('\'') + trimText(text) + QStringLiteral("' ist kein gültiges Datum"));
        return d;
    }
    case OldFieldKind::KstNr:
        return QString(QLatin1Char('K') + trimText(text));
    case OldFieldKind::KtrNr:
        return QString(QLatin1Char('T') + trimText(text));
    case OldFieldKind::KstKtr:
        return accountText(bytes);
    case OldFieldKind::Memo:
    case OldFieldKind::Unknown:
        break;
    }
    unknownType(entry);
}

OldParam stagingToParam(const QVariant& value, const LayoutEntry& entry)
{
    const OldFieldType type = oldFieldType(entry.type);
    OldParam p;
    switch (type.kind) {
    case OldFieldKind::Char:
    case OldFieldKind::Mfe:
    case OldFieldKind::LfdDat:
    case OldFieldKind::Memo:
    case OldFieldKind::KstNr:
    case OldFieldKind::KtrNr:
    case OldFieldKind::KstKtr:
        // A null staging value becomes a null string, and only Memo is marked as a blob.
        p.value = value.isNull() ? QString() : value.toString();
        p.blob = type.kind == OldFieldKind::Memo;
        return p;
    case OldFieldKind::Short: {
        const int v = value.toInt();
        if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max()) {
            p.value = 0;
            p.warning = QStringLiteral(" => Fehlerhafte Zahl nicht übernommen ") + entry.name + QStringLiteral(" = ") + value.toString();
        } else {
            p.value = v;
        }
        return p;
    }
    case OldFieldKind::Long:
        p.value = value.toInt();
        return p;
    case OldFieldKind::Float:
        p.value = sRound(QLatin1Char(' '), 2, value.toDouble());
        return p;
    case OldFieldKind::Date: {
        if (value.isNull())
            return p;
        // A value that already holds a date or date-time passes through unchanged. Only other
        // values are parsed as text, and one that cannot be read throws with the field's name.
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
            p.value = value.toDateTime();
            return p;
        }
        const QDateTime d = parseOldDate(trimText(value.toString()));
        if (!d.isValid())
            throw EOldField(QStringLiteral("Datum Umwandlungs-Fehler Feldname :") + entry.name);
        p.value = d;
        return p;
    }
    case OldFieldKind::Unknown:
        break;
    }
    unknownType(entry);
}

QDateTime parseOldDate(const QString& text)
{
    const QString t = trimText(text);
    // The date part is what stands before the first blank; it must be three groups of 1 to 4
    // digits split by dots, day first. A year of one or two digits below 71 gets 2000 added,
    // others 1900: "5.3.99 7:30" gives 5 March 1999, 07:30, and "1.1.70" gives 1 January 2070.
    // QDate refuses impossible days such as 31.02.2020. A time part must read as H:mm:ss or H:mm,
    // and any failure gives an invalid QDateTime.
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? t : t.left(blank);
    const QString timePart = blank < 0 ? QString() : trimText(t.mid(blank + 1));
    const QStringList parts = datePart.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    for (const QString& p : parts)
        if (p.isEmpty() || p.size() > 4 || !std::all_of(p.begin(), p.end(), [](QChar c) { return c.isDigit(); }))
            return {};
    int year = parts[2].toInt();
    if (parts[2].size() <= 2)
        year += year < 71 ? 2000 : 1900;
    const QDate date(year, parts[1].toInt(), parts[0].toInt());
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        time = QTime::fromString(timePart, QStringLiteral("H:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(timePart, QStringLiteral("H:mm"));
        if (!time.isValid())
            return {};
    }
    return QDateTime(date, time);
}

QString LfdDatToMonthNumber(const QString& text)
{
    // The month comes from the first two characters and the year from the four starting at the
    // fourth, so the third is skipped: "03.1999" gives 3 + 12 × 1999 = 23991, a number that grows
    // by one each month.
    const int month = sStrToInt(text.mid(0, 2));
    const int year = sStrToInt(text.mid(3, 4));
    return QString::number(month + 12 * year);
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonthOf(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1..12 gives 0 instead of indexing past the table; February gets a 29th day
    // in leap years.
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

double oldNumber(const QString& text)
{
    QString t = trimText(text);
    // Only the first comma becomes a decimal point: "  12,50 " gives 12.5. An empty or blank text
    // gives 0 without calling sStrToFloat.
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0)
        t[comma] = QLatin1Char('.');
    if (t.isEmpty())
        return 0;
    return sStrToFloat(t);
}

} // namespace vamo::exchange
