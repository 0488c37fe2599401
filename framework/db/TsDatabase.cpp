/*
 * Wraps a Firebird attachment as TsDatabase, with TsTransaction and TsStatement built on it. The
 * database keeps its prepared statements in a cache keyed by SQL text and parse mode. A
 * TsStatement borrows one, marked in use, for its lifetime: Execute binds the QVariant values into
 * the input message, and Value and ReadValue decode the output message. Transactions register with
 * their database so that Close can roll them back and cut them loose. A commit that ran DDL drops
 * the prepared statements, and conflicts raised by Execute are reworded with the written table and
 * the row's key.
 */
#include "framework/db/TsDatabase.h"

#include "framework/core/Codec.h"
#include "framework/db/ConnectDpb.h"
#include "framework/db/DatabaseConflict.h"
#include "framework/db/FbClient.h"
#include "framework/db/LoginDialog.h"
#include "framework/db/SqlParams.h"
#include "framework/db/TableCatalog.h"

#include <QDateTime>
#include <QFile>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace Firebird;
using vamo::db::fb::call;
using vamo::db::fb::Status;

namespace {

EDatabaseError notConnected()
{
    return EDatabaseError(QStringLiteral("Database nicht angeschlossen"));
}

// One field of an input or output message.
struct Field {
    // describe masks off the lowest bit, which only flags nullability; whether a value is null is
    // read through nullOffset instead.
    unsigned type = 0; // SQL_xxx without the null bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    QString name;
};

// Copies each column's metadata once at prepare time, so binding and reading never query the
// interface per value.
std::vector<Field> describe(Status& st, IMessageMetadata* meta)
{
    std::vector<Field> out;
    const unsigned n = meta->getCount(&st);
    out.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Field f;
        f.type = meta->getType(&st, i) & ~1u;
        f.subType = meta->getSubType(&st, i);
        f.scale = meta->getScale(&st, i);
        f.length = meta->getLength(&st, i);
        f.charset = meta->getCharSet(&st, i);
        f.offset = meta->getOffset(&st, i);
        f.nullOffset = meta->getNullOffset(&st, i);
        f.name = QString::fromUtf8(meta->getAlias(&st, i));
        out.push_back(f);
    }
    return out;
}

// Character set of binary text. Such columns come back as bytes, and their trailing blanks are
// data, not padding.
constexpr unsigned charsetOctets = 1;

// A NUMERIC with scale -2 uses pow10(2) = 100 to convert between stored integer and value.
// Exponents 0 to 18 come from the table; any other goes through std::pow.
double pow10(int n)
{
    static const double table[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14,
                                   1e15, 1e16, 1e17, 1e18};
    return n >= 0 && n <= 18 ? table[n] : std::pow(10.0, n);
}

EDatabaseError truncation()
{
    return EDatabaseError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                                         "-string right truncation"),
                          -802, {335544321L, vamo::db::gds::stringTruncation});
}

EDatabaseError conversion(const QVariant& v)
{
    return EDatabaseError(QStringLiteral("conversion error from string \"%1\"").arg(v.toString()), -413,
                          {335544334L});
}

// Reads a number from a parameter value; text accepts "." or "," as decimal separator.
double toNumber(const QVariant& v)
{
    // Text gets its comma turned into a dot: " 3,75 " reads 3.75. With a thousands dot, as in
    // "1.234,5", there are two dots and the conversion error is raised.
    if (v.metaType().id() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        s.replace(u',', u'.');
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            throw conversion(v);
        return d;
    }
    // Other types use QVariant's own conversion; one it cannot convert raises the same conversion
    // error.
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw conversion(v);
    return d;
}

QByteArray toBytes(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    // With 15 significant digits 0.1 gives "0.1" rather than its binary expansion.
    if (v.metaType().id() == QMetaType::Double) {
        // Numbers as text the way the engine would write them (no exponent for ordinary values).
        return QByteArray::number(v.toDouble(), 'g', 15);
    }
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")).toLatin1();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    // Any other type goes through its text form into Windows-1252 bytes, the encoding every text
    // parameter is sent in.
    return vamo::codec::toWin1252(v.toString());
}

QDateTime toDateTime(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    default: {
        // Each format is tried in order, day-first forms first; the first that yields a valid
        // date-time wins, and text matching none raises the conversion error.
        const QString s = v.toString().trimmed();
        for (const char* f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy", "yyyy-MM-dd HH:mm:ss",
                              "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime d = QDateTime::fromString(s, QLatin1String(f));
            if (d.isValid())
                return d;
        }
        throw conversion(v);
    }
    }
}

} // namespace

