#include "framework/db/BatchInsert.h"

#include "framework/db/TsDatabase.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vamo::db {

namespace {

// The engine's limits for one statement (64 KB of text, 64 KB of input message), with room to spare.
constexpr int kMaxStatementText = 60000;
constexpr int kMaxMessageBytes = 60000;
constexpr int kMaxBlockRows = 200;
// Rows handed to the background thread at a time when they go in one by one, and how many such groups may be on
// their way at once.
constexpr int kBackgroundRows = 100;
constexpr size_t kSingleGroupsInFlight = 2;

QVariant boundValue(const QVariant& value, bool emptyTextIsNull)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (emptyTextIsNull && value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return {};
    return value;
}

} // namespace

struct TsBatchInsert::Column {
    QString name;
    QString type;  // the parameter declaration of EXECUTE BLOCK
    int bytes = 8; // its size in the input message
};

TsBatchInsert::TsBatchInsert(TsTransaction& transaction, const QString& table, const QStringList& columns, Mode mode,
                             EmptyText emptyText)
    : tr_(transaction), db_(transaction.database()), table_(table.trimmed().toUpper()), emptyText_(emptyText)
{
    TsStatement st(db_,
                   QStringLiteral("select trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$field_sub_type, "
                                  "f.rdb$field_length, f.rdb$character_length, f.rdb$field_scale, "
                                  "f.rdb$field_precision from rdb$relation_fields rf join rdb$fields f "
                                  "on f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = :t"));
    st.SetParam(QStringLiteral("t"), table_);
    st.Execute(tr_);
    std::vector<Column> catalogue;
    while (st.Next()) {
        Column c;
        c.name = st.Value(0).toString().toUpper();
        const int type = st.Value(1).toInt();
        const int subType = st.Value(2).toInt();
        const int length = st.Value(3).toInt();
        const int chars = st.IsNull(4) ? length : st.Value(4).toInt();
        const int scale = st.Value(5).toInt();
        const int precision = st.Value(6).toInt();
        const auto numeric = [&](const char* base, int bytes) {
            c.bytes = bytes;
            c.type = scale < 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(precision > 0 ? precision : 18).arg(-scale)
                               : QString::fromLatin1(base);
        };
        switch (type) {
        case 7: numeric("SMALLINT", 2); break;
        case 8: numeric("INTEGER", 4); break;
        case 16: numeric("BIGINT", 8); break;
        case 10: c.type = QStringLiteral("FLOAT"); c.bytes = 4; break;
        case 27: c.type = QStringLiteral("DOUBLE PRECISION"); c.bytes = 8; break;
        case 12: c.type = QStringLiteral("DATE"); c.bytes = 4; break;
        case 13: c.type = QStringLiteral("TIME"); c.bytes = 4; break;
        case 35: c.type = QStringLiteral("TIMESTAMP"); c.bytes = 8; break;
        case 23: c.type = QStringLiteral("BOOLEAN"); c.bytes = 1; break;
        case 14: c.type = QStringLiteral("CHAR(%1)").arg(chars); c.bytes = length; break;
        case 37: c.type = QStringLiteral("VARCHAR(%1)").arg(chars); c.bytes = length + 2; break;
        case 261: c.type = QStringLiteral("BLOB SUB_TYPE %1").arg(subType); c.bytes = 8; break;
        default: c.type.clear(); break;
        }
        catalogue.push_back(c);
    }
    st.Close();
    if (catalogue.empty())
        throw EDatabaseError(QStringLiteral("Tabelle \"%1\" gibt es nicht.").arg(table));
    for (const QString& name : columns) {
        const QString upper = name.trimmed().toUpper();
        auto it = std::find_if(catalogue.begin(), catalogue.end(), [&](const Column& c) { return c.name == upper; });
        if (it == catalogue.end())
            throw EDatabaseError(QStringLiteral("Feld \"%1\" gibt es in Tabelle \"%2\" nicht.").arg(name, table_));
        columns_.push_back(*it);
    }
    QStringList names, marks;
    for (const auto& c : columns_) {
        names << c.name;
        marks << QStringLiteral("?");
    }
    insertHead_ = QStringLiteral("insert into %1 (%2) values (").arg(table_, names.join(QLatin1Char(',')));
    insertSql_ = insertHead_ + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    const bool typesKnown = std::all_of(columns_.begin(), columns_.end(), [](const Column& c) { return !c.type.isEmpty(); });
    const bool blocks = mode == Mode::Blocks || (mode == Mode::Auto && db_.IsRemote());
    if (blocks && typesKnown && !columns_.empty()) {
        // As many rows as the statement text and the input message take, the text counted as it will be sent.
        int bytes = 0;
        for (const auto& c : columns_)
            bytes += c.bytes + 4; // value, null indicator, alignment
        QString declarations, body;
        const qsizetype fixed = blockText({}, {}).size();
        int rows = 0;
        while (rows < kMaxBlockRows && (rows + 1) * bytes <= kMaxMessageBytes) {
            const qsizetype declared = declarations.size(), inserts = body.size();
            appendRowSql(rows, declarations, body);
            if (fixed + declarations.size() + body.size() > kMaxStatementText) {
                declarations.truncate(declared);
                body.truncate(inserts);
                break;
            }
            ++rows;
        }
        blockRows_ = std::max(rows, 1);
        if (blockRows_ > 1)
            fullBlockSql_ = blockText(declarations, body); // every block but a run's last one
    }
}

