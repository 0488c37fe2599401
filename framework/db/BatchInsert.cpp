#include "framework/db/BatchInsert.h"

#include "framework/db/TsDatabase.h"

#include <algorithm>

namespace vamo::db {

namespace {

// The engine's limits for one statement (64 KB of text, 64 KB of input message), with room to spare.
constexpr int kMaxStatementText = 60000;
constexpr int kMaxMessageBytes = 60000;
constexpr int kMaxBlockRows = 200;

QVariant boundValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return {};
    return value;
}

} // namespace

struct TsBatchInsert::Column {
    QString name;
    QString type;  // the parameter declaration of EXECUTE BLOCK
    int bytes = 8; // its size in the input message
};

TsBatchInsert::TsBatchInsert(TsTransaction& transaction, const QString& table, const QStringList& columns, Mode mode)
    : tr_(transaction), db_(transaction.database()), table_(table.trimmed().toUpper())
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
    insertSql_ = QStringLiteral("insert into %1 (%2) values (%3)").arg(table_, names.join(QLatin1Char(',')),
                                                                          marks.join(QLatin1Char(',')));
    const bool typesKnown = std::all_of(columns_.begin(), columns_.end(), [](const Column& c) { return !c.type.isEmpty(); });
    const bool blocks = mode == Mode::Blocks || (mode == Mode::Auto && db_.IsRemote());
    if (blocks && typesKnown && !columns_.empty()) {
        int bytes = 0, text = 0;
        for (size_t i = 0; i < columns_.size(); ++i) {
            bytes += columns_[i].bytes + 4; // value, null indicator, alignment
            text += int(columns_[i].type.size()) + 30; // its declaration and its place in the insert
        }
        text += int(table_.size() + names.join(QLatin1Char(',')).size()) + 80;
        blockRows_ = std::clamp(std::min(kMaxMessageBytes / bytes, kMaxStatementText / text), 1, kMaxBlockRows);
    }
}

TsBatchInsert::~TsBatchInsert() = default;

void TsBatchInsert::Add(const QVariantList& values)
{
    QVariantList row;
    row.reserve(qsizetype(columns_.size()));
    for (size_t i = 0; i < columns_.size(); ++i)
        row.append(boundValue(qsizetype(i) < values.size() ? values[qsizetype(i)] : QVariant()));
    const qint64 number = added_++;
    if (blockRows_ <= 1) {
        insertSingle(number, row);
        return;
    }
    if (pending_.empty())
        firstPending_ = number;
    pending_.push_back(std::move(row));
    if (int(pending_.size()) >= blockRows_)
        sendBlock();
}

void TsBatchInsert::Flush()
{
    if (!pending_.empty())
        sendBlock();
}

void TsBatchInsert::insertSingle(qint64 number, const QVariantList& values)
{
    TsStatement st(db_, insertSql_, false);
    for (qsizetype i = 0; i < values.size(); ++i)
        st.SetParam(int(i), values[i]);
    try {
        st.Execute(tr_);
        ++inserted_;
    } catch (const EDatabaseError& e) {
        // The engine undid the failed statement; the transaction goes on.
        failures_.push_back({number, e.text()});
    }
}

QString TsBatchInsert::blockSql(int rows) const
{
    QString declarations, body;
    QStringList names;
    for (const auto& c : columns_)
        names << c.name;
    const QString head = QStringLiteral("insert into %1 (%2) values (").arg(table_, names.join(QLatin1Char(',')));
    int p = 0;
    for (int r = 0; r < rows; ++r) {
        QStringList refs;
        for (const auto& c : columns_) {
            if (p)
                declarations += QLatin1Char(',');
            declarations += QStringLiteral("p%1 %2=?").arg(p).arg(c.type);
            refs << QStringLiteral(":p%1").arg(p);
            ++p;
        }
        body += QStringLiteral("begin %1%2); when any do begin n=%3; suspend; end end\n")
                    .arg(head, refs.join(QLatin1Char(',')))
                    .arg(r);
    }
    return QStringLiteral("execute block (%1) returns (n integer) as begin\n%2end").arg(declarations, body);
}

void TsBatchInsert::sendBlock()
{
    std::vector<QVariantList> rows;
    rows.swap(pending_);
    const qint64 first = firstPending_;
    TsStatement st(db_, blockSql(int(rows.size())), false);
    int p = 0;
    for (const auto& row : rows)
        for (const QVariant& v : row)
            st.SetParam(p++, v);
    std::vector<int> failed;
    try {
        st.Execute(tr_);
        while (st.Next())
            failed.push_back(st.Value(0).toInt());
        st.Close();
    } catch (const EDatabaseError&) {
        // A value the block's parameters cannot take (too long, no number) fails the whole block before any row
        // is inserted, and the engine undid it; its rows go one by one.
        st.Close();
        for (size_t r = 0; r < rows.size(); ++r)
            insertSingle(first + qint64(r), rows[r]);
        return;
    }
    inserted_ += qint64(rows.size()) - qint64(failed.size());
    // The failed rows again one by one, for the engine's message (a row that now goes in counts as inserted).
    for (int r : failed)
        insertSingle(first + r, rows[size_t(r)]);
}

} // namespace vamo::db