// One prepared statement with its metadata and message buffers, shared between the cache, the weak
// list used by Close, and the TsStatement that borrows it.
struct TsDatabase::Prepared {
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    IResultSet* cursor = nullptr;
    ITransaction* tr = nullptr; // of the last execution (blobs are read in it)
    vamo::db::ParsedSql parsed;
    // The cache key: "P" or "R" for the parse mode, followed by the SQL text.
    QString key;
    unsigned type = 0;
    std::vector<Field> in, out;
    std::vector<unsigned char> inBuf, outBuf;
    // One value per input position. Values are kept until Execute binds them, and cleared when the
    // TsStatement gives the statement back.
    std::vector<QVariant> values;
    // The timestamps ReadValue converted last, by their engine value: a local date-time costs a time-zone
    // conversion, and the rows of a table repeat their days.
    struct ConvertedTimestamp {
        // All ones marks an unused entry. A real timestamp never packs to it, because its time
        // part stays below a day's 864,000,000 units.
        quint64 raw = ~quint64(0);
        QDateTime value;
    };
    // Allocated on the first timestamp that ReadValue converts.
    std::unique_ptr<std::array<ConvertedTimestamp, 512>> timestamps;
    bool hasRow = false;
    // Set while a TsStatement holds this statement; acquire then prepares a separate one rather
    // than sharing it.
    bool inUse = false;

    // If the engine's close fails, the interface is still held and is released here. Either way
    // the cursor is gone and no row is current afterwards.
    void closeCursor()
    {
        if (cursor) {
            try {
                Status st;
                cursor->close(&st);
                cursor = nullptr; // a successful close released the interface
            } catch (const FbException&) {
            }
            if (cursor)
                cursor->release();
            cursor = nullptr;
        }
        hasRow = false;
    }

    // Called by Close for every statement still alive. Afterwards stmt is null, so a TsStatement
    // that outlives the connection makes check throw notConnected.
    void free()
    {
        closeCursor();
        if (inMeta)
            inMeta->release();
        if (outMeta)
            outMeta->release();
        inMeta = outMeta = nullptr;
        if (stmt) {
            try {
                Status st;
                stmt->free(&st);
                stmt = nullptr;
            } catch (const FbException&) {
            }
            if (stmt)
                stmt->release();
            stmt = nullptr;
        }
    }

    ~Prepared() { free(); }
};

namespace {

// Dates and timestamps are read as local date-times. With TZ unset the C library looks at /etc/localtime again
// for every conversion (a file status call per value read); naming the same zone file once keeps the zone and
// saves those calls. Done before the first connection, so before any reading thread starts.
void pinLocalTimeZone()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Only when TZ is unset, so a zone chosen through the environment is kept.
        if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists(QStringLiteral("/etc/localtime")))
            qputenv("TZ", ":/etc/localtime");
    });
}

} // namespace

// ---- TsDatabase ----------------------------------------------------------------------------------------------

TsDatabase::TsDatabase()
{
    pinLocalTimeZone();
}

TsDatabase::~TsDatabase()
{
    try {
        // Errors while closing are swallowed because a destructor must not throw.
        Close();
    } catch (...) {
    }
}

void vamo::db::fb::fillConnectDpb(Xpb& dpb, const TsConnectParams& p)
{
    // An empty user, password or role is left out of the block rather than sent as an empty
    // string.
    if (!p.user.isEmpty())
        dpb.string(isc_dpb_user_name, vamo::codec::toWin1252(p.user));
    if (!p.password.isEmpty())
        dpb.string(isc_dpb_password, vamo::codec::toWin1252(p.password));
    if (!p.role.isEmpty())
        dpb.string(isc_dpb_sql_role_name, vamo::codec::toWin1252(p.role));
    // The connection character set and dialect are always sent, even when the other fields are
    // empty.
    dpb.string(isc_dpb_lc_ctype, p.charset.toLatin1());
    dpb.integer(isc_dpb_sql_dialect, p.dialect);
    dpb.tag(isc_dpb_utf8_filename);
}

namespace {

// A TCP name has its host part before a ":" that is not a drive colon ("C:\...").
bool isRemoteName(const QString& name)
{
    // "srv:/db/a.fdb" has its colon at index 3 and is remote. "C:\db\a.fdb" has it at 1 and
    // "/db/a.fdb" has none (-1); both are local.
    return name.indexOf(u':') > 1;
}

} // namespace

void vamo::db::fb::fillEmbeddedConfig(Xpb& dpb, const QString& name)
{
    // Only a local, embedded attachment gets this per-connection configuration.
    if (!isRemoteName(name))
        dpb.string(isc_dpb_config, QByteArrayLiteral("GCPolicy = cooperative"));
}

// Opens the read-only transaction that acquire prepares every statement in; it stays open until
// Close. If it cannot start, the fresh attachment is closed and the error passed on.
void TsDatabase::attached(IAttachment* att, const QString& name, const TsConnectParams& params)
{
    attachment_ = att;
    name_ = name;
    params_ = params;
    try {
        vamo::db::fb::Xpb tpb(IXpbBuilder::TPB);
        tpb.tag(isc_tpb_read_committed).tag(isc_tpb_rec_version).tag(isc_tpb_read);
        prepareTr_ = call([&](Status& st) { return att->startTransaction(&st, tpb.length(), tpb.buffer()); });
    } catch (...) {
        Close();
        throw;
    }
}