struct TsBatchInsert::BlockResult {
    bool whole = false;      // the whole block failed (nothing of it stored)
    std::vector<int> failed; // else the rows that failed
    bool oneByOne = false;   // the rows went one by one: the failed ones with their messages
    std::vector<Failure> failures;
    std::exception_ptr error; // anything but a database error
};

// The thread that sends groups of rows in the background, in the order handed over; it lives as long as the
// batch. The caller may hand over the next group while one is on its way, so that the thread goes on with it
// at once; outcomes are taken back in the same order.
struct TsBatchInsert::Sending {
    using Job = std::function<BlockResult(const std::vector<QVariantList>&, qint64)>;
    struct Group {
        std::vector<QVariantList> rows;
        qint64 first = 0;
        Job job;
        bool started = false;
        std::optional<BlockResult> result;
    };

    Sending() : thread_([this] { run(); }) {}
    ~Sending()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // Groups handed over whose outcome was not taken yet (only the caller's thread changes their number).
    size_t inFlight() const { return inFlight_; }
    void start(std::vector<QVariantList> rows, qint64 first, Job job)
    {
        {
            std::lock_guard lock(mutex_);
            groups_.push_back({std::move(rows), first, std::move(job), false, std::nullopt});
        }
        ++inFlight_;
        changed_.notify_all();
    }
    // Waits for the oldest group's outcome and hands it back with the group's rows.
    BlockResult wait(std::vector<QVariantList>& rows, qint64& first)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return groups_.front().result.has_value(); });
        Group group = std::move(groups_.front());
        groups_.pop_front();
        --inFlight_;
        rows = std::move(group.rows);
        first = group.first;
        return std::move(*group.result);
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            // A deque keeps the places of its other elements when one is added or taken at an end.
            Group* next = nullptr;
            changed_.wait(lock, [&] {
                for (Group& g : groups_)
                    if (!g.started) {
                        next = &g;
                        return true;
                    }
                return stop_;
            });
            if (!next)
                return;
            next->started = true;
            lock.unlock();
            BlockResult result = next->job(next->rows, next->first);
            lock.lock();
            next->result = std::move(result);
            changed_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Group> groups_;
    size_t inFlight_ = 0;
    bool stop_ = false;
    std::thread thread_; // last: started when everything above is ready
};

