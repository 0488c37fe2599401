#pragma once
// The rows a report prints. A source can be read more than once (the first pass counts the pages, the second
// draws them); values are QVariant: numbers as double or integer, dates as QDate or QDateTime, the rest as text.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <vector>

class TsDatabase;

namespace vamo::report {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QStringList fields() const = 0;
    virtual void rewind() = 0;
    virtual bool next(QVariantList& row) = 0;
};

// Rows held in memory.
class TableSource : public RowSource {
public:
    TableSource(QStringList fields, std::vector<QVariantList> rows)
        : fields_(std::move(fields)), rows_(std::move(rows)) {}
    QStringList fields() const override { return fields_; }
    void rewind() override { at_ = 0; }
    bool next(QVariantList& row) override;
    std::size_t size() const { return rows_.size(); }

private:
    QStringList fields_;
    std::vector<QVariantList> rows_;
    std::size_t at_ = 0;
};

// A data set handed over as DataSetText (header cells "Name=<letter>[size]", every cell ended by 0xA6, every line by
// 0xFF CR LF), also in the masked form that keeps it on one parameter line (CR LF as 0xFF 0xFF, quotes as 0xFE and
// 0xFB). Cells of the types F, I, S and A become numbers (decimal comma); an empty numeric cell is null.
TableSource parseDataSetText(const QString& text);

// Columns from parameter values, one row per line: row i holds line i of every value (missing lines are empty).
TableSource linesSource(const QStringList& fields, const QStringList& values);

// A select on an open connection, in a read-only snapshot transaction of its own, so that both passes read the
// same rows. Parameters are bound by name.
class SqlSource : public RowSource {
public:
    SqlSource(TsDatabase& db, const QString& sql, const QVariantMap& params);
    ~SqlSource() override;
    QStringList fields() const override;
    void rewind() override;
    bool next(QVariantList& row) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vamo::report