void TsDatabase::Open(const QString& name, const TsConnectParams& given)
{
    // Any earlier connection is closed first, together with its statements and transactions.
    Close();
    TsConnectParams params = given;
    const QByteArray file = vamo::db::fb::engineFileName(name);
    // A refused login, when LoginPrompt is set, shows the dialog, which may change user, password
    // and role. The attach is then tried again until it succeeds, fails otherwise, or the dialog
    // is cancelled.
    for (;;) {
        vamo::db::fb::Xpb dpb(IXpbBuilder::DPB);
        vamo::db::fb::fillConnectDpb(dpb, params);
        vamo::db::fb::fillEmbeddedConfig(dpb, name);
        try {
            IAttachment* att = call([&](Status& st) {
                return vamo::db::fb::provider()->attachDatabase(&st, file.constData(), dpb.length(), dpb.buffer());
            });
            attached(att, name, params);
            return;
        } catch (const EDatabaseError& e) {
            if (!LoginPrompt || !e.hasGdsCode(vamo::db::gds::loginRefused) ||
                !DatabaseLoginDialog(name, params.user, params.password, params.role))
                throw;
        }
    }
}

void TsDatabase::Create(const QString& name, const TsConnectParams& params, int pageSize)
{
    Close();
    vamo::db::fb::Xpb dpb(IXpbBuilder::DPB);
    vamo::db::fb::fillConnectDpb(dpb, params);
    vamo::db::fb::fillEmbeddedConfig(dpb, name);
    // Page size, database dialect and default character set are only given when the file is
    // created.
    dpb.integer(isc_dpb_page_size, pageSize);
    dpb.integer(isc_dpb_set_db_sql_dialect, params.dialect);
    dpb.string(isc_dpb_set_db_charset, params.charset.toLatin1());
    const QByteArray file = vamo::db::fb::engineFileName(name);
    IAttachment* att = call([&](Status& st) {
        return vamo::db::fb::provider()->createDatabase(&st, file.constData(), dpb.length(), dpb.buffer());
    });
    attached(att, name, params);
}

void TsDatabase::Close()
{
    // Statements are freed first, while the attachment still exists, including those a TsStatement
    // still holds.
    for (auto& w : all_)
        if (auto p = w.lock())
            p->free();
    all_.clear();
    // Dropping the cache and the catalogue lookups ties both to this connection; the next one
    // reads them anew.
    cache_.clear();
    conflictCatalog_ = {};
    // Each registered transaction is rolled back and loses its database pointer, so its later
    // Start throws and its destructor leaves this list alone.
    for (TsTransaction* t : transactions_)
        t->detach();
    transactions_.clear();
    if (prepareTr_) {
        try {
            Status st;
            // The prepare transaction is committed; on failure its interface is only released.
            prepareTr_->commit(&st);
            prepareTr_ = nullptr;
        } catch (const FbException&) {
        }
        if (prepareTr_)
            prepareTr_->release();
        prepareTr_ = nullptr;
    }
    if (attachment_) {
        IAttachment* att = attachment_;
        // The pointer is cleared before the detach, so the object counts as disconnected even when
        // the detach fails.
        attachment_ = nullptr;
        name_.clear();
        try {
            Status st;
            att->detach(&st);
            att = nullptr;
        } catch (const FbException&) {
        }
        if (att)
            att->release();
    }
}

bool TsDatabase::IsRemote() const
{
    return isRemoteName(name_);
}

void TsDatabase::ExecuteImmediate(const QString& sql, bool parseParams)
{
    // The statement's scope ends before the commit, so its cursor is closed and it is back in the
    // cache by then.
    TsTransaction tr(*this);
    {
        TsStatement st(*this, sql, parseParams);
        st.Execute(tr);
    }
    tr.Commit();
}

QVariantList TsDatabase::SelectRow(const QString& sql, const QVariantMap& params)
{
    TsTransaction tr(*this);
    QVariantList row;
    {
        TsStatement st(*this, sql);
        // Only parameters the statement has are set; extra entries in the map are ignored.
        for (auto it = params.begin(); it != params.end(); ++it)
            if (st.HasParam(it.key()))
                st.SetParam(it.key(), it.value());
        st.Execute(tr);
        // A select returns its first row, or an empty list when there is none. Any other statement
        // returns the output message of its single execution, which is empty without output
        // columns.
        if (st.IsSelect()) {
            if (st.Next())
                row = st.Row();
            st.Close();
        } else {
            row = st.Row();
        }
    }
    tr.Commit();
    return row;
}

int TsDatabase::cachedStatements() const
{
    return int(cache_.size());
}

