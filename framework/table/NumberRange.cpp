/*
 * Draws a number from a BRQDEF range row and inserts a row under it. The row is found by SATZART
 * "TI", IND1 the upper-cased table and IND2 onwards the satzart values. F2 names its key field, W1
 * and W2 are the bounds, W3 is the last number and W4 the step. NumberedInsert::insert locks that
 * row (lockNumberRange), picks a candidate, inserts it and steps on when a conflict is met. It
 * then writes the candidate back to W3 and keeps the work through InsertAttempt, as either its own
 * transaction or a savepoint in the caller's.
 */
#include "framework/table/NumberRange.h"

#include "framework/core/Helpers.h"
#include "framework/core/MessageDetails.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSetText.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/WriteSql.h"

#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <optional>

namespace vamo::table {

namespace {

bool isIntegerKey(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftWord; }
bool isFloatKey(TFieldType t) { return t == ftFloat || t == ftCurrency; }
bool isNumeric(TFieldType t) { return isIntegerKey(t) || isFloatKey(t); }
bool isTextKey(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString; }

// The range test on texts applies only when W2 is a non-zero number.
bool hasTextRange(const NumberRangeRow& r) { return !r.w2.isEmpty() && sStrToInt(r.w2) != 0; }

// Each satzart value gets its own parameter, counted from IND2: two values give "and IND2 = :IND2
// and IND3 = :IND3". bindRangeKey must bind the same names in the same order.
QString rangeCondition(const NumberRangeKey& key)
{
    QString cond = QStringLiteral("SATZART = :SATZART and IND1 = :IND1");
    for (qsizetype i = 0; i < key.satzartValues.size(); ++i)
        cond += QStringLiteral(" and IND%1 = :IND%1").arg(i + 2);
    return cond;
}

void bindRangeKey(TsStatement& st, const NumberRangeKey& key)
{
    st.SetParam(QStringLiteral("SATZART"), QStringLiteral("TI"));
    st.SetParam(QStringLiteral("IND1"), key.table.toUpper());
    for (qsizetype i = 0; i < key.satzartValues.size(); ++i)
        st.SetParam(QStringLiteral("IND%1").arg(i + 2), key.satzartValues[i].toString());
}

// Names go into the SQL text unbound, so a name that is not an identifier throws EVamo. The same
// reference comes back so the call can sit inside an expression.
const QString& checked(const QString& name)
{
    if (!writesql::isIdentifier(name))
        throw EVamo(QStringLiteral("Ungültiger Name \"%1\"").arg(name));
    return name;
}

// Name and value of each Defaultfields line with "=".
std::vector<std::pair<QString, QString>> defaultPairs(const QStringList& lines)
{
    std::vector<std::pair<QString, QString>> out;
    for (const QString& line : lines) {
        // The line splits at its first "=", and only the name is trimmed: "DATUM = NOW" gives
        // ("DATUM", " NOW"), and "X=a=b" gives ("X", "a=b"). A line without "=" is skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            out.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return out;
}

// The row of "Select F2, W1, W2, W3, W4" executed on `st`, if there is one.
std::optional<NumberRangeRow> fetchRangeRow(TsStatement& st)
{
    // Only the first row is read; the statement is closed only when a row was found.
    if (!st.Next())
        return std::nullopt;
    NumberRangeRow r{st.Value(0).toString(), st.Value(1).toString(), st.Value(2).toString(),
                     st.Value(3).toString(), st.Value(4).toString()};
    st.Close();
    return r;
}

} // namespace

// A plain read without a lock, in the caller's transaction.
std::optional<NumberRangeRow> readNumberRange(TsDatabase& db, TsTransaction& tr, const NumberRangeKey& key)
{
    TsStatement st(db, QStringLiteral("Select F2, W1, W2, W3, W4 from BRQDEF where ") + rangeCondition(key));
    bindRangeKey(st, key);
    st.Execute(tr);
    return fetchRangeRow(st);
}

// Stores the number just used as the range's last number (W3), in the same transaction that holds
// the range row.
void writeLastNumber(TsDatabase& db, TsTransaction& tr, const NumberRangeKey& key, const QString& number)
{
    TsStatement st(db, QStringLiteral("Update BRQDEF set W3 = :W3 where ") + rangeCondition(key));
    bindRangeKey(st, key);
    st.SetParam(QStringLiteral("W3"), number);
    st.Execute(tr);
}

// With a non-waiting transaction a held row fails at once, so conflicts are retried every 5 ms
// until waitSeconds have passed. With waitSeconds 0, the first conflict already throws
// rangeHeldError. Any other database error is rethrown unchanged.
std::optional<NumberRangeRow> lockNumberRange(TsDatabase& db, TsTransaction& tr, const NumberRangeKey& key,
                                              int waitSeconds)
{
    TsStatement st(db, QStringLiteral("Select F2, W1, W2, W3, W4 from BRQDEF where ") + rangeCondition(key) +
                           QStringLiteral(" with lock"));
    bindRangeKey(st, key);
    // A transaction that does not wait meets a lock at once: the lock is tried again until the time is up.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            st.Execute(tr);
            return fetchRangeRow(st);
        } catch (const EDatabaseError& e) {
            // Closed so that the same statement can be executed again on the next pass.
            st.Close();
            if (!numberrange::isConcurrencyConflict(e))
                throw;
            if (waited.elapsed() >= qint64(waitSeconds) * 1000)
                throw numberrange::rangeHeldError(e, key.table);
        }
        QThread::msleep(5);
    }
}

