/*
 * Opens a connection of its own, lets it go on only for an operator whose USERTABLE group is
 * ADMIN, and runs statements for the SQL window. Reads use one read-only transaction kept for the
 * whole session. Writes use a write transaction created on first use and restarted after each
 * commit or rollback. A select's statement is handed to ResultModel, which pulls further pages
 * from it while the session's transaction lives. Every engine error passes through `guarded`, so
 * callers catch only SqlToolError.
 */
#include "plugins/sqlsystem/SqlSession.h"

#include "framework/db/TsDatabase.h"

namespace vamo::sqltool {

namespace {

// Returns f's result. EDatabaseError keeps its SQL code, and any other EVamo gets code 0. A
// SqlToolError thrown inside f is neither, so it passes unchanged. Void bodies return 0 so `auto`
// can be deduced.
template <class F>
auto guarded(F&& f)
{
    try {
        return f();
    } catch (const EDatabaseError& e) {
        throw SqlToolError{e.text(), e.sqlCode()};
    } catch (const EVamo& e) {
        throw SqlToolError{e.text(), 0};
    }
}

} // namespace

QString SqlToolError::message() const
{
    // With a code, the code leads on its own line above the text; with code 0, only the text is
    // shown.
    return sqlCode != 0 ? QStringLiteral("SQL-Code %1:\n%2").arg(sqlCode).arg(text) : text;
}

ResultModel::ResultModel(std::unique_ptr<TsStatement> statement, QObject* parent)
    : QAbstractTableModel(parent), st_(std::move(statement))
{
    // Column names are read once. The first page is read at once, so a view shows rows before any
    // scrolling.
    for (int i = 0; i < st_->ColumnCount(); ++i)
        columns_.append(st_->ColumnName(i));
    fetchMore();
}

ResultModel::~ResultModel() = default;

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const QVariant& v = rows_[std::size_t(index.row())].value(index.column());
    // Only the display role is answered; a SQL null shows as "<null>" so it differs from an empty
    // string.
    return v.isNull() ? QVariant(QStringLiteral("<null>")) : v;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Vertical headers number the rows from 1.
    return orientation == Qt::Horizontal ? QVariant(columns_.value(section)) : QVariant(section + 1);
}

bool ResultModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !atEnd_;
}

// Reads up to kPage rows and sets atEnd_ when Next reports no more, which makes canFetchMore
// false. For example, 450 rows arrive as 200, 200 and 50. The rows are gathered first and then
// inserted with one begin/endInsertRows; an engine error leaves this through the exception and
// adds none of the page.
void ResultModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || atEnd_)
        return;
    std::vector<QVariantList> page;
    page.reserve(kPage);
    guarded([&] {
        while (int(page.size()) < kPage) {
            if (!st_->Next()) {
                atEnd_ = true;
                break;
            }
            page.push_back(st_->Row());
        }
        return 0;
    });
    // A result that ends exactly on a page boundary yields an empty page, which would give an
    // insert range whose last row lies before its first.
    if (page.empty())
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.size()) - 1);
    for (QVariantList& r : page)
        rows_.push_back(std::move(r));
    endInsertRows();
}

// Both the program and the operator number are compared upper-cased, so "admin" finds the row for
// ADMIN. A missing row or any group other than ADMIN (trimmed, any case) refuses the session with
// a SqlToolError.
SqlSession::SqlSession(const vamo::plugin::Params& p)
{
    guarded([&] {
        db_ = std::make_unique<TsDatabase>();
        TsConnectParams cp;
        cp.user = p.value(QStringLiteral("DBUserName"));
        cp.password = p.value(QStringLiteral("DBpassword"));
        db_->Open(p.value(QStringLiteral("DatabaseName")).trimmed(), cp);
        QString prog = p.value(QStringLiteral("ProgName")).trimmed();
        if (prog.isEmpty())
            prog = QStringLiteral("VAMO");
        const QVariantList row = db_->SelectRow(
            QStringLiteral("select GRUPPE from USERTABLE where upper(PROGRAMM) = cast(:prog as varchar(100)) "
                           "and upper(BEDIENERNR) = cast(:bed as varchar(100))"),
            {{QStringLiteral("prog"), prog.toUpper()},
             {QStringLiteral("bed"), p.value(QStringLiteral("Bedname")).trimmed().toUpper()}});
        if (row.isEmpty() || row.value(0).toString().trimmed().compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) != 0)
            throw SqlToolError{QStringLiteral("Das SQL-System ist nur für Bediener der Gruppe ADMIN freigegeben.")};
        return 0;
    });
}

SqlSession::~SqlSession()
{
    readTr_.reset();
    writeTr_.reset(); // rolls back what was not committed
}

// Switching on only sets the flag; the write transaction is created by the next execute.
void SqlSession::setWriting(bool on)
{
    if (!on && writeTr_)
        rollback();
    writing_ = on;
}

bool SqlSession::pending() const
{
    return writeTr_ && writeTr_->Active();
}

// In writing mode the write transaction is created once and restarted if a commit or rollback
// ended it; otherwise the shared read-only one is used. A select hands its statement to the model,
// which keeps reading in that transaction, and any other statement reports RowsAffected.
SqlSession::Outcome SqlSession::execute(const QString& sql)
{
    return guarded([&] {
        Outcome out;
        TsTransaction* tr = nullptr;
        if (writing_) {
            if (!writeTr_)
                writeTr_ = std::make_unique<TsTransaction>(*db_, TsTransactionOptions::readCommittedWrite());
            else if (!writeTr_->Active())
                writeTr_->Start();
            tr = writeTr_.get();
        } else {
            // Read committed: one read-only transaction sees every commit, so it serves the whole session.
            if (!readTr_)
                readTr_ = std::make_unique<TsTransaction>(*db_, TsTransactionOptions::readCommittedReadOnly());
            tr = readTr_.get();
        }
        auto st = std::make_unique<TsStatement>(*db_, sql, false);
        st->Execute(*tr);
        if (st->IsSelect())
            out.rows = std::make_unique<ResultModel>(std::move(st));
        else
            out.affected = st->RowsAffected();
        return out;
    });
}

// Does nothing when no write is active, so the window may call it unconditionally.
void SqlSession::commit()
{
    guarded([&] {
        if (writeTr_ && writeTr_->Active())
            writeTr_->Commit();
        return 0;
    });
}

// Does nothing when no write transaction is active; setWriting and the window's done call it
// without checking.
void SqlSession::rollback()
{
    guarded([&] {
        if (writeTr_ && writeTr_->Active())
            writeTr_->Rollback();
        return 0;
    });
}

} // namespace vamo::sqltool