std::shared_ptr<TsDatabase::Prepared> TsDatabase::acquire(const QString& sql, bool parseParams)
{
    if (!attachment_)
        throw notConnected();
    // The prefix keeps "select :a" parsed and unparsed as two different statements.
    const QString key = (parseParams ? QStringLiteral("P") : QStringLiteral("R")) + sql;
    auto it = cache_.find(key);
    // A cached statement is reused only when no TsStatement holds it and Close has not freed it.
    if (it != cache_.end() && !it.value()->inUse && it.value()->stmt) {
        it.value()->inUse = true;
        return it.value();
    }
    auto p = std::make_shared<Prepared>();
    p->key = key;
    // For example, a nested use of the same SQL while the cached one is held gets a fresh
    // statement here.
    p->parsed = vamo::db::parseNamedParams(sql, parseParams);
    const QByteArray text = vamo::codec::toWin1252(p->parsed.sql);
    call([&](Status& st) {
        // Prepared in the connection's long-lived read transaction, not in the caller's
        // transaction.
        p->stmt = attachment_->prepare(&st, prepareTr_, unsigned(text.size()), text.constData(),
                                       unsigned(params_.dialect), IStatement::PREPARE_PREFETCH_METADATA);
        p->type = p->stmt->getType(&st);
        p->inMeta = p->stmt->getInputMetadata(&st);
        // Text parameters travel as VARCHAR: a value keeps its length instead of being padded with blanks (an
        // external function taking a CSTRING would otherwise see the blanks).
        const unsigned count = p->inMeta->getCount(&st);
        IMetadataBuilder* builder = nullptr;
        for (unsigned i = 0; i < count; ++i) {
            if ((p->inMeta->getType(&st, i) & ~1u) == SQL_TEXT) {
                if (!builder)
                    builder = p->inMeta->getBuilder(&st);
                // The "+ 1" keeps the nullable bit while the type becomes VARCHAR.
                builder->setType(&st, i, SQL_VARYING + 1);
            }
        }
        if (builder) {
            IMessageMetadata* widened = builder->getMetadata(&st);
            builder->release();
            p->inMeta->release();
            p->inMeta = widened;
        }
        p->outMeta = p->stmt->getOutputMetadata(&st);
        p->in = describe(st, p->inMeta);
        p->out = describe(st, p->outMeta);
        // Both buffers are sized by the engine's message length and zero-filled.
        p->inBuf.assign(p->inMeta->getMessageLength(&st), 0);
        p->outBuf.assign(p->outMeta->getMessageLength(&st), 0);
    });
    p->values.assign(p->in.size(), QVariant());
    p->inUse = true;
    // Weak references to all live statements let Close free them; expired ones are pruned on each
    // new prepare.
    all_.erase(std::remove_if(all_.begin(), all_.end(), [](const auto& w) { return w.expired(); }), all_.end());
    all_.push_back(p);
    // Only a key not yet cached is inserted. A second copy made while the first is busy lives only
    // as long as its TsStatement.
    if (it == cache_.end())
        cache_.insert(key, p);
    return p;
}

// ---- TsTransaction -------------------------------------------------------------------------------------------

TsTransaction::TsTransaction(TsDatabase& db, const TsTransactionOptions& options, bool start)
    : db_(&db), options_(options)
{
    // Registered even when not started, so that Close can cut loose any transaction of this
    // database.
    db.transactions_.push_back(this);
    if (!start)
        return;
    try {
        Start();
    } catch (...) {
        // No destructor runs for an object whose constructor throws: the database must not keep its address.
        auto& list = db.transactions_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        throw;
    }
}

