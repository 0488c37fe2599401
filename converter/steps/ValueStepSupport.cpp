/*
 * Shared helpers of the value and definition steps. The two cancel checks pace event processing
 * and the record bar through the context's `eventsProcessed` timer. The fiscal-year lookups
 * resolve folders and years against the input's year rows, the current index and the checked
 * boxes. `ActivityMapping` indexes the `TA_Zuord` and `TA_Leistung` memory tables once, when it is
 * built. A step feeds its lines into `SummedLines`, which merges lines that meet on a key, and
 * then hands them to `writeSummedLines`; that function probes the table once and chooses between
 * batch insert, plain insert and update-or-insert.
 */
#include "converter/steps/ValueStepSupport.h"

#include "converter/data/TDataModule1.h"
#include "converter/steps/RerunLedger.h"
#include "framework/core/Errors.h"
#include "framework/db/BatchInsert.h"
#include "framework/core/Helpers.h"
#include "framework/data/Field.h"

#include "framework/formats/FixedRecordFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vamo::converter {

void checkCancel(StepContext& c)
{
    // Pending events (a click on Cancel, a repaint) every 50 ms rather than before every record: a round of the
    // event loop costs more than converting a record.
    if (!c.eventsProcessed.isValid() || c.eventsProcessed.hasExpired(50)) {
        QCoreApplication::processEvents();
        c.eventsProcessed.start();
    }
    c.run.CheckCancel();
}

void checkCancel(StepContext& c, const exchange::BT& file)
{
    if (c.recordProgress && file.RecordLength() > 0
        && (!c.eventsProcessed.isValid() || c.eventsProcessed.hasExpired(50))) {
        // Record 2 is the first record after the header: count 0 of the records after it.
        const int count = qMax(0, int(file.Position() / file.RecordLength()) - 1);
        c.recordProgress(count, qMax(0, file.RecordCount() - 1));
        c.eventsProcessed.start();
    }
    checkCancel(c);
}

FiscalEnd fiscalEndOf(const StepContext& c)
{
    FiscalEnd end;
    // With an invalid `YearEnd` the returned `FiscalEnd` keeps its default members.
    if (c.run.YearEnd.isValid()) {
        end.year = c.run.YearEnd.year();
        end.month = c.run.YearEnd.month();
    }
    return end;
}

