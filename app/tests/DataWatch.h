#pragma once
// The database watched while a sweep drives the program: after each action the other attachments' write counters
// are read, and when they moved, the tables they name are read again and compared with what they held; a change the
// rights level forbids is a finding of that action. A full read closes each form, for writes the counters missed
// (an attachment that ended meanwhile).
#include "app/tests/TableFingerprint.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vamo::test {

struct SweepFinding {
    QString where;  // "form (command word) / key or button"
    QString change; // "TABLE: 1 gelöscht"
    QString asked;  // the questions answered with Ja on the way, if any
    QString text() const;
};

class DataWatch {
public:
    // Rows inserted are forbidden above level 1, rows deleted above 0, any change above 2. `ignored` tables are
    // not compared.
    DataWatch(TableReader& reader, int level, QSet<QString> ignored);

    // Reads every table: the state later actions are compared with.
    void baseline();
    // After an action: the tables whose write counters moved are read again and compared.
    void afterAction(const QString& where);
    // Every table read again and compared.
    void fullCheck(const QString& where);

    // The questions put since the last action (recorded by the test's message answer).
    QStringList asked;
    QList<SweepFinding> findings;
    int reads = 0; // how often tables were read again
    qint64 watchMs = 0; // time spent reading the database

private:
    void compare(const QString& where, const QStringList& tables);
    bool forbidden(const TableChange& change) const;
    // Rows of the table that were there when the form opened and are gone now (by record key or primary key).
    int originalRowsGone(const QString& table, const TableRows& now) const;

    TableReader& reader_;
    int level_;
    QSet<QString> ignored_;
    Fingerprint state_;
    Fingerprint origin_; // what the tables held when the form opened
    QHash<QString, qint64> counters_;
};

} // namespace vamo::test