TsTransaction::~TsTransaction()
{
    // An active transaction is rolled back; a failing rollback is ignored, since a destructor must
    // not throw.
    try {
        if (Active())
            Rollback();
    } catch (...) {
    }
    // db_ is null after detach, when the database has already dropped this transaction from its
    // list.
    if (db_) {
        auto& list = db_->transactions_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TsTransaction::detach()
{
    // Same pattern as the other handles: rollback, and on failure release the interface without
    // the engine's answer.
    if (handle_) {
        try {
            Status st;
            handle_->rollback(&st);
            handle_ = nullptr;
        } catch (const FbException&) {
        }
        if (handle_)
            handle_->release();
        handle_ = nullptr;
    }
    db_ = nullptr;
}

void TsTransaction::Start()
{
    if (!db_ || !db_->Connected())
        throw notConnected();
    // Starting a transaction that is already active does nothing.
    if (handle_)
        return;
    vamo::db::fb::Xpb tpb(IXpbBuilder::TPB);
    if (options_.isolation == TsIsolation::ReadCommitted) {
        tpb.tag(isc_tpb_read_committed);
        tpb.tag(options_.recVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
    } else {
        tpb.tag(isc_tpb_concurrency);
    }
    tpb.tag(options_.wait ? isc_tpb_wait : isc_tpb_nowait);
    // A lock timeout is sent only for a waiting transaction and only when positive; otherwise a
    // waiting transaction waits without limit.
    if (options_.wait && options_.lockTimeout > 0)
        tpb.integer(isc_tpb_lock_timeout, options_.lockTimeout);
    tpb.tag(options_.readOnly ? isc_tpb_read : isc_tpb_write);
    handle_ = call([&](Status& st) { return db_->attachment()->startTransaction(&st, tpb.length(), tpb.buffer()); });
}

void TsTransaction::Commit()
{
    if (!handle_)
        return;
    // The handle is cleared only after a successful commit; on failure it stays, so the destructor
    // rolls back.
    call([&](Status& st) { handle_->commit(&st); });
    handle_ = nullptr;
    committed();
}

void TsTransaction::CommitRetaining()
{
    if (!handle_)
        return;
    // The handle stays valid and the transaction goes on with a new snapshot.
    call([&](Status& st) { handle_->commitRetaining(&st); });
    committed();
}

void TsTransaction::committed()
{
    // Once the commit has succeeded, a transaction that ran DDL asks the database to forget its
    // prepared statements.
    if (changedStructure_ && db_)
        db_->forgetPreparedStatements();
    changedStructure_ = false;
}

void TsTransaction::Rollback()
{
    if (!handle_)
        return;
    call([&](Status& st) { handle_->rollback(&st); });
    handle_ = nullptr;
    // A rollback undoes the structure change as well, so nothing has to be forgotten.
    changedStructure_ = false;
}

// ---- TsStatement ---------------------------------------------------------------------------------------------

TsStatement::TsStatement(TsDatabase& db, const QString& sql, bool parseParams)
    : db_(&db), p_(db.acquire(sql, parseParams))
{
}

TsStatement::~TsStatement()
{
    // Gives the statement back to the cache: cursor closed, no longer in use, and values cleared
    // so the next user does not bind stale parameters.
    if (p_) {
        p_->closeCursor();
        p_->inUse = false;
        for (auto& v : p_->values)
            v = QVariant();
    }
}

void TsStatement::check() const
{
    // Fails once Close has freed the statement underneath this object.
    if (!p_ || !p_->stmt)
        throw notConnected();
}

int TsStatement::ParamCount() const
{
    return int(p_->in.size());
}

QStringList TsStatement::ParamNames() const
{
    return p_->parsed.names;
}

bool TsStatement::HasParam(const QString& name) const
{
    return !p_->parsed.positionsOf(name).isEmpty();
}

void TsStatement::SetParam(const QString& name, const QVariant& value)
{
    const QList<int> pos = p_->parsed.positionsOf(name);
    if (pos.isEmpty())
        throw EDatabaseError(QStringLiteral("Parameter %1 nicht gefunden").arg(name));
    // A name used several times gets the value at every one of its positions.
    for (int i : pos)
        p_->values[size_t(i)] = value;
}

void TsStatement::SetParam(int position, const QVariant& value)
{
    if (position < 0 || size_t(position) >= p_->values.size())
        throw EDatabaseError(QStringLiteral("Parameter %1 nicht gefunden").arg(position));
    // Positions are 0-based and count every "?" of the text handed to the engine.
    p_->values[size_t(position)] = value;
}

void TsStatement::ClearParams()
{
    for (auto& v : p_->values)
        v = QVariant();
}

namespace {

void writeBlob(IAttachment* att, ITransaction* tr, ISC_QUAD* id, const QByteArray& data)
{
    call([&](Status& st) {
        // createBlob writes the new blob's id into the message field id points to, so the
        // statement sends that id.
        IBlob* blob = att->createBlob(&st, tr, id, 0, nullptr);
        try {
            // A 70000-byte value goes in segments of 32768, 32768 and 4464 bytes.
            for (qsizetype off = 0; off < data.size(); off += 32768) {
                const unsigned len = unsigned(std::min<qsizetype>(32768, data.size() - off));
                blob->putSegment(&st, len, data.constData() + off);
            }
            blob->close(&st);
        } catch (...) {
            // A failed write cancels the blob so no partial blob is left, then passes the error
            // on.
            blob->cancel(&st);
            throw;
        }
    });
}

QByteArray readBlob(IAttachment* att, ITransaction* tr, ISC_QUAD* id)
{
    QByteArray out;
    call([&](Status& st) {
        IBlob* blob = att->openBlob(&st, tr, id, 0, nullptr);
        char buf[32768];
        for (;;) {
            unsigned got = 0;
            // RESULT_SEGMENT means the segment did not fit the buffer and the rest comes with the
            // next call. Any other result, such as the end of the blob, stops the loop.
            const int rc = blob->getSegment(&st, sizeof buf, buf, &got);
            if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
                out.append(buf, qsizetype(got));
            else
                break;
        }
        blob->close(&st);
    });
    return out;
}

void bind(const Field& f, const QVariant& v, unsigned char* buf, IAttachment* att, ITransaction* tr)
{
    auto* nullFlag = reinterpret_cast<short*>(buf + f.nullOffset);
    // A null or invalid QVariant, and any value for an SQL_NULL parameter, only sets the null
    // flag.
    if (v.isNull() || !v.isValid() || f.type == SQL_NULL) {
        *nullFlag = -1;
        return;
    }
    *nullFlag = 0;
    unsigned char* data = buf + f.offset;
    switch (f.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 n;
        const int id = v.metaType().id();
        const bool integral = id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
                              id == QMetaType::ULongLong || id == QMetaType::Bool;
        // Integers are scaled exactly; other values are rounded. With scale -2, 5 becomes 500 and
        // " 3,75 " becomes 375.
        if (integral && f.scale == 0)
            n = v.toLongLong();
        else if (integral)
            n = v.toLongLong() * qint64(pow10(-f.scale));
        else
            n = qint64(std::llround(toNumber(v) * pow10(-f.scale)));
        if (f.type == SQL_SHORT) {
            // Checked by hand because the narrowing cast below would otherwise wrap silently.
            if (n < -32768 || n > 32767)
                throw EDatabaseError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation"),
                                     -802, {335544321L});
            *reinterpret_cast<short*>(data) = short(n);
        } else if (f.type == SQL_LONG) {
            if (n < INT32_MIN || n > INT32_MAX)
                throw EDatabaseError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation"),
                                     -802, {335544321L});
            *reinterpret_cast<ISC_LONG*>(data) = ISC_LONG(n);
        } else {
            *reinterpret_cast<ISC_INT64*>(data) = n;
        }
        break;
    }
    case SQL_FLOAT:
        *reinterpret_cast<float*>(data) = float(toNumber(v));
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        *reinterpret_cast<double*>(data) = toNumber(v);
        break;
    case SQL_TEXT: {
        const QByteArray b = toBytes(v);
        // Lengths are counted in bytes after the conversion to Windows-1252, and the rest of a
        // CHAR is filled with blanks.
        if (unsigned(b.size()) > f.length)
            throw truncation();
        std::memcpy(data, b.constData(), size_t(b.size()));
        std::memset(data + b.size(), ' ', f.length - unsigned(b.size()));
        break;
    }
    case SQL_VARYING: {
        const QByteArray b = toBytes(v);
        if (unsigned(b.size()) > f.length)
            throw truncation();
        *reinterpret_cast<ISC_USHORT*>(data) = ISC_USHORT(b.size());
        std::memcpy(data + 2, b.constData(), size_t(b.size()));
        break;
    }
    case SQL_TIMESTAMP: {
        const QDateTime d = toDateTime(v);
        auto* ts = reinterpret_cast<ISC_TIMESTAMP*>(data);
        ts->timestamp_date = vamo::db::fb::util()->encodeDate(unsigned(d.date().year()), unsigned(d.date().month()),
                                                              unsigned(d.date().day()));
        const QTime t = d.time();
        ts->timestamp_time = vamo::db::fb::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()),
                                                              unsigned(t.second()), unsigned(t.msec() * 10));
        break;
    }
    case SQL_TYPE_DATE: {
        const QDate d = toDateTime(v).date();
        *reinterpret_cast<ISC_DATE*>(data) =
            vamo::db::fb::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
        break;
    }
    case SQL_TYPE_TIME: {
        const QTime t = v.metaType().id() == QMetaType::QTime ? v.toTime() : toDateTime(v).time();
        *reinterpret_cast<ISC_TIME*>(data) = vamo::db::fb::util()->encodeTime(
            unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec() * 10));
        break;
    }
    case SQL_BOOLEAN:
        *reinterpret_cast<FB_BOOLEAN*>(data) = v.toBool() ? FB_TRUE : FB_FALSE;
        break;
    case SQL_BLOB:
        // The blob is written in the executing transaction, before the statement runs.
        writeBlob(att, tr, reinterpret_cast<ISC_QUAD*>(data), toBytes(v));
        break;
    default:
        throw EDatabaseError(QStringLiteral("Parametertyp %1 nicht unterstützt").arg(f.type));
    }
}