namespace {

const FiscalYearRow* currentYear(const StepContext& c)
{
    // Gives the row whose `Index` equals the input's `currentIndex`, or nullptr when no row has
    // it.
    for (const FiscalYearRow& row : c.input.years)
        if (row.Index == c.input.currentIndex)
            return &row;
    return nullptr;
}

bool checkedRow(const StepContext& c, const FiscalYearRow& row)
{
    // `Index` is used as a position in `checked`, so a row whose index falls outside that list
    // counts as unchecked.
    return row.Index >= 0 && row.Index < int(c.input.checked.size()) && c.input.checked[row.Index];
}

// Two names of one folder: equal once cleaned, or (for links and relative names) equal as canonical paths.
bool sameFolder(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // `cleanPath` drops doubled and trailing separators, so "C:/data//2019/" and "C:/data/2019"
    // already match here.
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    // `canonicalFilePath` is empty for a path that does not exist, so two missing folders never
    // meet through two empty names.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

const FiscalYearRow* namedYear(const StepContext& c, const QString& folder)
{
    // When several rows name the folder, the first one wins.
    for (const FiscalYearRow& row : c.input.years)
        if (sameFolder(row.Datenpfad, folder))
            return &row;
    return nullptr;
}

} // namespace

const FiscalYearRow* yearOfFolder(const StepContext& c, const QString& folder)
{
    if (const FiscalYearRow* row = namedYear(c, folder))
        return row;
    return currentYear(c);
}

int fiscalYearOfFolder(const StepContext& c, const QString& folder)
{
    if (const FiscalYearRow* row = namedYear(c, folder))
        return row->Jahr;
    // The fallback applies only when the input has no year rows at all; if rows exist but none
    // names the folder, this throws.
    if (c.input.years.empty() && c.run.YearStart.isValid())
        return c.run.YearStart.year();
    throw EVamo(QStringLiteral("Geschäftsjahr zum Ordner \"%1\" nicht gefunden").arg(folder));
}

bool postingsConverted(const StepContext& c, int yearsBack)
{
    // Zero or a negative count means the current year, whose postings are always converted.
    if (yearsBack <= 0)
        return true;
    const FiscalYearRow* current = currentYear(c);
    if (!current)
        return false;
    // Example: current `Jahr` 2020 and `yearsBack` 2 look for the row of 2018 and give its
    // checkbox; without such a row the result is false.
    for (const FiscalYearRow& row : c.input.years)
        if (row.Jahr == current->Jahr - yearsBack)
            return checkedRow(c, row);
    return false;
}

bool actualsFromValueFile(StepContext& c, int yearsBack, const QString& postingStep)
{
    // Postings this run converts already carry the actuals, so the value file is not used.
    if (yearsBack <= 0 || postingsConverted(c, yearsBack))
        return false;
    const FiscalYearRow* current = currentYear(c);
    const int currentYearNo = current ? current->Jahr : c.run.YearStart.year();
    // Example: current year 2020 and `yearsBack` 1 read the ledger of 2019; the answer is true
    // only when it holds no blocks of `postingStep`.
    return RerunLedger(c, currentYearNo - yearsBack).Blocks(postingStep).empty();
}

QString operatorOf(const StepContext& c) { return c.input.operatorName; }

int quantityDecimals(StepContext& c)
{
    TsStatement st(c.dm.IBDB, QStringLiteral("select NKOMMAMENGEN from K_BASIS where LFDNR = 1"));
    st.Execute(c.dm.Transaction());
    // Stays 2 when K_BASIS has no row 1, when the text is not a number, or when it lies outside
    // 0..5 (for example "7").
    int decimals = 2;
    if (st.Next()) {
        const QString t = st.Value(0).toString().trimmed();
        bool ok = false;
        const int d = t.toInt(&ok);
        if (ok && d >= 0 && d <= 5)
            decimals = d;
    }
    st.Close();
    return decimals;
}

// --- activity mapping

QString ActivityMapping::key(const QString& account, int oldNumber)
{
    // Cost-centre numbers are parsed as numbers, so leading zeros or blanks do not give separate
    // keys; other kinds keep their trimmed text. These formats must match the keys the constructor
    // builds from KST and KTR.
    const QString kind = account.left(1).toUpper();
    const QString number = account.mid(1).trimmed();
    if (kind == QLatin1String("K"))
        return QStringLiteral("%1|K|%2|").arg(oldNumber).arg(sStrToFloatEx(number));
    return QStringLiteral("%1|%2|0|%3").arg(oldNumber).arg(kind, number);
}

ActivityMapping::ActivityMapping(TDataModule1& dm)
{
    TMemTable& zuord = dm.TA_Zuord;
    if (zuord.Active()) {
        for (zuord.First(); !zuord.Eof(); zuord.Next()) {
            const QString kind = zuord.FieldByName(QStringLiteral("KZKT")).AsString().trimmed().toUpper();
            const int oldNo = zuord.FieldByName(QStringLiteral("NRAKT")).AsInteger();
            QString k;
            if (kind == QLatin1String("K"))
                k = QStringLiteral("%1|K|%2|").arg(oldNo).arg(zuord.FieldByName(QStringLiteral("KST")).AsFloat());
            else
                k = QStringLiteral("%1|%2|0|%3").arg(oldNo).arg(kind, zuord.FieldByName(QStringLiteral("KTR")).AsString().trimmed());
            // Only the first `TA_Zuord` row of a key counts; later rows for the same key are
            // ignored.
            if (!newNumbers_.contains(k)) {
                newNumbers_.insert(k, zuord.FieldByName(QStringLiteral("NRNEU")).AsInteger());
                reassignedKinds_.insert(k, zuord.FieldByName(QStringLiteral("ERFASSART")).AsString().trimmed());
            }
        }
    }
    TMemTable& inserted = dm.TA_Leistung;
    // Keyed by the activity number alone; `QHash::insert` replaces, so for a repeated LEISTNR the
    // last row's kind is kept.
    if (inserted.Active())
        for (inserted.First(); !inserted.Eof(); inserted.Next())
            insertedKinds_.insert(inserted.FieldByName(QStringLiteral("LEISTNR")).AsInteger(),
                                  inserted.FieldByName(QStringLiteral("ERFASSART")).AsString().trimmed());
}

int ActivityMapping::map(const QString& account, int oldNumber) const
{
    // A number with no mapping keeps its old value.
    return newNumbers_.value(key(account, oldNumber), oldNumber);
}

QString ActivityMapping::captureKind(const QString& account, int oldNumber) const
{
    const QString k = key(account, oldNumber);
    // The reassigned kind takes precedence; otherwise the kind comes from the old number, or is an
    // empty text when neither table has it.
    if (reassignedKinds_.contains(k))
        return reassignedKinds_.value(k);
    return insertedKinds_.value(oldNumber);
}

// --- statements

StepStatement::StepStatement(StepContext& c, const QString& sql) : c_(c), statement_((c.dm.Connect(), c.dm.IBDB), sql) {}

void StepStatement::exec() { statement_.Execute(c_.dm.Transaction()); }

QString insertSql(const QString& table, const QStringList& values)
{
    QStringList params;
    // Each column becomes a named parameter of the same name: ("T", {A, B}) gives "insert into T
    // (A, B) values (:A, :B)".
    for (const QString& v : values)
        params << QLatin1Char(':') + v;
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, values.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

QString upsertSql(const QString& table, const QStringList& keys, const QStringList& values)
{
    // Builds Firebird's UPDATE OR INSERT, which updates the row whose `keys` columns match and
    // inserts when none does.
    return QStringLiteral("update or ") + insertSql(table, values)
        + QStringLiteral(" matching (%1)").arg(keys.join(QStringLiteral(", ")));
}

SummedLines::SummedLines(QStringList keys, QStringList sums, QStringList others, const QString& item)
    : keys_(std::move(keys)), sums_(std::move(sums)), others_(std::move(others)),
      item_(item.isEmpty() ? -1 : int(keys_.indexOf(item)))
{
    // An item that is not one of the key columns is refused at construction, not later when lines
    // are added.
    if (!item.isEmpty() && item_ < 0)
        throw EVamo(QStringLiteral("Feld %1 fehlt im Schlüssel").arg(item));
}

namespace {

// The numbers the steps put into keys.
bool isNumber(const QVariant& v)
{
    const int type = v.typeId();
    // Only these three types count as numbers; any other type is hashed and compared as text.
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
}

// The key's values but the one at `skip` (-1: all).
std::size_t keyHash(const QVariantList& key, qsizetype skip)
{
    std::size_t h = 0;
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (i == skip)
            continue;
        const QVariant& v = key[i];
        if (v.typeId() == QMetaType::QString)
            h = qHashMulti(h, *static_cast<const QString*>(v.constData()));
        else if (isNumber(v))
            h = qHashMulti(h, v.toDouble() + 0.0); // -0 and 0 alike
        else
            h = qHashMulti(h, v.toString());
    }
    return h;
}

bool sameValue(const QVariant& x, const QVariant& y)
{
    const int type = x.typeId();
    if (type == y.typeId()) {
        // Values of one type compared without a conversion.
        switch (type) {
        case QMetaType::QString:
            return *static_cast<const QString*>(x.constData()) == *static_cast<const QString*>(y.constData());
        case QMetaType::Int: return *static_cast<const int*>(x.constData()) == *static_cast<const int*>(y.constData());
        case QMetaType::Double:
            return *static_cast<const double*>(x.constData()) == *static_cast<const double*>(y.constData());
        default: break;
        }
    }
    // Mixed number types are compared as doubles, so Int 3 meets Double 3.0; LongLong also takes
    // this path.
    if (isNumber(x) && isNumber(y))
        return x.toDouble() == y.toDouble();
    return x.toString() == y.toString();
}

// The keys' values but the ones at `skip` (-1: all) are the same.
bool sameKey(const QVariantList& a, const QVariantList& b, qsizetype skip)
{
    // Keys of different lengths never meet.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (i != skip && !sameValue(a[i], b[i]))
            return false;
    return true;
}

} // namespace

std::size_t SummedLines::groupOf(const QVariantList& key)
{
    const auto meets = [&](std::size_t group) { return sameKey(groups_[group].key, key, item_); };
    // Consecutive lines of one record usually share a group, so the group of the last added line
    // is tried before hashing.
    if (lastGroup_ != none && meets(lastGroup_))
        return lastGroup_;
    const std::size_t h = keyHash(key, item_);
    const auto [from, to] = index_.equal_range(h);
    // Hash buckets can hold several groups, so each candidate is confirmed with `sameKey`.
    for (auto it = from; it != to; ++it)
        if (meets(it->second))
            return lastGroup_ = it->second;
    index_.emplace(h, groups_.size());
    // The first key stores the group's shared values; its item value is later replaced per line by
    // `keyOf`.
    groups_.push_back({key, {}});
    return lastGroup_ = groups_.size() - 1;
}

void SummedLines::keyOf(const Line& line, QVariantList& key) const
{
    const QVariantList& shared = groups_[line.group].key;
    key.resize(shared.size());
    for (qsizetype i = 0; i < shared.size(); ++i)
        key[i] = i == item_ ? line.item : shared[i];
}

void SummedLines::add(const QVariantList& key, std::initializer_list<double> amounts, const QVariantList& others)
{
    const std::size_t g = groupOf(key);
    const QVariant item = item_ >= 0 ? key[item_] : QVariant();
    for (const std::size_t line : groups_[g].lines) {
        Line& l = lines_[line];
        // Within a group, lines differ only by item; without an item, a group holds at most one
        // line, which always matches.
        if (item_ >= 0 && !sameValue(l.item, item))
            continue;
        qsizetype i = 0;
        // The first line's amounts fix the number of sums; extra amounts in later calls are
        // dropped. Example: sums {2, 3} plus {1} give {3, 3}.
        for (const double a : amounts)
            if (i < l.sums.size())
                l.sums[i++] += a;
        // An empty `others` keeps the values of an earlier line.
        if (!others.isEmpty())
            l.others = others;
        return;
    }
    groups_[g].lines.push_back(lines_.size());
    lines_.push_back({g, item, Sums(amounts), others});
}

int writeSummedLines(StepContext& c, const QString& table, const SummedLines& lines, const QString& candidates,
                     bool batched)
{
    if (lines.size() == 0)
        return 0;
    // The column order (keys, sums, others, then AENDBED and AENDDATUM) is the order in which
    // parameters are bound by position below.
    const QStringList columns = lines.columns() + QStringList{QStringLiteral("AENDBED"), QStringLiteral("AENDDATUM")};
    QString probe = QStringLiteral("select first 1 1 from %1").arg(table);
    if (!candidates.isEmpty())
        probe += QStringLiteral(" where ") + candidates;
    // A single existing row, or one meeting `candidates`, is enough to switch every line to
    // update-or-insert.
    const bool meets = !selectValue(c, probe).isNull();
    const QString op = operatorOf(c);
    const QDateTime now = QDateTime::currentDateTime();
    int written = 0;
    c.dm.Connect();
    TsTransaction& tr = c.dm.Transaction();
    // The batch is used only over a network connection; an embedded connection falls through to
    // the prepared plain insert.
    if (!meets && batched && c.dm.IBDB.IsRemote()) {
        vamo::db::TsBatchInsert batch(tr, table, columns);
        lines.forEach([&](QVariantList values) {
            values << op << now;
            batch.Add(values);
            ++written;
        });
        batch.Flush();
        // After the flush, only the first refused row's message is raised.
        if (!batch.Failures().empty())
            throw EVamo(batch.Failures().front().message);
        return written;
    }
    // Prepared once, bound by position straight from the lines.
    TsStatement st(c.dm.IBDB, meets ? upsertSql(table, lines.keys(), columns) : insertSql(table, columns));
    const QVariant opValue(op), nowValue(now);
    lines.forEachPart([&](const QVariantList& key, const SummedLines::Sums& sums, const QVariantList& others) {
        int i = 0;
        for (const QVariant& v : key)
            st.SetParam(i++, v);
        for (double s : sums)
            st.SetParam(i++, s);
        for (const QVariant& v : others)
            st.SetParam(i++, v);
        st.SetParam(i++, opValue);
        st.SetParam(i, nowValue);
        st.Execute(tr);
        ++written;
    });
    return written;
}

qint64 generatorValue(StepContext& c, const QString& generator)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]{0,62}$"));
    // The name is put into the SQL text, so only uppercase names are accepted: a letter, then up
    // to 62 letters, digits, _ or $.
    if (!plain.match(generator).hasMatch())
        throw EVamo(QStringLiteral("Ungültiger Name \"%1\"").arg(generator));
    // `gen_id` with step 0 reads the generator's current value without advancing it.
    StepStatement st(c, QStringLiteral("select gen_id(%1, 0) from RDB$DATABASE").arg(generator));
    st.exec();
    // Gives 0 when the select returns no row.
    return st.next() ? st.value(0).toLongLong() : 0;
}

} // namespace vamo::converter
