#pragma once
// The secondary indexes of a table: those neither unique nor behind a constraint, which only speed up reading.
// Switching them off while many rows are written or removed and building them again afterwards is far quicker
// than keeping them up to date row by row.
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

class TsDatabase;

namespace vamo::db {

// The table's secondary indexes that are active (`active`) or inactive, by name; with an empty table, those of
// every table.
QStringList SecondaryIndexes(TsDatabase& db, const QString& table, bool active);

// Switches the indexes on (each is built again from the table's rows) or off, all in one transaction that waits for
// nothing. Readers of the table, of this connection or another, read on. Raises EDatabaseError when the engine
// refuses (another transaction has a change of one of them pending); then nothing has changed.
void SetIndexesActive(TsDatabase& db, const QStringList& names, bool active);

// Whether the engine refused a change of an index because of another connection's work: its open transaction has a
// change of the table pending ("object ... is in use", a lock conflict), or it changes the index itself at the same
// moment, as an operator's logon does that builds indexes left off (an update conflict, a deadlock, a lock
// time-out). The change is let in once that transaction ends.
bool IsTableInUse(const std::exception& e);

// The secondary indexes of one table off for a step that reads or changes many of its rows, and on again at its
// end. While they are off, a transaction of the step's connection keeps the table reserved as every writer of it
// does, so that the engine refuses to build them for anybody else: an operator opening the client meanwhile leaves
// them to the step (ActivateIndexesLeftOff) instead of building them inside the logon. A step that dies frees the
// reservation with its connection, and the next opening builds them.
class IndexesOff {
public:
    // Switches them off; none when the engine refuses (another connection has a change of the table pending).
    IndexesOff(TsDatabase& db, const QString& table);
    // Ends the reservation; indexes still off stay off (the next opening builds them).
    ~IndexesOff();
    IndexesOff(const IndexesOff&) = delete;
    IndexesOff& operator=(const IndexesOff&) = delete;

    const QStringList& names() const { return names_; }
    // Builds them again. Another connection's work on the table is waited for (a pending change, a logon building
    // the same indexes; IsTableInUse): the engine is asked again until it lets the build in or `waitSeconds` have
    // passed; then the last refusal is raised and the indexes stay off.
    void switchOn(int waitSeconds);

private:
    struct Reservation;
    TsDatabase& db_;
    QString table_;
    QStringList names_;
    std::unique_ptr<Reservation> reservation_;
};

// Builds again every secondary index that is off and gives their names. The system switches indexes off only for
// one step (a closing's cleanup) and on again at its end: one found off was left by a step that did not end (the
// program or the computer stopped in between). Each table's indexes are built in a transaction of their own that
// waits for nothing: a table whose indexes a running step holds off, or that another connection is changing right
// now, is left for the next opening. Raises EDatabaseError when reading the catalogue fails.
QStringList ActivateIndexesLeftOff(TsDatabase& db);

} // namespace vamo::db