QString decodeText(const Field& f, const char* p, qsizetype len)
{
    // Every text is decoded as Windows-1252, whatever character set the field reports.
    return vamo::codec::fromWin1252(QByteArrayView(p, len));
}

// The text of a CHAR or VARCHAR column: its bytes, CHAR without the trailing blanks.
QByteArrayView columnText(const Field& f, const unsigned char* data)
{
    const char* s = reinterpret_cast<const char*>(data);
    if (f.type == SQL_VARYING)
        return QByteArrayView(s + 2, qsizetype(*reinterpret_cast<const ISC_USHORT*>(data)));
    qsizetype len = qsizetype(f.length);
    // Octet columns keep their trailing blanks, since those are data.
    if (f.charset != charsetOctets)
        while (len > 0 && s[len - 1] == ' ')
            --len;
    return QByteArrayView(s, len);
}

// The engine counts days from 17 November 1858 and the time of day in units of 1/10,000 s.
constexpr qint64 julianDayOfDayZero = 2400001;

QDate dateOf(ISC_DATE days) { return QDate::fromJulianDay(julianDayOfDayZero + days); }
// Units of 1/10,000 s become milliseconds: 2505 gives 250 ms, and the last digit is dropped.
QTime timeOf(ISC_TIME units) { return QTime::fromMSecsSinceStartOfDay(int(units / 10)); }
QDateTime timestampOf(const ISC_TIMESTAMP& ts) { return QDateTime(dateOf(ts.timestamp_date), timeOf(ts.timestamp_time)); }

// Stores a value into a variant that already holds one of its type without building a new variant.
template <class T>
void put(QVariant& into, T value)
{
    // With a matching type the variant's storage is reused, which saves a new allocation when a
    // loop reads into the same variant.
    if (into.metaType() == QMetaType::fromType<T>())
        *static_cast<T*>(into.data()) = std::move(value);
    else
        into = QVariant::fromValue(std::move(value));
}

} // namespace

