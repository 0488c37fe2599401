// Prepared single-row inserts into one table in one transaction, through the access layer, against the same
// inserts run by isql-fb from a script. Reports rows per second for both and their ratio.
//   db_insert_bench embedded|tcp [rows]
// The TCP mode uses the server named by VAMO_FB_SERVER ("127.0.0.1/<port>") with VAMO_FB_USER and
// VAMO_FB_PASSWORD, and reports nothing (exit 0) when they are not set.
#include "framework/db/TsDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The same table is created in both databases, so both methods insert into identical empty tables.
const QString createTable = QStringLiteral(
    "create table bench (id integer not null primary key, ktnr char(13), koartnr double precision, "
    "monat integer, betrag numeric(15,2), text varchar(60), datum date)");

// The time covers preparing the statement, every insert and the commit. The statement is prepared
// once and only its named parameters change per row.
double accessLayerRun(TsDatabase& db, int rows)
{
    QElapsedTimer timer;
    timer.start();
    TsTransaction tr(db);
    TsStatement ins(db, QStringLiteral("insert into bench (id, ktnr, koartnr, monat, betrag, text, datum) "
                                       "values (:id, :ktnr, :koartnr, :monat, :betrag, :text, :datum)"));
    // One fixed timestamp for every row, matching the literal in the isql script.
    const QDateTime when(QDate(2024, 3, 1), QTime(12, 0));
    for (int i = 0; i < rows; ++i) {
        ins.SetParam(QStringLiteral("id"), i);
        // Values cycle with i. For example, i = 501 gives K1001, 4201, 202410 and 626.25.
        ins.SetParam(QStringLiteral("ktnr"), QStringLiteral("K%1").arg(1000 + i % 500));
        ins.SetParam(QStringLiteral("koartnr"), 4000.0 + i % 300);
        ins.SetParam(QStringLiteral("monat"), 202401 + i % 12);
        ins.SetParam(QStringLiteral("betrag"), i * 1.25);
        ins.SetParam(QStringLiteral("text"), QStringLiteral("Buchung Nr. %1 für Kostenstelle").arg(i));
        ins.SetParam(QStringLiteral("datum"), when);
        ins.Execute(tr);
    }
    tr.Commit();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The same rows as an isql script: one transaction, committed at the end.
QByteArray isqlScript(const QString& database, const QString& user, const QString& password, int rows)
{
    QByteArray s;
    // WIN1252 and dialect 1 are set so the script's literals are read the same way as the access
    // layer's values.
    s += "set names WIN1252;\nset sql dialect 1;\n";
    s += "connect '" + database.toLocal8Bit() + "' user '" + user.toLocal8Bit() + "'";
    // Single quotes in the password are doubled (O'x becomes 'O''x'). With an empty password the
    // clause is left out.
    if (!password.isEmpty())
        s += " password '" + QString(password).replace(u'\'', QStringLiteral("''")).toLocal8Bit() + "'";
    // Turning autoddl off keeps the inserts in the script's one transaction until the final
    // commit.
    s += ";\nset autoddl off;\n";
    for (int i = 0; i < rows; ++i) {
        // The text uses "fuer" so the line survives toLatin1. The amount is fixed to two decimals,
        // so i = 3 gives 3.75.
        s += QStringLiteral("insert into bench (id, ktnr, koartnr, monat, betrag, text, datum) values (%1, 'K%2', "
                            "%3, %4, %5, 'Buchung Nr. %1 fuer Kostenstelle', '01.03.2024 12:00:00');\n")
                 .arg(i)
                 .arg(1000 + i % 500)
                 .arg(4000 + i % 300)
                 .arg(202401 + i % 12)
                 .arg(QString::number(i * 1.25, 'f', 2))
                 .toLatin1();
    }
    s += "commit;\n";
    return s;
}

double isqlRun(const QString& folder, const QString& database, const QString& user, const QString& password,
               int rows)
{
    // The script is written before the timer starts, so only isql's run, including its start and
    // connect, is measured.
    const QString script = folder + QStringLiteral("/inserts.sql");
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(isqlScript(database, user, password, rows));
    f.close();
    QProcess isql;
    QElapsedTimer timer;
    timer.start();
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), script});
    // Waits at most ten minutes. A timeout or a nonzero exit code yields -1, which report treats
    // as no isql figure.
    if (!isql.waitForFinished(600000) || isql.exitCode() != 0) {
        std::fprintf(stderr, "isql-fb failed: %s\n", isql.readAllStandardError().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void report(const char* mode, int rows, double ours, double isql)
{
    // A ratio above 1 means the access layer inserted more rows per second than isql-fb.
    const double oursRate = rows / ours;
    std::printf("%-8s access layer, prepared inserts: %8d rows in %7.3f s = %10.0f rows/s\n", mode, rows, ours,
                oursRate);
    if (isql > 0) {
        const double isqlRate = rows / isql;
        std::printf("%-8s isql-fb script, same inserts:   %8d rows in %7.3f s = %10.0f rows/s\n", mode, rows, isql,
                    isqlRate);
        std::printf("%-8s ratio access layer / isql-fb: %.2f\n", mode, oursRate / isqlRate);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Any mode other than "tcp" runs embedded.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("embedded");
    // At least one row, so the rates never divide by a zero row count. Defaults to 20000.
    const int rows = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;
    QTemporaryDir dir;
    TsConnectParams params;
    QString prefix;
    if (mode == QLatin1String("tcp")) {
        const QString server = qEnvironmentVariable("VAMO_FB_SERVER");
        params.user = qEnvironmentVariable("VAMO_FB_USER");
        params.password = qEnvironmentVariable("VAMO_FB_PASSWORD");
        if (server.isEmpty() || params.user.isEmpty()) {
            std::printf("tcp: no server (VAMO_FB_SERVER, VAMO_FB_USER, VAMO_FB_PASSWORD unset); skipped\n");
            return 0;
        }
        prefix = server + u':';
    } else {
        // Embedded mode connects as SYSDBA with an empty password, which also leaves the password
        // out of the isql script.
        params.user = QStringLiteral("SYSDBA");
    }
    try {
        const QString ours = prefix + dir.filePath(QStringLiteral("ours.fdb"));
        const QString theirs = prefix + dir.filePath(QStringLiteral("isql.fdb"));
        double oursTime = 0;
        {
            TsDatabase db;
            db.Create(ours, params);
            db.ExecuteImmediate(createTable);
            oursTime = accessLayerRun(db, rows);
            // Checks that every row arrived before the figure is reported. The isql database gets
            // no such check.
            const int count = db.SelectRow(QStringLiteral("select count(*) from bench")).value(0).toInt();
            if (count != rows) {
                std::fprintf(stderr, "expected %d rows, found %d\n", rows, count);
                return 1;
            }
        }
        {
            TsDatabase db;
            db.Create(theirs, params);
            db.ExecuteImmediate(createTable);
        }
        const double isqlTime = isqlRun(dir.path(), theirs, params.user, params.password, rows);
        report(qPrintable(mode), rows, oursTime, isqlTime);
        // The exit code is 1 when isql-fb failed, even though the access layer's figure was
        // printed.
        return isqlTime > 0 ? 0 : 1;
    } catch (const EVamo& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
}
