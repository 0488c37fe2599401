#pragma once
// TsBatchInsert: inserts many rows into one table inside the caller's transaction, as fast as the connection
// allows. The table and its columns are checked against the catalogue first (nothing from outside reaches the
// statement text unchecked); values are always bound, every parameter on every row (a null value is NULL, and so
// is an empty text unless the caller keeps empty texts).
//
// An embedded connection runs one prepared insert per row. Over TCP the rows go in blocks of an EXECUTE BLOCK
// (as many rows as the engine's limits on statement text and message size allow), each row's insert guarded by
// its own exception handler: a failing row leaves the block's other rows stored and is reported by its number;
// it is then run alone to learn the engine's message. Failures never end the batch; the caller reads them.
// A batch may send its rows in the background (full blocks, or groups of rows that go one by one) on a thread of
// its own, the connection serialising the calls: the caller goes on with its next rows while the engine stores
// the last ones, and learns their outcome with a later call.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TsDatabase;
class TsStatement;
class TsTransaction;

namespace vamo::db {

class TsBatchInsert {
public:
    enum class Mode { Auto, SingleRows, Blocks };
    // What an empty text becomes: NULL, or an empty text as a single insert would store it.
    enum class EmptyText { Null, Kept };

    // Raises EDatabaseError for a table or column the database does not have.
    TsBatchInsert(TsTransaction& transaction, const QString& table, const QStringList& columns,
                  Mode mode = Mode::Auto, EmptyText emptyText = EmptyText::Null);
    ~TsBatchInsert();
    TsBatchInsert(const TsBatchInsert&) = delete;
    TsBatchInsert& operator=(const TsBatchInsert&) = delete;

    // Adds a row, values in column order (missing ones are NULL); it may be sent at once or with later rows.
    void Add(const QVariantList& values);
    // Sends the rows still waiting and waits for every block sent.
    void Flush();
    // Rows go in the background from now on (over TCP the caller's work and the engine's overlap, embedded they
    // run on two cores). A row's outcome is known once RowsDone() has passed it; Flush() waits for all.
    void SendInBackground(bool on) { background_ = on; }

    struct Failure {
        qint64 row = 0; // 0-based number of the row in the order added
        QString message;
    };
    const std::vector<Failure>& Failures() const { return failures_; }
    qint64 RowsAdded() const { return added_; }
    qint64 RowsInserted() const { return inserted_; }
    // Rows per EXECUTE BLOCK (1 when rows are inserted one by one).
    int BlockRows() const { return blockRows_; }
    // The rows whose outcome is known: every row numbered below this has its failure, if any, in Failures().
    qint64 RowsDone() const { return done_; }

private:
    struct Column;
    int rowsPerSend() const;
    std::optional<QString> executeSingle(const QVariantList& values);
    void insertSingle(qint64 number, const QVariantList& values);
    struct BlockResult;
    struct Sending;
    void sendBlock();
    BlockResult runBlock(TsStatement& st, const std::vector<QVariantList>& rows);
    BlockResult runSingles(const std::vector<QVariantList>& rows, qint64 first);
    void settle(qint64 first, const std::vector<QVariantList>& rows, const BlockResult& result);
    void startSending(std::vector<QVariantList> rows, qint64 first,
                      std::function<BlockResult(const std::vector<QVariantList>&, qint64)> job);
    void waitForSending(size_t keep = 0);
    void appendRowSql(int row, QString& declarations, QString& body) const;
    QString blockSql(int rows) const;
    static QString blockText(const QString& declarations, const QString& body);

    TsTransaction& tr_;
    TsDatabase& db_;
    QString table_;
    std::vector<Column> columns_;
    QString insertHead_; // "insert into T (columns) values ("
    QString insertSql_;
    QString fullBlockSql_;
    std::unique_ptr<TsStatement> single_, block_; // prepared once for the whole batch
    EmptyText emptyText_;
    int blockRows_ = 1;
    std::vector<QVariantList> pending_;
    qint64 firstPending_ = 0;
    qint64 added_ = 0;
    qint64 inserted_ = 0;
    qint64 done_ = 0;
    std::vector<Failure> failures_;
    bool background_ = false;
    std::unique_ptr<Sending> sending_; // the groups on their way in the background
};

} // namespace vamo::db
