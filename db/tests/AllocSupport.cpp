/*
 * Runs the allocation procedures of a client database for tests. loadXmlData turns each row of an
 * XML data file into a parameterised insert, and assignmentRows or assignmentRowsIn read the
 * assignment rows kind by kind. runRow and runRowIn then call the per-row procedure, whose name
 * and argument list callText and callParams build from the row. bookExample runs every row for IST
 * and then for PLAN. bookedLines and readmeExampleLines put the booked postings and the README's
 * expected table into the same sorted "row|code|month|account|fixed|variable" form, so the two
 * lists can be compared directly. File paths are resolved under the directory named by
 * VAMO_SOURCE_DIR.
 */
#include "db/tests/AllocSupport.h"

#include "framework/db/TsDatabase.h"
#include "framework/formats/XmlDataReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace vamo::dbtest {

namespace {

// Root for the data and README paths, read from the environment as local 8-bit text.
QString sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("VAMO_SOURCE_DIR"));
}

const QRegularExpression& identifier()
{
    // Static, so the pattern is compiled once; it admits an upper-case letter followed by at most
    // 30 upper-case letters, digits or underscores, 31 characters in all.
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_]{0,30}$"));
    return re;
}

// Maps the one-letter kind of an assignment row to the suffix of its procedure name; any other
// text, including an empty kind, throws, so no call is built for an unknown kind.
QString kindWord(const QString& kind)
{
    if (kind == QLatin1String("A"))
        return QStringLiteral("abgrenzung");
    if (kind == QLatin1String("R"))
        return QStringLiteral("verrechnung");
    if (kind == QLatin1String("Z"))
        return QStringLiteral("zuschlag");
    if (kind == QLatin1String("U"))
        return QStringLiteral("umlage");
    if (kind == QLatin1String("V"))
        return QStringLiteral("verteilung");
    throw std::invalid_argument("no allocation kind");
}

QString callText(const AssignmentRow& row)
{
    // Kinds U and V take two extra trailing zeros. The 9 placeholders plus the literals 1 and 0
    // give 11 arguments, and with ", 0, 0" they give 13; kind Z, for example, calls
    // brq_vamo_ilv_zuschlag with 11.
    const bool thirteen = row.kind == QLatin1String("U") || row.kind == QLatin1String("V");
    return QStringLiteral("select rnotiz from brq_vamo_ilv_%1 (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0%2)")
        .arg(kindWord(row.kind), thirteen ? QStringLiteral(", 0, 0") : QString());
}

// Values for the nine placeholders, in order: the row number as text, the first character of the
// cost code ("IST" gives "I"), account, cost type, the full code, the period range, the mode and
// the operator TEST.
QVariantList callParams(const AssignmentRow& row, const QString& kostendef, int von, int bis, const QString& mode)
{
    return {QString::number(row.verrechnr), kostendef.left(1), row.ktnr, row.koartnr, kostendef, von, bis, mode,
            QStringLiteral("TEST")};
}

QString money(const QVariant& v)
{
    // Adding 0.0 turns a negative zero into a positive one, so an amount of -0.0 prints as "0.00"
    // and not "-0.00".
    return QString::number(v.toDouble() + 0.0, 'f', 2);
}

} // namespace

void loadXmlData(ClientDatabase& db, const QString& path)
{
    exchange::XmlDataHandler handler;
    QString table;
    // Table names are upper-cased once per table, before its rows arrive; each later row is
    // inserted into the table begun last.
    handler.tableBegin = [&](const QString& name) { table = name.toUpper(); };
    handler.row = [&](const exchange::XmlRow& row) {
        QStringList columns, marks;
        QVariantList values;
        for (const auto& [name, value] : row.attributes) {
            // The BRQMODUS attribute is not a column and is skipped.
            if (name.compare(QLatin1String("BRQMODUS"), Qt::CaseInsensitive) == 0)
                continue;
            // Column and table names are spliced into the SQL text while values are bound as
            // parameters, so both names must pass the identifier pattern; the first bad one throws
            // and stops the load.
            if (!identifier().match(name.toUpper()).hasMatch() || !identifier().match(table).hasMatch())
                throw std::invalid_argument("bad identifier in test data");
            columns << name.toUpper();
            marks << QStringLiteral("?");
            values << value;
        }
        // One insert per row: attributes ktnr and fixkost of table k_autobuch give "insert into
        // K_AUTOBUCH (KTNR, FIXKOST) values (?, ?)".
        db.exec(QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", "))),
                values);
        return true;
    };
    exchange::readXmlDataFile(path, handler);
}

void loadAllocExample(ClientDatabase& db)
{
    loadXmlData(db, QDir(sourceDir()).filePath(QStringLiteral("db/tests/AllocExample.xml")));
}

std::vector<AssignmentRow> assignmentRows(ClientDatabase& db, int kalknr)
{
    std::vector<AssignmentRow> out;
    // Kinds are queried one after another in the order A, Z, R, V, U, so all A rows come first,
    // and within each kind the rows are ordered by VERRTABNR; other kind letters in K_VERRTAB are
    // not read.
    for (const QChar kind : QStringLiteral("AZRVU"))
        for (const QVariantList& r : db.rows(QStringLiteral("select verrtabnr, kzverrech, verrechnr, ktnr, koartnr "
                                                            "from k_verrtab where kalknr = ? and kzverrech = ? "
                                                            "order by verrtabnr"),
                                             {kalknr, QString(kind)}))
            out.push_back({r[0].toInt(), r[1].toString().trimmed(), r[2].toInt(), r[3].toString().trimmed(),
                           r[4].toDouble()});
    return out;
}

