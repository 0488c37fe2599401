#pragma once
// A statement the converter generated for a target table, with the values of its named parameters. The steps set
// parameters on it (AENDBED, AENDDATUM, SATZART ...) and read them back for their protocol lines; executing it
// binds the values it holds.
//
// The statement is prepared once per text and connection and kept while the channel uses it: a conversion executes
// the same insert for every record of a file, so binding by position is all a record costs.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class TsDatabase;
class TsStatement;
class TsTransaction;

namespace vamo::converter {

class ChannelStatement {
public:
    ChannelStatement();
    ~ChannelStatement();
    ChannelStatement(const ChannelStatement&) = delete;
    ChannelStatement& operator=(const ChannelStatement&) = delete;

    void SetSql(const QString& sql);
    void Clear() { SetSql(QString()); }
    const QString& Sql() const { return sql_; }
    bool IsEmpty() const { return sql_.isEmpty(); }

    // The parameter names, each once, in the order of their first use.
    const QStringList& Params() const { return params_; }
    bool HasParam(const QString& name) const;
    // The index of a name in Params(), -1 when the statement does not have it.
    int IndexOf(const QString& name) const;
    // Raises EVamo for a name the statement does not have.
    void SetParam(const QString& name, const QVariant& value);
    void SetParamAt(int index, const QVariant& value);
    QVariant Param(const QString& name) const;
    bool IsAssigned(const QString& name) const;

    // The statement prepared on the connection (prepared again after the text changed or after Release), with every
    // parameter bound (unassigned ones as NULL); Execute runs it in the transaction. Whoever closes the connection releases it first.
    TsStatement& Prepared(TsDatabase& db);
    void Execute(TsDatabase& db, TsTransaction& tr);
    // Gives the prepared statement back (before its connection closes).
    void Release();

private:
    QString sql_;
    QStringList params_;
    QHash<QString, int> index_;    // upper-cased name -> index in params_
    std::vector<QVariant> values_; // by index
    std::vector<bool> assigned_;
    std::unique_ptr<TsStatement> prepared_;
    TsDatabase* preparedOn_ = nullptr;
    std::vector<int> positions_; // index of the parameter at each position of the prepared statement
};

} // namespace vamo::converter
