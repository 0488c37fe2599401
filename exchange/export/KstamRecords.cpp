/*
 * Builds the fixed-width 256-byte records of the cost master file and the account-key lines of its
 * companion file. kindSpans gives each kind's 1-based byte spans. KstamRecordLayout matches those
 * spans to a select's columns once, and record() starts from a blank record, puts the kind letter
 * in byte 0 and writes each value through placedValue (bytes and alignment) and placeInto
 * (clipping into the span). skipsRow decides which rows stay out, and VknLines groups cost-type
 * texts by account key in first-appearance order.
 */
#include "exchange/export/KstamRecords.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Helpers.h"
#include "framework/data/FieldValues.h"

#include <QHash>
#include <cmath>

namespace vamo::exchange::kstam {

char kindLetter(KstamKind kind)
{
    switch (kind) {
    case KstamKind::CostCentre:
        return 'K';
    case KstamKind::CostObject:
        return 'T';
    case KstamKind::CostType:
        return 'A';
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
    return ' ';
}

const std::vector<KstamSpan>& kindSpans(KstamKind kind)
{
    // Function-local statics are built once, so the returned reference stays valid. Byte 1 holds
    // the kind letter, so spans start at 2, and bytes 96 to 157 are never written by any span.
    static const std::vector<KstamSpan> kst{
        {QStringLiteral("KSTNR"), 2, 13},     {QStringLiteral("UEBERKST"), 14, 25}, {QStringLiteral("SUCHNAME"), 26, 35},
        {QStringLiteral("BEZEICH1"), 36, 65}, {QStringLiteral("BEZEICH2"), 66, 95}, {QStringLiteral("VIP"), 158, 177},
    };
    static const std::vector<KstamSpan> ktr{
        {QStringLiteral("KTRNR"), 2, 13},     {QStringLiteral("UEBERKTR"), 14, 25}, {QStringLiteral("SUCHNAME"), 26, 35},
        {QStringLiteral("BEZEICH1"), 36, 65}, {QStringLiteral("BEZEICH2"), 66, 95}, {QStringLiteral("VIP"), 158, 177},
    };
    // Cost types have no parent number and no VIP span; KOARTNR gets only bytes 2 to 8, seven
    // bytes.
    static const std::vector<KstamSpan> koart{
        {QStringLiteral("KOARTNR"), 2, 8},
        {QStringLiteral("SUCHNAME"), 26, 35},
        {QStringLiteral("BEZEICH1"), 36, 65},
        {QStringLiteral("BEZEICH2"), 66, 95},
    };
    switch (kind) {
    case KstamKind::CostCentre:
        return kst;
    case KstamKind::CostObject:
        return ktr;
    case KstamKind::CostType:
        // CostType breaks out to the final return, so a kind outside the enumerators also gets the
        // cost-type spans.
        break;
    }
    return koart;
}

namespace {

// The general number text with "." as decimal separator, whatever the regional settings say.
QString pointFloatText(double value)
{
    QString text = vamo::data::floatText(value);
    // floatText follows the regional decimal separator; with a comma, "12,5" becomes "12.5" here.
    const QChar separator = BasisDefs().formats().DecimalSeparator;
    if (separator != QLatin1Char('.'))
        text.replace(separator, QLatin1Char('.'));
    return text;
}

} // namespace

PlacedValue placedValue(TFieldType type, const QVariant& value)
{
    // Empty bytes make placeInto return early, so the span of a null value stays blank.
    if (value.isNull())
        return {};
    switch (type) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        const double d = value.toDouble();
        // Whole numbers (the usual account numbers) without the general formatting.
        if (d == std::trunc(d) && std::abs(d) < 1e15)
            return {QByteArray::number(qint64(d)), true};
        return {pointFloatText(d).toLatin1(), true};
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
        return {QByteArray::number(value.toLongLong()), true};
    default:
        // The OEM bytes of the text (what AnsiToOem makes of its windows-1252 bytes).
        return {codec::toIbm850(value.userType() == QMetaType::QString ? value.toString()
                                                                       : vamo::data::variantText(value)),
                false};
    }
}

void placeInto(QByteArray& record, int from, int to, const PlacedValue& value)
{
    // The span is inclusive, so 14..25 gives a width of 12.
    const int width = to - from + 1;
    if (width <= 0 || value.bytes.isEmpty())
        return;
    // An overlong right-aligned value such as 13 digits in a 12-byte span keeps its last 12
    // digits; a left-aligned one keeps its first 12 bytes.
    const QByteArray bytes = value.bytes.size() <= width
                                 ? value.bytes
                                 : (value.right ? value.bytes.right(width) : value.bytes.left(width));
    // Converts to a 0-based index. Example: "4711" right-aligned in 2..13 has width 12 and starts
    // at 1 + 12 - 4 = 9, filling 1-based bytes 10 to 13.
    const int start = from - 1 + (value.right ? width - int(bytes.size()) : 0);
    record.replace(start, bytes.size(), bytes);
}

QByteArray blankRecord() { return QByteArray(kRecordLength, ' '); }

QByteArray masterRecord(KstamKind kind, const std::vector<KstamColumn>& columns, const QVariantList& values)
{
    // Matches the columns again on every call; the exporter keeps one KstamRecordLayout per select
    // instead.
    return KstamRecordLayout(kind, columns).record(values);
}

KstamRecordLayout::KstamRecordLayout(KstamKind kind, const std::vector<KstamColumn>& columns) : kind_(kind)
{
    // Each span takes the first column whose name matches without regard to case. A span with no
    // column is left out of placed_, so its bytes stay blank, and placed_ keeps the spans' order.
    for (const KstamSpan& span : kindSpans(kind))
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].name.compare(span.column, Qt::CaseInsensitive) == 0) {
                placed_.push_back({int(c), columns[c].type, span.from, span.to});
                break;
            }
}

