#pragma once
// The gate of a run that must have the client to itself (the closings, the fiscal-year change): a LOCKING row with
// Datei "$ABSCHLUSS$", the run's name as reference and the run's attachment, taken at the run's check of who else is
// logged on and let go at its end. While it stands, no other program logs on to the client (the session lock asks
// first and asks again once its logon row is committed, and gives the row back then), and another run cannot take
// it. The run's own check of other programs comes after the gate's commit, a logon's second look after its row's
// commit: of a logon and a run that start at the same moment, at least one sees the other. A gate whose attachment
// the server no longer lists (a run killed) is free, by the rule of the logon rows.
#include "framework/table/Locking.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class TsDatabase;

namespace vamo::table {

// The Datei of a run's gate.
inline const QString runGateDatei = QStringLiteral("$ABSCHLUSS$");

// The run of another program that holds the gate.
struct GateHolder {
    QString run;      // REFERENZ: "Monatsabschluss 03.2026"
    QString bediener; // BEDIENER: operator and program
    QString rechner;  // RECHNER
    QDateTime since;  // DATUM: when the gate was taken
};

// The gate of a run of another program, its attachment live (a connection that cannot see every attachment counts
// the gates it cannot judge); nothing when the client is free.
std::optional<GateHolder> gateHeldByOther(TsDatabase& db);

// "Monatsabschluss 03.2026 läuft seit 02.03.2026 08:00:00: Bediener NEU_VAMO an Rechner ws9".
QString gateHolderText(const GateHolder& holder);

class RunGate {
public:
    RunGate(TsDatabase& db, const QString& run, const LockIdentity& who);
    ~RunGate(); // lets go of the gate when held
    RunGate(const RunGate&) = delete;
    RunGate& operator=(const RunGate&) = delete;

    // Takes the gate in a transaction of its own; false when another program's run holds it (named by holder()),
    // then this run holds nothing. The programs logged on right after the commit are remembered: the caller's own
    // check of who else works in the client comes after this and decides about them.
    bool take();
    const std::optional<GateHolder>& holder() const { return holder_; }
    bool held() const { return held_; }

    // Right before the run's result commits: empty when the gate is still this run's and no program logged on
    // since it was taken; else the reason, as a protocol text.
    QString lostBecause() const;

    void release();

private:
    TsDatabase& db_;
    QString run_;
    LockIdentity who_;
    bool held_ = false;
    std::optional<GateHolder> holder_;
    std::vector<QVariant> known_; // the attachments of the programs logged on when the gate was taken
};

} // namespace vamo::table
