#include "exchange/import/InterfaceFiles.h"

#include "exchange/import/SourceNumber.h"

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
#include <deque>
#include <future>
#include <memory>
#include <thread>

namespace vamo::exchange::import {

namespace {

// The text of the 1-based positions from..to of a decoded record (one character per byte), trimmed; a blank span
// is an empty text that holds no memory (a large file keeps many of them).
QString span(QStringView record, int from, int to)
{
    return record.mid(from - 1, to - from + 1).trimmed().toString();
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

// The number's text for a column: refused when the text is no number or the number's text is wider than the column.
QString fittingNumber(const QString& column, int width, const QString& source, const QString& number)
{
    // A blank field is 0.
    const std::optional<double> value = number.trimmed().isEmpty() ? std::optional<double>(0.0) : sourceNumber(number);
    if (!value && !sourceNumberBeyondLimit(number))
        refuseField(column, source, QStringLiteral("ist keine Zahl"));
    // A number beyond the limit of amounts is wider than any column of the interface.
    const QString text = value ? numberText(*value) : QString();
    if (!value || text.size() > width)
        refuseField(column, source, QStringLiteral("passt nicht in das Feld (%1 Stellen)").arg(width));
    return text;
}

QString postingNumber(const QString& column, const QString& source)
{
    return fittingNumber(column, columnWidth(postingInterfaceColumns(), column), source, source);
}

// Day, month and two-digit year of positions 18-23 (of the decoded record) as dd.mm.yyyy; two-digit years lie
// within fifty years of the year given (this year).
QString documentDate(QStringView record, int thisYear)
{
    const QStringView dayText = record.mid(17, 2), monthText = record.mid(19, 2), yearText = record.mid(21, 2);
    bool okDay = false, okMonth = false, okYear = false;
    const int day = dayText.trimmed().toInt(&okDay);
    const int month = monthText.trimmed().toInt(&okMonth);
    int year = yearText.trimmed().toInt(&okYear);
    year += 2000;
    if (year > thisYear + 50)
        year -= 100;
    const QDate date(year, month, day);
    if (!okDay || !okMonth || !okYear || !date.isValid())
        throw EConvertError(QStringLiteral("'%1.%2.%3' ist kein gültiges Datum").arg(dayText, monthText, yearText));
    // The year has four digits: it lies within fifty years of this one.
    const auto digits = [](int n, int count, QChar* out) {
        for (int i = count - 1; i >= 0; --i, n /= 10)
            out[i] = QLatin1Char(char('0' + n % 10));
    };
    QString text(10, QLatin1Char('.'));
    digits(date.day(), 2, text.data());
    digits(date.month(), 2, text.data() + 3);
    digits(date.year(), 4, text.data() + 6);
    return text;
}

// The counter cost type of positions 57-63: a "." or, overriding it, a "," separates up to four integer digits
// from up to two decimals.
QString counterCostType(QStringView record)
{
    const QStringView field = record.mid(56, 7);
    qsizetype separator = field.indexOf(QLatin1Char('.'));
    if (field.contains(QLatin1Char(',')))
        separator = field.indexOf(QLatin1Char(','));
    if (separator < 0)
        return field.trimmed().toString();
    const QString number = field.left(separator).trimmed().left(4).toString() + QLatin1Char('.')
                           + field.mid(separator + 1).trimmed().left(2).toString();
    const QString column = QStringLiteral("GegenKonto");
    return fittingNumber(column, columnWidth(postingInterfaceColumns(), column), field.trimmed().toString(), number);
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

// Appends records to the target: to a memory table rows whose values are converted as their fields' assignment
// would and taken over whole (one record of a large file costs no edit cycle), to any other data set field by
// field.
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
    // Whether rows can be made apart from the target (on other threads) and appended whole.
    bool takesRows() const { return table_ != nullptr; }
    // The values of a memory table's row from the texts (the fields' conversion touches no data set).
    std::vector<QVariant> row(const QStringList& texts) const
    {
        std::vector<QVariant> row(width_);
        for (qsizetype i = 0; i < texts.size() && i < qsizetype(fields_.size()); ++i)
            row[size_t(fields_[size_t(i)]->FieldNo() - 1)] = fields_[size_t(i)]->Convert(texts[i]);
        return row;
    }
    // A memory table's row, made by row().
    void append(std::vector<QVariant>& row) { table_->AppendLoadedRecord(row); }
    // Any other data set's record, field by field.
    void append(const QStringList& texts)
    {
        QVariantList row;
        row.reserve(texts.size());
        for (const QString& v : texts)
            row.append(v);
        target_.AppendRecord(row);
    }

private:
    TDataSet& target_;
    TMemTable* table_;
    std::vector<TField*> fields_; // the data fields in the order of the texts
    size_t width_ = 0;            // the values of a record
};

// A run of records of a file turned into rows on a thread of its own: the rows of the records up to the first that
// cannot be read, and what was wrong with that one.
struct RecordChunk {
    int firstRecord = 0;                     // the number of the chunk's first record, counted from 1
    std::vector<QByteArray> records;         // blank ones included: they keep the count
    std::vector<std::vector<QVariant>> rows; // of the records before the first failure, blank ones left out
    int failedRecord = 0;                    // the record that failed, 0 when none did
    std::exception_ptr failure;
};

constexpr int kChunkRecords = 2048;

template <typename F> void makeRows(RecordChunk& chunk, int recordLength, const RecordAppender& appender, F& values)
{
    chunk.rows.reserve(chunk.records.size());
    for (size_t i = 0; i < chunk.records.size(); ++i) {
        const QByteArray& bytes = chunk.records[i];
        if (BT::IsBlank(bytes, 0, recordLength))
            continue;
        try {
            chunk.rows.push_back(appender.row(values(bytes)));
        } catch (...) {
            chunk.failedRecord = chunk.firstRecord + int(i);
            chunk.failure = std::current_exception();
            break;
        }
    }
    chunk.records.clear();
}

// What a record's failure to convert is reported as: the record named.
std::exception_ptr recordFailure(int record, const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EConvertError& e) {
        return std::make_exception_ptr(EConvertError(QStringLiteral("Satz %1: %2").arg(record).arg(e.text())));
    } catch (...) {
        return std::current_exception();
    }
}

// Reads the records of the file into a memory table: they are turned into rows a chunk at a time on other threads
// while this one reads the next chunks and appends the rows of the oldest, in the order of the file. The outcome
// is the one of reading record by record: the rows before the first record that fails, then its failure.
template <typename F> void readIntoTable(BT& file, int recordLength, RecordAppender& appender, F& values)
{
    const size_t threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::deque<std::pair<std::unique_ptr<RecordChunk>, std::future<void>>> pending;
    std::exception_ptr failure, readFailure;
    const auto appendOldest = [&] {
        auto [chunk, done] = std::move(pending.front());
        pending.pop_front();
        done.get();
        for (std::vector<QVariant>& row : chunk->rows)
            appender.append(row);
        if (chunk->failure)
            failure = recordFailure(chunk->failedRecord, chunk->failure);
    };
    for (int record = 1; !failure && !readFailure && !file.Eof();) {
        auto chunk = std::make_unique<RecordChunk>();
        chunk->firstRecord = record;
        chunk->records.reserve(size_t(kChunkRecords));
        try {
            for (; chunk->records.size() < size_t(kChunkRecords) && !file.Eof(); ++record, file.Next()) {
                if (!file.ReadRecord())
                    throw EFileError(QStringLiteral("Datei konnte nicht gelesen werden!"));
                chunk->records.push_back(file.Buffer());
            }
        } catch (...) {
            readFailure = std::current_exception();
        }
        RecordChunk* c = chunk.get();
        std::future<void> done = std::async(std::launch::async, [c, recordLength, &appender, &values] {
            makeRows(*c, recordLength, appender, values);
        });
        pending.emplace_back(std::move(chunk), std::move(done));
        if (pending.size() >= threads)
            appendOldest();
    }
    // The records read before a failure of the file go in first, as one by one.
    while (!failure && !pending.empty())
        appendOldest();
    pending.clear(); // waits for the chunks still at work after a failure
    if (failure)
        std::rethrow_exception(failure);
    if (readFailure)
        std::rethrow_exception(readFailure);
}

template <typename F> void readOneByOne(BT& file, int recordLength, RecordAppender& appender, F& values)
{
    for (int record = 1; !file.Eof(); ++record) {
        if (!file.ReadRecord())
            throw EFileError(QStringLiteral("Datei konnte nicht gelesen werden!"));
        if (!file.IsBlank(0, recordLength)) {
            QStringList texts;
            try {
                texts = values(file.Buffer());
            } catch (const EConvertError&) {
                std::rethrow_exception(recordFailure(record, std::current_exception()));
            }
            appender.append(texts);
        }
        file.Next();
    }
}

template <typename F> void readRecords(const QString& fileName, int recordLength, TDataSet& target, F values)
{
    BT file;
    if (!file.OpenFile(fileName, recordLength))
        throw EFileError(QStringLiteral("Datei konnte nicht geöffnet werden!"));
    {
        // The controls showing the target learn of its records once, when they are all in.
        ControlsOff off(target);
        RecordAppender appender(target);
        if (appender.takesRows())
            readIntoTable(file, recordLength, appender, values);
        else
            readOneByOne(file, recordLength, appender, values);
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
    // Trailing zeros of the decimals go, then a decimal point left last.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        qsizetype end = text.size();
        while (end > point + 1 && text[end - 1] == QLatin1Char('0'))
            --end;
        text.truncate(end == point + 1 ? point : end);
        if (end != point + 1)
            text[point] = BasisDefs().formats().DecimalSeparator;
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QStringList postingRecordValues(const QByteArray& record)
{
    return postingRecordValues(record, QDate::currentDate().year());
}

QStringList postingRecordValues(const QByteArray& record, int thisYear)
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
    v[Belegdatum] = documentDate(text, thisYear);
    v[Buchungstext] = span(text, 24, 43);
    v[SollHaben] = span(text, 44, 44);
    v[Betrag] = postingNumber(QStringLiteral("Betrag"), span(text, 45, 56));
    v[GegenKonto] = counterCostType(text);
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
    const int thisYear = QDate::currentDate().year();
    readRecords(fileName, 512, target, [thisYear](const QByteArray& r) { return postingRecordValues(r, thisYear); });
}

void readIdentInterfaceFile(const QString& fileName, int recordLength, TDataSet& target, TMemTable& mapping)
{
    prepare(identInterfaceColumns(), target, mapping);
    readRecords(fileName, recordLength, target,
                [recordLength](const QByteArray& r) { return identRecordValues(r, recordLength); });
}

} // namespace vamo::exchange::import