QByteArray KstamRecordLayout::record(const QVariantList& values) const
{
    QByteArray record = blankRecord();
    record[0] = kindLetter(kind_);
    for (const Placed& p : placed_)
        if (p.column < values.size())
            placeInto(record, p.from, p.to, placedValue(p.type, values[p.column]));
    return record;
}

bool skipsRow(KstamKind kind, const QString& kzsperren, const QString& kontenart, const QString& kzmorva)
{
    if (kind == KstamKind::CostType) {
        // Cost types are judged only by KONTENART and KZMORVA. Example: " 6" trims to 6 and is
        // skipped, and "n" matches "N" without regard to case.
        if (sStrToInt(kontenart.trimmed()) == 6)
            return true;
        return kzmorva.trimmed().compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0;
    }
    const int sperren = sStrToInt(kzsperren.trimmed());
    // Cost centres and cost objects are skipped only for 1 or 2; other values, including 3, are
    // written.
    return sperren == 1 || sperren == 2;
}

void VknLines::add(const QString& ktnr, const QString& koartText)
{
    // index_ maps a key to its position in keys_ and types_. A key's first appearance appends to
    // all three, so the positions stay in step.
    auto it = index_.constFind(ktnr);
    if (it == index_.constEnd()) {
        it = index_.insert(ktnr, int(keys_.size()));
        keys_ << ktnr;
        types_.emplace_back();
    }
    // A text is appended each time it is added, even when it repeats.
    types_[std::size_t(*it)] << koartText;
}

QByteArray VknLines::text() const
{
    QByteArray out;
    // Example: add("K1","10"), add("K2","20"), add("K1","30") gives "K1=10;30\r\nK2=20\r\n".
    for (qsizetype i = 0; i < keys_.size(); ++i)
        out += codec::toWin1252(keys_[i] + QLatin1Char('=') + types_[std::size_t(i)].join(QLatin1Char(';')))
               + "\r\n";
    return out;
}

QString vknStatement()
{
    // Only keys starting with K or T are read. Grouping by both columns yields each key and
    // cost-type pair once.
    return QStringLiteral("select ktnr,koartnr from k_autobuch where ktnr starting with \"K\" or ktnr starting with "
                          "\"T\" group by ktnr,koartnr");
}

} // namespace vamo::exchange::kstam
