#include "exchange/import/InterfaceFiles.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/formats/FixedRecordFile.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace vamo::exchange::import {

namespace {

// The text of the 1-based positions from..to of a decoded record (one character per byte), trimmed.
QString span(const QString& record, int from, int to)
{
    return record.mid(from - 1, to - from + 1).trimmed();
}

QChar at(const QByteArray& record, int position)
{
    return position <= record.size() ? QChar::fromLatin1(record[position - 1]) : QLatin1Char(' ');
}

// A value that does not fit its column or is no number: the record is not stored.
[[noreturn]] void refuseField(const QString& column, const QString& text, const QString& why)
{
    throw EConvertError(QStringLiteral("Feld \"%1\": \"%2\" %3").arg(column, text, why));
}

int columnWidth(const std::vector<InterfaceColumn>& columns, const QString& name)
{
    for (const InterfaceColumn& c : columns)
        if (c.name == name)
            return c.width;
    return 0;
}

// The text of an amount with its thousands separators removed and "." as its decimal point, so that the tolerant
// parse reads the number the text writes. A text with one separator only (at most once) is handed on as it is; a
// text whose separators do not group its integer digits by three is refused.
QString amountText(const QString& column, const QString& text)
{
    const qsizetype dots = text.count(QLatin1Char('.'));
    const qsizetype commas = text.count(QLatin1Char(','));
    QChar group;
    qsizetype decimal = -1;
    if (dots > 0 && commas > 0) {
        decimal = std::max(text.lastIndexOf(QLatin1Char('.')), text.lastIndexOf(QLatin1Char(',')));
        group = text[decimal] == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        if (text.count(text[decimal]) > 1)
            refuseField(column, text, QStringLiteral("ist keine Zahl"));
    } else if (dots > 1) {
        group = QLatin1Char('.');
    } else if (commas > 1) {
        group = QLatin1Char(',');
    } else {
        return text;
    }
    QString integer = decimal < 0 ? text : text.left(decimal);
    QString sign;
    if (integer.startsWith(QLatin1Char('-')) || integer.startsWith(QLatin1Char('+'))) {
        sign = integer.left(1);
        integer.remove(0, 1);
    }
    const QStringList groups = integer.split(group);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString& g = groups[i];
        const bool digits = std::all_of(g.begin(), g.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        if (!digits || (i == 0 ? (g.isEmpty() || g.size() > 3) : g.size() != 3))
            refuseField(column, text, QStringLiteral("ist keine Zahl"));
    }
    return sign + groups.join(QString()) + (decimal < 0 ? QString() : QLatin1Char('.') + text.mid(decimal + 1));
}

// The number's text for a column: refused when the number is not finite or its text is wider than the column.
QString fittingNumber(const QString& column, int width, const QString& source, double value)
{
    if (!std::isfinite(value))
        refuseField(column, source, QStringLiteral("ist keine Zahl"));
    const QString text = numberText(value);
    if (text.size() > width)
        refuseField(column, source, QStringLiteral("passt nicht in das Feld (%1 Stellen)").arg(width));
    return text;
}

QString postingNumber(const QString& column, const QString& source)
{
    return fittingNumber(column, columnWidth(postingInterfaceColumns(), column), source,
                         sStrToFloat(amountText(column, source)));
}

// Day, month and two-digit year as dd.mm.yyyy; two-digit years lie within fifty years of today.
QString documentDate(const QByteArray& record)
{
    const QString text = QStringLiteral("%1.%2.%3").arg(codec::fromIbm850(record.mid(17, 2)),
                                                        codec::fromIbm850(record.mid(19, 2)),
                                                        codec::fromIbm850(record.mid(21, 2)));
    bool okDay = false, okMonth = false, okYear = false;
    const int day = text.mid(0, 2).trimmed().toInt(&okDay);
    const int month = text.mid(3, 2).trimmed().toInt(&okMonth);
    int year = text.mid(6, 2).trimmed().toInt(&okYear);
    const int thisYear = QDate::currentDate().year();
    year += 2000;
    if (year > thisYear + 50)
        year -= 100;
    const QDate date(year, month, day);
    if (!okDay || !okMonth || !okYear || !date.isValid())
        throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The counter cost type of positions 57-63: a "." or, overriding it, a "," separates up to four integer digits
// from up to two decimals.
QString counterCostType(const QByteArray& record)
{
    const QString field = codec::fromIbm850(record.mid(56, 7));
    qsizetype separator = field.indexOf(QLatin1Char('.'));
    if (field.contains(QLatin1Char(',')))
        separator = field.indexOf(QLatin1Char(','));
    if (separator < 0)
        return field.trimmed();
    const QString number = field.left(separator).trimmed().left(4) + QLatin1Char('.')
                           + field.mid(separator + 1).trimmed().left(2);
    const QString column = QStringLiteral("GegenKonto");
    return fittingNumber(column, columnWidth(postingInterfaceColumns(), column), field.trimmed(), sStrToFloat(number));
}

void prepare(const std::vector<InterfaceColumn>& columns, TDataSet& target, TMemTable& mapping)
{
    if (mapping.Active())
        mapping.Close();
    mapping.Open();
    mapping.EmptyTable();
    if (target.Active())
        target.Close();
    target.ClearFieldList();
    target.FieldDefs().Clear();
    for (const auto& c : columns) {
        mapping.AppendRecord({c.name, c.width, c.name});
        target.FieldDefs().Add(c.name, ftString, c.width);
    }
    target.Open();
}

// Appends a record's texts to the target: into a memory table each value converted as its field's assignment
// would and the record taken over whole (one record of a large file costs no edit cycle), into any other data set
// field by field.
class RecordAppender {
public:
    explicit RecordAppender(TDataSet& target) : target_(target), table_(dynamic_cast<TMemTable*>(&target))
    {
        if (table_)
            for (int i = 0; i < target.FieldCount(); ++i)
                if (TField* f = target.Fields(i); f->FieldKind() == fkData && f->FieldNo() > 0) {
                    fields_.push_back(f);
                    width_ = std::max(width_, size_t(f->FieldNo()));
                }
    }
    void append(const QStringList& texts)
    {
        if (!table_) {
            QVariantList row;
            row.reserve(texts.size());
            for (const QString& v : texts)
                row.append(v);
            target_.AppendRecord(row);
            return;
        }
        std::vector<QVariant> row(width_);
        for (qsizetype i = 0; i < texts.size() && i < qsizetype(fields_.size()); ++i)
            row[size_t(fields_[size_t(i)]->FieldNo() - 1)] = fields_[size_t(i)]->Convert(texts[i]);
        table_->AppendLoadedRecord(row);
    }

private:
    TDataSet& target_;
    TMemTable* table_;
    std::vector<TField*> fields_; // the data fields in the order of the texts
    size_t width_ = 0;            // the values of a record
};

template <typename F> void readRecords(const QString& fileName, int recordLength, TDataSet& target, F values)
{
    BT file;
    if (!file.OpenFile(fileName, recordLength))
        throw EFileError(QStringLiteral("Datei konnte nicht geöffnet werden!"));
    {
        // The controls showing the target learn of its records once, when they are all in.
        ControlsOff off(target);
        RecordAppender appender(target);
        for (int record = 1; !file.Eof(); ++record) {
            if (!file.ReadRecord())
                throw EFileError(QStringLiteral("Datei konnte nicht gelesen werden!"));
            if (!file.IsBlank(0, recordLength)) {
                QStringList texts;
                try {
                    texts = values(file.Buffer());
                } catch (const EConvertError& e) {
                    throw EConvertError(QStringLiteral("Satz %1: %2").arg(record).arg(e.text()));
                }
                appender.append(texts);
            }
            file.Next();
        }
    }
    target.First();
    file.Close();
}

} // namespace

const std::vector<InterfaceColumn>& postingInterfaceColumns()
{
    static const std::vector<InterfaceColumn> columns{
        {QStringLiteral("Kst"), 12},           {QStringLiteral("Ktr"), 12},
        {QStringLiteral("GegenKst"), 12},      {QStringLiteral("GegenKtr"), 12},
        {QStringLiteral("KontierSL"), 3},      {QStringLiteral("Kostenart"), 7},
        {QStringLiteral("Belegart"), 2},       {QStringLiteral("Belegnummer"), 20},
        {QStringLiteral("Belegdatum"), 10},    {QStringLiteral("Buchungstext"), 20},
        {QStringLiteral("SollHaben"), 1},      {QStringLiteral("Betrag"), 12},
        {QStringLiteral("GegenKonto"), 7},     {QStringLiteral("Buchungsperiode"), 2},
        {QStringLiteral("SuchnameKoart"), 10}, {QStringLiteral("BezeichKostenart"), 30},
        {QStringLiteral("SuchnameKst"), 10},   {QStringLiteral("BezeichKst"), 30},
        {QStringLiteral("SuchnameKtr"), 10},   {QStringLiteral("BezeichKtr"), 30},
    };
    return columns;
}

const std::vector<InterfaceColumn>& identInterfaceColumns()
{
    static const std::vector<InterfaceColumn> columns{
        {QStringLiteral("Identnummer"), 12}, {QStringLiteral("SendeKst"), 12},
        {QStringLiteral("SendeKtr"), 12},    {QStringLiteral("EmpfangsKst"), 12},
        {QStringLiteral("EmpfangsKtr"), 12}, {QStringLiteral("Leistungsart"), 5},
        {QStringLiteral("BezeichLart"), 12}, {QStringLiteral("EinheitLart"), 12},
        {QStringLiteral("Buchungsdatum"), 12}, {QStringLiteral("Buchungsperiode"), 12},
        {QStringLiteral("Buchungstext"), 12}, {QStringLiteral("Menge"), 13},
    };
    return columns;
}

QString numberText(double value)
{
    QString text = QString::number(value, 'f', 6);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text.replace(QLatin1Char('.'), BasisDefs().formats().DecimalSeparator);
}

QStringList postingRecordValues(const QByteArray& record)
{
    enum { Kst, Ktr, GegenKst, GegenKtr, KontierSL, Kostenart, Belegart, Belegnummer, Belegdatum, Buchungstext,
           SollHaben, Betrag, GegenKonto, Buchungsperiode, SuchnameKoart, BezeichKostenart, SuchnameKst, BezeichKst,
           SuchnameKtr, BezeichKtr, Count };
    // Positions after 340 carry nothing of a posting.
    const QString text = codec::fromIbm850(QByteArrayView(record).first(std::min<qsizetype>(record.size(), 340)));
    QStringList v(Count);
    v[Kostenart] = postingNumber(QStringLiteral("Kostenart"), span(text, 2, 8));
    const QString longNumber = span(text, 321, 340);
    v[Belegnummer] = longNumber.isEmpty() ? span(text, 10, 17) : longNumber;
    v[Belegdatum] = documentDate(record);
    v[Buchungstext] = span(text, 24, 43);
    v[SollHaben] = span(text, 44, 44);
    v[Betrag] = postingNumber(QStringLiteral("Betrag"), span(text, 45, 56));
    v[GegenKonto] = counterCostType(record);
    v[Buchungsperiode] = span(text, 159, 160);
    v[SuchnameKoart] = span(text, 201, 210);
    v[BezeichKostenart] = span(text, 211, 240);
    v[SuchnameKst] = span(text, 241, 250);
    v[BezeichKst] = span(text, 251, 280);
    v[SuchnameKtr] = span(text, 281, 290);
    v[BezeichKtr] = span(text, 291, 320);

    const QString a = span(text, 170, 181);
    const QString b = span(text, 183, 194);
    const bool bIsCostCentre = at(record, 182) == QLatin1Char('K');
    const bool key = at(record, 177) == QLatin1Char('S');
    const bool swapped = at(record, 195) == QLatin1Char('*');
    if (key)
        v[KontierSL] = QString::number(sStrToInt(span(text, 179, 181)));
    else if (swapped)
        v[GegenKst] = a;
    else
        v[Kst] = a;
    if (swapped)
        v[bIsCostCentre ? Kst : Ktr] = b;
    else
        v[bIsCostCentre ? GegenKst : GegenKtr] = b;
    return v;
}

QStringList identRecordValues(const QByteArray& record, int recordLength)
{
    enum { Identnummer, SendeKst, SendeKtr, EmpfangsKst, EmpfangsKtr, Leistungsart, BezeichLart, EinheitLart,
           Buchungsdatum, Buchungsperiode, Buchungstext, Menge, Count };
    const QString text = codec::fromIbm850(record);
    QStringList v(Count);
    v[Identnummer] = span(text, 4, 15);
    v[Leistungsart] = span(text, 18, 22);
    v[Buchungsdatum] = span(text, 23, 28);
    v[Buchungstext] = span(text, 29, 48);
    v[Menge] = span(text, 50, 62);
    v[at(record, 63) == QLatin1Char('K') ? EmpfangsKst : EmpfangsKtr] = span(text, 64, 75);
    v[at(record, 76) == QLatin1Char('K') ? SendeKst : SendeKtr] = span(text, 77, 88);
    if (recordLength >= 512) {
        v[BezeichLart] = span(text, 89, 108);
        v[EinheitLart] = span(text, 109, 118);
    }
    const auto& columns = identInterfaceColumns();
    // Texts are cut to their columns; a quantity cut would be another number.
    if (v[Menge].size() > columns[size_t(Menge)].width)
        refuseField(columns[size_t(Menge)].name, v[Menge],
                    QStringLiteral("passt nicht in das Feld (%1 Stellen)").arg(columns[size_t(Menge)].width));
    for (int i = 0; i < Count; ++i)
        v[i] = v[i].left(columns[size_t(i)].width);
    return v;
}

void readPostingInterfaceFile(const QString& fileName, TDataSet& target, TMemTable& mapping)
{
    prepare(postingInterfaceColumns(), target, mapping);
    readRecords(fileName, 512, target, [](const QByteArray& r) { return postingRecordValues(r); });
}

void readIdentInterfaceFile(const QString& fileName, int recordLength, TDataSet& target, TMemTable& mapping)
{
    prepare(identInterfaceColumns(), target, mapping);
    readRecords(fileName, recordLength, target,
                [recordLength](const QByteArray& r) { return identRecordValues(r, recordLength); });
}

} // namespace vamo::exchange::import