void TsStatement::Execute(TsTransaction& tr)
{
    // Starts the transaction if needed, closes any cursor left from the last execution, and binds
    // every value, which writes any blobs now in tr.
    check();
    if (!tr.Active())
        tr.Start();
    TsDatabase::Prepared& p = *p_;
    p.closeCursor();
    IAttachment* att = db_->attachment();
    for (size_t i = 0; i < p.in.size(); ++i)
        bind(p.in[i], p.values[i], p.inBuf.data(), att, tr.handle());
    // Remembered so that blob columns are later read in the transaction that produced the row.
    p.tr = tr.handle();
    try {
        call([&](Status& st) {
            if (p.type == isc_info_sql_stmt_select || p.type == isc_info_sql_stmt_select_for_upd) {
                p.cursor = p.stmt->openCursor(&st, tr.handle(), p.inMeta, p.inBuf.data(), p.outMeta, 0);
            } else {
                p.stmt->execute(&st, tr.handle(), p.inMeta, p.inBuf.data(), p.outMeta, p.outBuf.data());
                // A non-select, such as an execute-procedure, fills the output message once;
                // hasRow then lets Value read it.
                p.hasRow = !p.out.empty();
            }
        });
    } catch (const EDatabaseError& e) {
        // Errors that are not conflicts pass unchanged. A conflict is reworded with the written
        // table and, where it can be found, the row's key.
        if (vamo::db::conflictOf(e.gdsCodes()) == vamo::db::Conflict::None)
            throw;
        const vamo::db::ConflictRecord record = conflictRecord(e);
        if (record.table.isEmpty())
            throw; // worded already, with the table the engine named if any
        throw vamo::db::conflictError(e, record);
    }
    // Marked only after a successful execution, so a failed DDL statement does not cause the
    // prepared statements to be forgotten.
    if (p.type == isc_info_sql_stmt_ddl)
        tr.changedStructure_ = true;
}

vamo::db::ConflictRecord TsStatement::conflictRecord(const EDatabaseError& error) const
{
    const TsDatabase::Prepared& p = *p_;
    // The table comes from the SQL text actually sent. With no table found, the record stays empty
    // and the engine's error is kept.
    vamo::db::ConflictRecord record{vamo::db::writtenTable(p.parsed.sql), {}};
    if (record.table.isEmpty())
        return record;
    QStringList key;
    // Catalogue lookups are cached per connection; any failure among them falls back to the table
    // alone, without a key.
    try {
        // A key violated in another table (by a trigger) names that table, without the statement's values.
        const QString object = error.engineObject();
        auto& catalog = db_->conflictCatalog_;
        // For example, an insert into ORDERS that violates an index of ORDER_LINES through a
        // trigger reports ORDER_LINES without a key.
        if (!object.isEmpty() && object.compare(record.table, Qt::CaseInsensitive) != 0) {
            if (!catalog.indexTables.contains(object))
                catalog.indexTables.insert(object, vamo::db::indexTable(*db_, object));
            const QString owner = catalog.indexTables.value(object);
            if (owner.compare(record.table, Qt::CaseInsensitive) != 0)
                return {owner.isEmpty() ? object : owner, {}};
        }
        // The key of the row: the values of the parameters named after the table's key fields.
        if (!catalog.keyFields.contains(record.table))
            catalog.keyFields.insert(record.table, vamo::db::tableKeyFields(*db_, record.table));
        for (const QString& field : catalog.keyFields.value(record.table)) {
            // Key fields are matched to parameters of the same name, so field ID needs a ":ID"
            // parameter. If one is missing or null, no key is given.
            const qsizetype at = p.parsed.names.indexOf(field.toUpper());
            if (at < 0 || size_t(at) >= p.values.size() || p.values[size_t(at)].isNull())
                return {record.table, {}};
            const QVariant& v = p.values[size_t(at)];
            // Builds text such as "ID 42, NR 3"; doubles get 15 significant digits.
            key << field + u' ' +
                       (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString());
        }
    } catch (const EVamo&) {
        return {record.table, {}};
    }
    record.key = key.join(QStringLiteral(", "));
    return record;
}

bool TsStatement::Next()
{
    check();
    TsDatabase::Prepared& p = *p_;
    if (!p.cursor)
        return false;
    const int rc = call([&](Status& st) { return p.cursor->fetchNext(&st, p.outBuf.data()); });
    if (rc == IStatus::RESULT_OK) {
        p.hasRow = true;
        return true;
    }
    // At the end of the result set the cursor is closed and no row is current; later calls return
    // false without asking the engine.
    p.closeCursor();
    return false;
}

void TsStatement::Close()
{
    if (p_)
        p_->closeCursor();
}

qint64 TsStatement::RowsAffected() const
{
    check();
    return qint64(call([&](Status& st) { return p_->stmt->getAffectedRecords(&st); }));
}

bool TsStatement::IsSelect() const
{
    return p_->type == isc_info_sql_stmt_select || p_->type == isc_info_sql_stmt_select_for_upd;
}

QString TsStatement::Plan() const
{
    Status st;
    const char* plan = p_->stmt->getPlan(&st, false);
    return plan ? QString::fromUtf8(plan).trimmed() : QString();
}

int TsStatement::ColumnCount() const
{
    return int(p_->out.size());
}

QString TsStatement::ColumnName(int column) const
{
    return p_->out.at(size_t(column)).name;
}

TsStatement::ColumnType TsStatement::ColumnTypeOf(int column) const
{
    const Field& f = p_->out.at(size_t(column));
    return {f.type, f.subType, f.scale, f.length, f.charset};
}