TsBatchInsert::~TsBatchInsert()
{
    // The groups on their way must not outlive the statements and the transaction they use.
    if (sending_) {
        std::vector<QVariantList> rows;
        qint64 first = 0;
        while (sending_->inFlight() > 0)
            sending_->wait(rows, first);
    }
}

void TsBatchInsert::Add(const QVariantList& values)
{
    QVariantList row;
    row.reserve(qsizetype(columns_.size()));
    for (size_t i = 0; i < columns_.size(); ++i)
        row.append(boundValue(qsizetype(i) < values.size() ? values[qsizetype(i)] : QVariant(),
                              emptyText_ == EmptyText::Null));
    const qint64 number = added_++;
    if (blockRows_ <= 1 && !background_) {
        insertSingle(number, row);
        done_ = added_;
        return;
    }
    if (pending_.empty())
        firstPending_ = number;
    pending_.push_back(std::move(row));
    if (int(pending_.size()) >= rowsPerSend())
        sendBlock();
}

int TsBatchInsert::rowsPerSend() const
{
    return blockRows_ > 1 ? blockRows_ : kBackgroundRows;
}

void TsBatchInsert::Flush()
{
    if (!pending_.empty())
        sendBlock();
    waitForSending();
}

// Runs the prepared single insert of a row; the engine's message when it fails (the engine undid the failed
// statement, the transaction goes on).
std::optional<QString> TsBatchInsert::executeSingle(const QVariantList& values)
{
    TsStatement& st = *single_;
    for (qsizetype i = 0; i < values.size(); ++i)
        st.SetParam(int(i), values[i]);
    try {
        st.Execute(tr_);
        return std::nullopt;
    } catch (const EDatabaseError& e) {
        return e.text();
    }
}

void TsBatchInsert::insertSingle(qint64 number, const QVariantList& values)
{
    if (!single_)
        single_ = std::make_unique<TsStatement>(db_, insertSql_, false);
    if (const auto message = executeSingle(values))
        failures_.push_back({number, *message});
    else
        ++inserted_;
}