namespace numberrange {

// Text keys count as given when non-empty, float keys from an absolute value of 0.00001, and
// integer keys when non-zero. Any other type always counts as given, so "0.000001" on a float key
// is drawn from the range.
bool numberGiven(const QString& number, TFieldType type)
{
    if (isTextKey(type))
        return !number.isEmpty();
    if (isFloatKey(type))
        return std::fabs(sStrToFloat(number)) >= 0.00001;
    if (isIntegerKey(type))
        return sStrToInt(number) != 0;
    return true;
}

bool inRange(const QString& number, const NumberRangeRow& range, TFieldType type)
{
    if (isFloatKey(type) || isNumeric(type)) {
        // Float keys hold whole numbers of up to 12 digits (N12.0), and a range of integer keys may be written
        // with such bounds ("999999999999"): both are compared beyond what an int reads.
        const double n = sStrToFloat(number);
        return n >= sStrToFloat(range.w1) && n <= sStrToFloat(range.w2);
    }
    // Texts are tested only when W2 is a non-zero number; otherwise any text is in range. The test
    // compares QString values character by character.
    if (!hasTextRange(range))
        return true;
    return number >= range.w1 && number <= range.w2;
}

// The step comes from W4. When the key after W3 leaves W1..W2, the key after W1 is used instead,
// without testing it again.
QString firstCandidate(const NumberRangeRow& range, TFieldType type)
{
    const int step = sStrToInt(range.w4);
    const QString next = NextKeyOfType(range.w3, type, step);
    if (inRange(next, range, type))
        return next;
    return NextKeyOfType(range.w1, type, step);
}

QVariant keyValue(const QString& number, TFieldType type)
{
    if (isIntegerKey(type))
        return sStrToInt(number);
    if (isFloatKey(type))
        return sStrToFloat(number);
    return number;
}

// Only the text "NOW" in double quotes, trimmed and in any case, becomes the insert's single
// timestamp; every other value is bound as written.
QVariant defaultFieldValue(const QString& value, const QDateTime& now)
{
    if (value.trimmed().compare(QLatin1String("\"NOW\""), Qt::CaseInsensitive) == 0)
        return now;
    return value;
}

// Keeps the engine text for the message details and copies the original codes, so the new error
// still passes isConcurrencyConflict.
EDatabaseError rangeHeldError(const EDatabaseError& e, const QString& table)
{
    const QString text = QStringLiteral("Der Nummernkreis der Tabelle %1 wird gerade von einem anderen Bediener "
                                        "benutzt.\nEs wurde kein Datensatz angelegt. Bitte versuchen Sie es gleich "
                                        "noch einmal.")
                             .arg(table.toUpper());
    messages::keepDetails(text, e.engineText());
    return EDatabaseError(text, e.sqlCode(), e.gdsCodes(), e.engineText(), e.engineObject());
}

// A duplicate or a locking conflict: SQL code -803, or any one of these engine codes in the error.
bool isConcurrencyConflict(const EDatabaseError& e)
{
    constexpr long deadlock = 335544336;
    constexpr long lockConflict = 335544345;
    constexpr long noDup = 335544349;
    constexpr long updateConflict = 335544451;
    constexpr long uniqueKeyViolation = 335544665;
    return e.sqlCode() == -803 || e.hasGdsCode(deadlock) || e.hasGdsCode(lockConflict) || e.hasGdsCode(noDup) ||
           e.hasGdsCode(updateConflict) || e.hasGdsCode(uniqueKeyViolation);
}

} // namespace numberrange

// The key field comes first, then the satzart columns, then the Defaultfields names, with
// case-insensitive duplicates dropped. Each parameter is named after its column: key NR, satzart
// ART and defaults "ART=x", "DATUM=NOW" give "Insert into T (NR, ART, DATUM) Values (:NR, :ART,
// :DATUM)".
QString NumberedInsert::insertSql(const Request& request)
{
    QStringList columns{checked(request.keyField)};
    auto add = [&](const QString& name) {
        if (!columns.contains(name, Qt::CaseInsensitive))
            columns << checked(name);
    };
    for (const QString& s : request.satzarten)
        add(s);
    for (const auto& [name, value] : defaultPairs(request.defaultFields))
        add(name);
    return QStringLiteral("Insert into ") + checked(request.mainTable) + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QStringLiteral(") Values (:") +
           columns.join(QStringLiteral(", :")) + QLatin1Char(')');
}

