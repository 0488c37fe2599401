/*
 * Holds a statement's SQL text, its distinct named parameters in order of first use and one value
 * per parameter, and binds those values into a TsStatement that is prepared lazily per connection.
 * SetSql rebuilds the parameter list and drops any prepared statement. SetParam and SetParamAt
 * store values and mark them assigned. Prepared prepares again only when there is no prepared
 * statement or the connection differs, and then binds every position on each call.
 */
#include "converter/data/ChannelStatement.h"

#include "framework/core/Errors.h"
#include "framework/db/SqlParams.h"
#include "framework/db/TsDatabase.h"

namespace vamo::converter {

ChannelStatement::ChannelStatement() = default;
ChannelStatement::~ChannelStatement() = default;

void ChannelStatement::SetSql(const QString& sql)
{
    // Release runs first so that a statement prepared for the old text is never run with the new
    // one.
    Release();
    sql_ = sql;
    params_.clear();
    index_.clear();
    values_.clear();
    assigned_.clear();
    if (sql.isEmpty())
        return;
    // A name used several times gets one slot: the text :A, :B, :A yields Params() A, B with
    // indexes 0 and 1.
    for (const QString& name : db::parseNamedParams(sql).names)
        if (!index_.contains(name)) {
            index_.insert(name, int(params_.size()));
            params_ << name;
        }
    // Each value starts as an invalid QVariant and unassigned.
    values_.resize(size_t(params_.size()));
    assigned_.resize(size_t(params_.size()), false);
}

// The caller's name is upper-cased before lookup, so only keys stored in upper case can match.
int ChannelStatement::IndexOf(const QString& name) const { return index_.value(name.toUpper(), -1); }

bool ChannelStatement::HasParam(const QString& name) const { return IndexOf(name) >= 0; }

void ChannelStatement::SetParam(const QString& name, const QVariant& value)
{
    const int i = IndexOf(name);
    if (i < 0)
        throw EVamo(QStringLiteral("Parameter %1 nicht gefunden").arg(name));
    SetParamAt(i, value);
}

// The index must lie within Params(); this method does no check of its own.
void ChannelStatement::SetParamAt(int index, const QVariant& value)
{
    values_[size_t(index)] = value;
    assigned_[size_t(index)] = true;
}

QVariant ChannelStatement::Param(const QString& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? QVariant() : values_[size_t(i)];
}

bool ChannelStatement::IsAssigned(const QString& name) const
{
    const int i = IndexOf(name);
    return i >= 0 && assigned_[size_t(i)];
}

TsStatement& ChannelStatement::Prepared(TsDatabase& db)
{
    // A statement belongs to the connection it was prepared on, so a different TsDatabase forces a
    // new prepare.
    if (!prepared_ || preparedOn_ != &db) {
        Release();
        prepared_ = std::make_unique<TsStatement>(db, sql_);
        preparedOn_ = &db;
        // positions_ was emptied by Release and is rebuilt here: one slot index per position of
        // the prepared statement, or -1 for a name not in index_.
        for (const QString& name : prepared_->ParamNames())
            positions_.push_back(index_.value(name, -1));
    }
    // Binding happens on every call, so values changed since the last call reach the statement; a
    // -1 position is bound as a null QVariant.
    for (size_t pos = 0; pos < positions_.size(); ++pos)
        prepared_->SetParam(int(pos), positions_[pos] < 0 ? QVariant() : values_[size_t(positions_[pos])]);
    return *prepared_;
}

void ChannelStatement::Execute(TsDatabase& db, TsTransaction& tr) { Prepared(db).Execute(tr); }

void ChannelStatement::Release()
{
    prepared_.reset();
    preparedOn_ = nullptr;
    positions_.clear();
}

} // namespace vamo::converter