// Runs rows one by one (on the background thread).
TsBatchInsert::BlockResult TsBatchInsert::runSingles(const std::vector<QVariantList>& rows, qint64 first)
{
    BlockResult result;
    result.oneByOne = true;
    try {
        for (size_t r = 0; r < rows.size(); ++r)
            if (const auto message = executeSingle(rows[r]))
                result.failures.push_back({first + qint64(r), *message});
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

// Row `row` of a block: its parameters' declarations and its insert, guarded by its own handler that reports the
// row's number when the insert fails.
void TsBatchInsert::appendRowSql(int row, QString& declarations, QString& body) const
{
    int p = row * int(columns_.size());
    QString refs;
    for (const auto& c : columns_) {
        if (p)
            declarations += QLatin1Char(',');
        declarations += QStringLiteral("p%1 %2=?").arg(p).arg(c.type);
        if (!refs.isEmpty())
            refs += QLatin1Char(',');
        refs += QStringLiteral(":p%1").arg(p);
        ++p;
    }
    body += QStringLiteral("begin %1%2); when any do begin n=%3; suspend; end end\n").arg(insertHead_, refs).arg(row);
}

QString TsBatchInsert::blockText(const QString& declarations, const QString& body)
{
    return QStringLiteral("execute block (%1) returns (n integer) as begin\n%2end").arg(declarations, body);
}

QString TsBatchInsert::blockSql(int rows) const
{
    if (rows == blockRows_ && !fullBlockSql_.isEmpty())
        return fullBlockSql_;
    QString declarations, body;
    for (int r = 0; r < rows; ++r)
        appendRowSql(r, declarations, body);
    return blockText(declarations, body);
}

// Binds and runs a block; a database error fails it whole (the engine undid it).
TsBatchInsert::BlockResult TsBatchInsert::runBlock(TsStatement& st, const std::vector<QVariantList>& rows)
{
    BlockResult result;
    try {
        int p = 0;
        for (const auto& row : rows)
            for (const QVariant& v : row)
                st.SetParam(p++, v);
        try {
            st.Execute(tr_);
            while (st.Next())
                result.failed.push_back(st.Value(0).toInt());
            st.Close();
        } catch (const EDatabaseError&) {
            st.Close();
            throw;
        }
    } catch (const EDatabaseError&) {
        result.whole = true;
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

// Takes a sent block's outcome: the failed rows go again one by one, for the engine's message (a row that now
// goes in counts as inserted).
void TsBatchInsert::settle(qint64 first, const std::vector<QVariantList>& rows, const BlockResult& result)
{
    if (result.error)
        std::rethrow_exception(result.error);
    if (result.oneByOne) {
        inserted_ += qint64(rows.size()) - qint64(result.failures.size());
        failures_.insert(failures_.end(), result.failures.begin(), result.failures.end());
    } else if (result.whole) {
        // A value the block's parameters cannot take (too long, no number) fails the whole block before any row
        // is inserted; its rows go one by one.
        for (size_t r = 0; r < rows.size(); ++r)
            insertSingle(first + qint64(r), rows[r]);
    } else {
        inserted_ += qint64(rows.size()) - qint64(result.failed.size());
        for (int r : result.failed)
            insertSingle(first + r, rows[size_t(r)]);
    }
    done_ = first + qint64(rows.size());
}

void TsBatchInsert::startSending(std::vector<QVariantList> rows, qint64 first, Sending::Job job)
{
    if (!sending_)
        sending_ = std::make_unique<Sending>();
    sending_->start(std::move(rows), first, std::move(job));
}

// Takes the outcomes of the groups on their way, oldest first, until no more than `keep` are left.
void TsBatchInsert::waitForSending(size_t keep)
{
    while (sending_ && sending_->inFlight() > keep) {
        std::vector<QVariantList> rows;
        qint64 first = 0;
        const BlockResult result = sending_->wait(rows, first);
        settle(first, rows, result);
    }
}

void TsBatchInsert::sendBlock()
{
    std::vector<QVariantList> rows;
    rows.swap(pending_);
    pending_.reserve(size_t(rowsPerSend()));
    const qint64 first = firstPending_;
    if (blockRows_ <= 1) {
        if (!single_)
            single_ = std::make_unique<TsStatement>(db_, insertSql_, false);
        if (background_ && int(rows.size()) == rowsPerSend()) {
            // Rows that go one by one leave nothing to the caller's thread when their outcome is taken: the next
            // group may wait behind the one on its way, and the thread goes on without a pause.
            waitForSending(kSingleGroupsInFlight - 1);
            startSending(std::move(rows), first,
                         [this](const std::vector<QVariantList>& r, qint64 f) { return runSingles(r, f); });
        } else {
            waitForSending();
            settle(first, rows, runSingles(rows, first));
        }
        return;
    }
    // One block at a time (a failed row goes again from this thread): the one on its way first.
    waitForSending();
    const bool full = int(rows.size()) == blockRows_;
    std::unique_ptr<TsStatement> partial; // a run's last block, shorter than the others
    try {
        if (full && !block_)
            block_ = std::make_unique<TsStatement>(db_, blockSql(blockRows_), false);
        else if (!full)
            partial = std::make_unique<TsStatement>(db_, blockSql(int(rows.size())), false);
    } catch (const EDatabaseError&) {
        BlockResult whole;
        whole.whole = true;
        settle(first, rows, whole);
        return;
    }
    if (full && background_) {
        startSending(std::move(rows), first,
                     [this](const std::vector<QVariantList>& r, qint64) { return runBlock(*block_, r); });
        return;
    }
    settle(first, rows, runBlock(full ? *block_ : *partial, rows));
}

} // namespace vamo::db
