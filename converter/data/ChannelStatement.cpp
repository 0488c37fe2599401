#include "converter/data/ChannelStatement.h"

#include "framework/core/Errors.h"
#include "framework/db/SqlParams.h"
#include "framework/db/TsDatabase.h"

namespace vamo::converter {

void ChannelStatement::SetSql(const QString& sql)
{
    sql_ = sql;
    params_.clear();
    values_.clear();
    if (sql.isEmpty())
        return;
    for (const QString& name : db::parseNamedParams(sql).names)
        if (!params_.contains(name))
            params_ << name;
}

bool ChannelStatement::HasParam(const QString& name) const { return params_.contains(name.toUpper()); }

void ChannelStatement::SetParam(const QString& name, const QVariant& value)
{
    const QString key = name.toUpper();
    if (!params_.contains(key))
        throw EVamo(QStringLiteral("Parameter %1 nicht gefunden").arg(name));
    values_.insert(key, value);
}

QVariant ChannelStatement::Param(const QString& name) const { return values_.value(name.toUpper()); }

bool ChannelStatement::IsAssigned(const QString& name) const { return values_.contains(name.toUpper()); }

void ChannelStatement::Bind(TsStatement& statement) const
{
    for (const QString& name : params_)
        statement.SetParam(name, values_.value(name));
}

} // namespace vamo::converter