namespace {

// A numbered insert: in a transaction of its own, committed when kept, or, inside a caller's
// transaction, between a savepoint and its release, so that undoing it leaves the caller's earlier work alone and
// only the caller commits.
class InsertAttempt {
public:
    InsertAttempt(TsDatabase& db, TsTransaction* outer, const TsTransactionOptions& options) : db_(db), outer_(outer)
    {
        if (outer_)
            run(QStringLiteral("savepoint NUMBERED_INSERT"));
        else
            own_.emplace(db_, options);
    }
    // Undoes whatever was not kept. Exceptions are swallowed because this may run while an
    // exception from insert is unwinding.
    ~InsertAttempt()
    {
        try {
            undo();
        } catch (...) {
        }
    }
    TsTransaction& tr() { return outer_ ? *outer_ : *own_; }
    void keep()
    {
        if (outer_)
            run(QStringLiteral("release savepoint NUMBERED_INSERT only"));
        else
            own_->Commit();
        done_ = true;
    }
    void undo()
    {
        if (done_)
            return;
        // Set before the rollback so that a failing rollback is not tried a second time by the
        // destructor. A caller's transaction that has already ended is left alone.
        done_ = true;
        if (outer_) {
            if (outer_->Active())
                run(QStringLiteral("rollback to savepoint NUMBERED_INSERT"));
        } else if (own_->Active()) {
            own_->Rollback();
        }
    }

private:
    // Runs on the caller's transaction; it is only called when there is one.
    void run(const QString& sql)
    {
        TsStatement st(db_, sql, false);
        st.Execute(*outer_);
    }
    TsDatabase& db_;
    TsTransaction* outer_;
    std::optional<TsTransaction> own_;
    bool done_ = false;
};

} // namespace

// Answers false for a composite key field (one containing "," or ";") and when a given number is
// already taken. Other failures throw, and `number` changes only on success.
bool NumberedInsert::insert(const Request& req, QString& number, TsTransaction* outer)
{
    using namespace numberrange;
    if (req.keyField.contains(QLatin1Char(',')) || req.keyField.contains(QLatin1Char(';')))
        return false;
    const QString sql = insertSql(req);
    const bool given = numberGiven(number, req.keyType);
    const NumberRangeKey key{req.mainTable, req.satzartValues};
    const auto defaults = defaultPairs(req.defaultFields);
    // The own transaction does not wait: a lock is tried again (lockNumberRange) instead of blocking for good.
    TsTransactionOptions options;
    options.wait = false;
    int tries = 0;
    // Counts conflicts: with maxAttempts 3, the first two conflicts move on to the next key and
    // the third rethrows. With 1 or less, the first conflict rethrows.
    auto giveUp = [&] { return ++tries >= req.maxAttempts; };

    InsertAttempt attempt(db_, outer, options);
    TsTransaction& tr = attempt.tr();
    // The range row stays locked until the insert's transaction ends: concurrent draws from one range follow
    // each other, each reading the number the one before wrote.
    const std::optional<NumberRangeRow> range = lockNumberRange(db_, tr, key, lockWaitSeconds);
    QString candidate = number;
    if (!given) {
        // A missing range row, or one whose F2 is not the key field, throws "KeyFields falsch".
        candidate = firstCandidate(range.value_or(NumberRangeRow{}), req.keyType);
        if (!range || range->f2.compare(req.keyField, Qt::CaseInsensitive) != 0)
            throw EVamo(sTranslate(QStringLiteral("KeyFields falsch"), QStringLiteral("sTable_2546")));
    } else if (req.checkRange && !inRange(number, range.value_or(NumberRangeRow{}), req.keyType)) {
        throw EVamo(sTranslate(QStringLiteral("Kein Einfügen möglich"), QStringLiteral("sTable_1078")));
    }

    TsStatement st(db_, sql);
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& [name, value] : defaults)
        if (st.HasParam(name))
            st.SetParam(name, defaultFieldValue(value, now));
    // The satzart values are bound after the defaults, so a satzart column also named in
    // Defaultfields gets the satzart value.
    for (qsizetype i = 0; i < req.satzarten.size(); ++i)
        st.SetParam(req.satzarten[i], req.satzartValues.value(i));
    for (;;) {
        st.SetParam(req.keyField, keyValue(candidate, req.keyType));
        try {
            st.Execute(tr);
            break;
        } catch (const EDatabaseError& e) {
            if (!isConcurrencyConflict(e))
                throw;
            if (given) // the given number is taken
                return false;
            if (giveUp())
                throw;
            // The next candidate comes from sNextKey.
            candidate = sNextKey(candidate);
        }
    }

    // W3 is written only for a drawn number, and still under the lock taken above, so the next
    // drawer reads it.
    if (!given && range)
        writeLastNumber(db_, tr, key, candidate);
    // Runs inside the transaction before it is kept. If it throws, the attempt's destructor undoes
    // the insert.
    if (afterInsert)
        afterInsert();
    attempt.keep();
    // The number is handed back only after the commit or savepoint release has succeeded.
    number = candidate;
    return true;
}

} // namespace vamo::table
