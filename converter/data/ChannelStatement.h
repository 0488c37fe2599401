#pragma once
// A statement the converter generated for a target table, with the values of its named parameters. The steps set
// parameters on it (AENDBED, AENDDATUM, SATZART ...) and read them back for their protocol lines; executing it
// binds the values it holds.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class TsStatement;

namespace vamo::converter {

class ChannelStatement {
public:
    void SetSql(const QString& sql);
    void Clear() { SetSql(QString()); }
    const QString& Sql() const { return sql_; }
    bool IsEmpty() const { return sql_.isEmpty(); }

    // The parameter names, each once, in the order of their first use.
    const QStringList& Params() const { return params_; }
    bool HasParam(const QString& name) const;
    // Raises EVamo for a name the statement does not have.
    void SetParam(const QString& name, const QVariant& value);
    QVariant Param(const QString& name) const;
    bool IsAssigned(const QString& name) const;
    // Binds every parameter to a prepared statement of the same text (unassigned ones as NULL).
    void Bind(TsStatement& statement) const;

private:
    QString sql_;
    QStringList params_;
    QHash<QString, QVariant> values_; // upper-cased name -> value
};

} // namespace vamo::converter