int TsStatement::ColumnIndex(const QString& name) const
{
    for (size_t i = 0; i < p_->out.size(); ++i)
        if (p_->out[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool TsStatement::IsNull(int column) const
{
    const Field& f = p_->out.at(size_t(column));
    // Also true when there is no current row, so Value returns an empty variant before the first
    // Next and after the last.
    return !p_->hasRow || *reinterpret_cast<const short*>(p_->outBuf.data() + f.nullOffset) != 0;
}

QVariant TsStatement::Value(const QString& name) const
{
    const int i = ColumnIndex(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Feld %1 nicht gefunden").arg(name));
    return Value(i);
}

QVariant TsStatement::Value(int column) const
{
    if (column < 0 || size_t(column) >= p_->out.size())
        throw EDatabaseError(QStringLiteral("Feld %1 nicht gefunden").arg(column));
    if (IsNull(column))
        return {};
    const Field& f = p_->out[size_t(column)];
    const unsigned char* data = p_->outBuf.data() + f.offset;
    // At scale 0, SHORT and LONG give int and INT64 gives qlonglong. Any other scale gives a
    // double: 12345 at scale -2 is 123.45.
    auto scaled = [&](qint64 n) -> QVariant {
        if (f.scale == 0)
            return f.type == SQL_INT64 ? QVariant(qlonglong(n)) : QVariant(int(n));
        return QVariant(double(n) / pow10(-f.scale));
    };
    switch (f.type) {
    case SQL_SHORT:
        return scaled(*reinterpret_cast<const short*>(data));
    case SQL_LONG:
        return scaled(*reinterpret_cast<const ISC_LONG*>(data));
    case SQL_INT64:
        return scaled(*reinterpret_cast<const ISC_INT64*>(data));
    case SQL_FLOAT:
        return double(*reinterpret_cast<const float*>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return *reinterpret_cast<const double*>(data);
    case SQL_TEXT:
    case SQL_VARYING: {
        const QByteArrayView text = columnText(f, data);
        if (f.charset == charsetOctets)
            return text.toByteArray();
        return decodeText(f, text.data(), text.size());
    }
    case SQL_TIMESTAMP:
        return timestampOf(*reinterpret_cast<const ISC_TIMESTAMP*>(data));
    case SQL_TYPE_DATE:
        return dateOf(*reinterpret_cast<const ISC_DATE*>(data));
    case SQL_TYPE_TIME:
        return timeOf(*reinterpret_cast<const ISC_TIME*>(data));
    case SQL_BOOLEAN:
        return *reinterpret_cast<const FB_BOOLEAN*>(data) != FB_FALSE;
    case SQL_BLOB: {
        ISC_QUAD id = *reinterpret_cast<const ISC_QUAD*>(data);
        const QByteArray bytes = readBlob(db_->attachment(), p_->tr, &id);
        // Only text blobs (subtype 1) outside the octet character set are decoded; every other
        // blob comes back as bytes.
        if (f.subType == 1 && f.charset != charsetOctets)
            return vamo::codec::fromWin1252(bytes);
        return bytes;
    }
    default:
        throw EDatabaseError(QStringLiteral("Feldtyp %1 nicht unterstützt").arg(f.type));
    }
}

void TsStatement::ReadValue(int column, QVariant& into) const
{
    // A faster path for loops that read into the same variant each row. Cases not handled here,
    // such as SHORT, FLOAT, a null value or a bad column, fall through to Value.
    if (column >= 0 && size_t(column) < p_->out.size() && !IsNull(column)) {
        const Field& f = p_->out[size_t(column)];
        const unsigned char* data = p_->outBuf.data() + f.offset;
        switch (f.type) {
        case SQL_LONG:
            if (f.scale == 0)
                return put(into, int(*reinterpret_cast<const ISC_LONG*>(data)));
            return put(into, double(*reinterpret_cast<const ISC_LONG*>(data)) / pow10(-f.scale));
        case SQL_INT64:
            if (f.scale == 0)
                return put(into, qlonglong(*reinterpret_cast<const ISC_INT64*>(data)));
            return put(into, double(*reinterpret_cast<const ISC_INT64*>(data)) / pow10(-f.scale));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return put(into, *reinterpret_cast<const double*>(data));
        case SQL_TEXT:
        case SQL_VARYING:
            // Text is decoded in place only when into already holds a QString; otherwise Value
            // builds a new one.
            if (f.charset != charsetOctets && into.metaType() == QMetaType::fromType<QString>()) {
                const QByteArrayView text = columnText(f, data);
                vamo::codec::fromWin1252Into(*static_cast<QString*>(into.data()), text);
                return;
            }
            break;
        case SQL_TIMESTAMP: {
            const auto& ts = *reinterpret_cast<const ISC_TIMESTAMP*>(data);
            if (!p_->timestamps)
                p_->timestamps = std::make_unique<std::array<TsDatabase::Prepared::ConvertedTimestamp, 512>>();
            // Consecutive days take consecutive entries.
            auto& entry = (*p_->timestamps)[(ts.timestamp_date + ts.timestamp_time * 7u) % 512u];
            const quint64 raw = (quint64(ts.timestamp_date) << 32) | ts.timestamp_time;
            if (entry.raw != raw) {
                entry.value = timestampOf(ts);
                entry.raw = raw;
            }
            return put(into, entry.value);
        }
        default:
            break;
        }
    }
    // For a column out of range Value raises its error; for a null value it returns an empty
    // variant.
    into = Value(column);
}

QVariantList TsStatement::Row() const
{
    QVariantList row;
    row.reserve(ColumnCount());
    // Every column goes through Value, so blobs are read and text is decoded here.
    for (int i = 0; i < ColumnCount(); ++i)
        row.append(Value(i));
    return row;
}
