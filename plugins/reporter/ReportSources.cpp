/*
 * Builds the row sources a report reads: in-memory tables from a passed data set or from parameter
 * lines, and a live select. parseDataSetText unmasks the one-line form, splits lines and cells,
 * takes field names and types from the header and converts numeric cells. linesSource turns each
 * value's lines into a column. SqlSource executes its select in the constructor and re-executes it
 * on rewind only after rows were read.
 */
#include "plugins/reporter/ReportSources.h"

#include "framework/core/Codec.h"
#include "framework/db/TsDatabase.h"
#include "plugins/reporter/ReportDefinition.h"

#include <QRegularExpression>

namespace vamo::report {

// Copies the row at the cursor and advances. After the last row it keeps returning false until
// rewind resets the cursor.
bool TableSource::next(QVariantList& row)
{
    if (at_ >= rows_.size())
        return false;
    row = rows_[at_++];
    return true;
}

TableSource parseDataSetText(const QString& input)
{
    const QChar ff = vamo::codec::win1252Char(0xFF);
    const QChar cell = vamo::codec::win1252Char(0xA6);
    QString text = input;
    // The masked form: a line end 0xFF CR LF reads 0xFF 0xFF 0xFF after a cell end; other 0xFF pairs are line
    // breaks inside a value.
    text.replace(QString(cell) + QString(3, ff), QString(cell) + ff + u'\n');
    // Runs after the triple rule above, so a line end's three 0xFF are not split into a pair and a
    // leftover. Every remaining 0xFF pair becomes CR LF, e.g. "a" 0xFF 0xFF "b" reads "a\r\nb".
    text.replace(QString(2, ff), QStringLiteral("\r\n"));
    text.replace(vamo::codec::win1252Char(0xFE), u'\'');
    text.replace(vamo::codec::win1252Char(0xFB), u'"');
    // A line ends at 0xFF followed by LF or CR LF, or at a final 0xFF, and empty pieces are
    // dropped. A CR LF inside a value has no 0xFF before it, so it stays in the cell.
    const QStringList lines = text.split(QRegularExpression(QString(ff) + QStringLiteral("\\r?\\n|") + ff + u'$'),
                                         Qt::SkipEmptyParts);
    // A text without even a header line raises.
    if (lines.isEmpty())
        throw ReportError(QStringLiteral("Die übergebene Datenmenge ist leer"));
    // Every cell ends with 0xA6, so the split leaves one empty piece after the last cell. Only
    // that piece is dropped; empty cells before it stay.
    const auto cells = [&](const QString& line) {
        QStringList c = line.split(cell);
        if (!c.isEmpty() && c.last().isEmpty())
            c.removeLast();
        return c;
    };
    QStringList fields;
    QList<bool> numeric;
    // Only the first letter after '=' decides the type, e.g. "Betrag=F10" gives field Betrag,
    // numeric. A header cell without '=' is a text field.
    for (const QString& h : cells(lines.first())) {
        const qsizetype eq = h.indexOf(u'=');
        fields.append(eq < 0 ? h.trimmed() : h.left(eq).trimmed());
        const QString typeText = eq < 0 ? QString() : h.mid(eq + 1).trimmed();
        const QChar type = typeText.isEmpty() ? QChar() : typeText.front().toUpper();
        numeric.append(type == u'F' || type == u'I' || type == u'S' || type == u'A');
    }
    std::vector<QVariantList> rows;
    rows.reserve(std::size_t(lines.size()));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.startsWith(QLatin1String("\r\n")))
            line = line.mid(2);
        const QStringList c = cells(line);
        QVariantList row;
        row.reserve(fields.size());
        for (qsizetype f = 0; f < fields.size(); ++f) {
            // A row with fewer cells than fields gets empty text for the missing ones, and extra
            // cells are ignored.
            const QString v = c.value(f);
            if (!numeric[f]) {
                row.append(v);
                continue;
            }
            bool ok = false;
            // Dots are dropped as thousands separators and the comma becomes the decimal point, so
            // "1.234,5" gives 1234.5. An empty or unreadable cell gives null.
            const double d = QString(v).remove(u'.').replace(u',', u'.').trimmed().toDouble(&ok);
            row.append(ok ? QVariant(d) : QVariant());
        }
        rows.push_back(std::move(row));
    }
    return TableSource(fields, std::move(rows));
}

// CR LF becomes LF and one trailing line end is dropped before the split, so "a\r\nb\r\n" gives
// lines a and b, and an empty value gives none. The longest column sets the row count.
TableSource linesSource(const QStringList& fields, const QStringList& values)
{
    QList<QStringList> columns;
    qsizetype n = 0;
    for (const QString& v : values) {
        QString t = v;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (t.endsWith(u'\n'))
            t.chop(1);
        columns.append(t.isEmpty() ? QStringList() : t.split(u'\n'));
        n = std::max(n, columns.last().size());
    }
    std::vector<QVariantList> rows;
    for (qsizetype i = 0; i < n; ++i) {
        QVariantList row;
        for (const QStringList& c : columns)
            row.append(c.value(i));
        rows.push_back(std::move(row));
    }
    return TableSource(fields, std::move(rows));
}

// tr is declared before st, so the statement is destroyed before its transaction.
struct SqlSource::Impl {
    Impl(TsDatabase& db, const QString& sql)
        : tr(db, TsTransactionOptions{TsIsolation::Snapshot, true, true, true}), st(db, sql)
    {
    }
    TsTransaction tr;
    TsStatement st;
    QStringList fields;
    // True while the current execution has not been read from, so rewind can skip re-executing.
    bool fresh = true;
};

// Binds each declared parameter by the name the statement reports; a name absent from params binds
// an invalid QVariant. The column names are recorded before execution, so fields() works before
// the first row is read.
SqlSource::SqlSource(TsDatabase& db, const QString& sql, const QVariantMap& params)
    : d_(std::make_unique<Impl>(db, sql))
{
    if (!d_->st.IsSelect())
        throw ReportError(QStringLiteral("Die Abfrage eines Berichts muss ein SELECT sein"));
    for (const QString& name : d_->st.ParamNames())
        d_->st.SetParam(name, params.value(name));
    for (int i = 0; i < d_->st.ColumnCount(); ++i)
        d_->fields.append(d_->st.ColumnName(i));
    d_->st.Execute(d_->tr);
}

SqlSource::~SqlSource() = default;

QStringList SqlSource::fields() const
{
    return d_->fields;
}

// Closes and re-executes within the same snapshot transaction, so the second pass reads the same
// rows as the first.
void SqlSource::rewind()
{
    if (d_->fresh)
        return;
    d_->st.Close();
    d_->st.Execute(d_->tr);
    d_->fresh = true;
}

bool SqlSource::next(QVariantList& row)
{
    // Cleared before fetching, so even a pass that found no rows makes the next rewind re-execute.
    d_->fresh = false;
    if (!d_->st.Next())
        return false;
    row = d_->st.Row();
    return true;
}

} // namespace vamo::report