QStringList runRow(ClientDatabase& db, const AssignmentRow& row, const QString& kostendef, int von, int bis,
                   const QString& mode)
{
    QStringList out;
    // Only the first column (RNOTIZ) of each result row is kept.
    for (const QVariantList& r : db.rows(callText(row), callParams(row, kostendef, von, bis, mode)))
        out << r.value(0).toString();
    return out;
}

QStringList runRowIn(TsDatabase& db, TsTransaction& tr, const AssignmentRow& row, const QString& kostendef, int von,
                     int bis, const QString& mode, const std::function<void(const QString&)>& onLine)
{
    // Parameters are bound by position, in the order callParams gives them.
    TsStatement st(db, callText(row), false);
    const QVariantList params = callParams(row, kostendef, von, bis, mode);
    for (qsizetype i = 0; i < params.size(); ++i)
        st.SetParam(int(i), params[i]);
    // Runs in the caller's transaction, which this function neither commits nor rolls back.
    st.Execute(tr);
    QStringList out;
    // Rows are fetched one at a time, and each line goes to onLine, when one is given, before the
    // next fetch.
    while (st.Next()) {
        out << st.Row().value(0).toString();
        if (onLine)
            onLine(out.last());
    }
    // The statement is closed before returning; the transaction stays open.
    st.Close();
    return out;
}

std::vector<AssignmentRow> assignmentRowsIn(TsDatabase& db, int kalknr)
{
    std::vector<AssignmentRow> out;
    // One transaction for all five queries, committed only after the last kind has been read.
    TsTransaction tr(db);
    for (const QChar kind : QStringLiteral("AZRVU")) {
        TsStatement st(db,
                       QStringLiteral("select verrtabnr, kzverrech, verrechnr, ktnr, koartnr from k_verrtab "
                                      "where kalknr = ? and kzverrech = ? order by verrtabnr"),
                       false);
        st.SetParam(0, kalknr);
        st.SetParam(1, QString(kind));
        st.Execute(tr);
        while (st.Next()) {
            const QVariantList r = st.Row();
            out.push_back({r[0].toInt(), r[1].toString().trimmed(), r[2].toInt(), r[3].toString().trimmed(),
                           r[4].toDouble()});
        }
        st.Close();
    }
    tr.Commit();
    return out;
}

void bookExample(ClientDatabase& db, const QString& mode)
{
    // Reads the rows of calculation 1 (the default) once, then runs each of them for IST and
    // afterwards each for PLAN, over January to December 2025.
    const std::vector<AssignmentRow> rows = assignmentRows(db);
    for (const QString& kind : {QStringLiteral("IST"), QStringLiteral("PLAN")})
        for (const AssignmentRow& row : rows)
            runRow(db, row, kind, 202501, 202512, mode);
}

QStringList bookedLines(ClientDatabase& db)
{
    QStringList out;
    // The kind letter is the second character of HERKUNFT, which joins each posting back to its
    // assignment row; only postings whose HERKUNFT begins with 'I' are listed.
    for (const QVariantList& r : db.rows(QStringLiteral(
             "select t.verrtabnr, b.kostendef, b.monat, a.ktnr, a.fixkost, a.varkost "
             "from k_buch b join k_autobuch a on a.journalnr = b.journalnr and a.herkunft = b.herkunft "
             "join k_verrtab t on t.kzverrech = substring(b.herkunft from 2 for 1) and t.verrechnr = b.verrechnr "
             "and t.ktnr = b.ktnr and t.koartnr = b.koartnr where b.herkunft starting with 'I'")))
        out << QStringList{r[0].toString(), r[1].toString().trimmed(), r[2].toString(), r[3].toString().trimmed(),
                           money(r[4]), money(r[5])}
                   .join(QLatin1Char('|'));
    // Sorted, so the comparison with readmeExampleLines does not depend on query order.
    out.sort();
    return out;
}

QStringList readmeExampleLines()
{
    QFile file(QDir(sourceDir()).filePath(QStringLiteral("db/README.md")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("db/README.md not found");
    const QString text = QString::fromUtf8(file.readAll());
    // The expected lines are taken from the "### Worked example" section up to the next
    // second-level heading.
    const qsizetype start = text.indexOf(QLatin1String("### Worked example"));
    const qsizetype end = text.indexOf(QLatin1String("\n## "), start);
    // Matches a table row of six cells: number, upper-case code, six-digit month, account and two
    // amounts with two decimals. For example, "| 6 | IST | 202501 | K300 | 500.00 | 0.00 |"
    // becomes "6|IST|202501|K300|500.00|0.00".
    static const QRegularExpression line(QStringLiteral(
        R"(^\| (\d+) \| ([A-Z]+) \| (\d{6}) \| (\w+) \| (-?\d+\.\d\d) \| (-?\d+\.\d\d) \|$)"),
                                         QRegularExpression::MultilineOption);
    QStringList out;
    auto it = line.globalMatch(text.mid(start, end - start));
    while (it.hasNext()) {
        const auto m = it.next();
        out << QStringList{m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5), m.captured(6)}
                   .join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

QStringList valueLinesChecksum(ClientDatabase& db)
{
    QStringList out;
    // One line per account and cost code, with the count of K_AUTOBUCH rows and the summed fixed
    // and variable amounts; unlike bookedLines, the list is not sorted.
    for (const QVariantList& r : db.rows(QStringLiteral(
             "select ktnr, kostendef, count(*), sum(fixkost), sum(varkost) from k_autobuch group by 1, 2")))
        out << QStringList{r[0].toString().trimmed(), r[1].toString().trimmed(), r[2].toString(), money(r[3]),
                           money(r[4])}
                   .join(QLatin1Char('|'));
    return out;
}

} // namespace vamo::dbtest
