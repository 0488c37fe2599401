#pragma once
// The value kinds of the cost views (the codes of the list K_AUTOBUCH.WERTE) and the plan kinds of the plan grids
// (the list PLANUNG.WERTE): their column expressions over the cost procedures' result (table alias b) and their
// captions; and the sibling programs that register themselves in BRQDEF ("VI" rows).
#include <QString>

namespace vamo::datamodule {

// Kinds 1..18: "b." + prefix + the column; 19: " (" + a + " + " + b + ") "; 20: " (" + a + " - " + b + ") ";
// any other kind the empty text.
QString ValueColumnExpr(const QString& prefix, int kind, const QString& exprA, const QString& exprB);
// The translated caption of kinds 1..18; 19 "Sum. " and 20 "Abw. " followed by the captions of kindA and kindB
// joined by " / "; any other kind the empty text.
QString ValueColumnCaption(int kind, int kindA, int kindB);

struct PlanColumns {
    QString a, b, c;
    bool operator==(const PlanColumns&) const = default;
};
// The three columns of plan kinds 1..3, each column name preceded by "b." + prefix; empty for other kinds.
PlanColumns PlanColumnExprs(const QString& prefix, int planKind);
// Their translated captions; empty for other kinds.
PlanColumns PlanColumnCaptions(int planKind);

// The name of a program code (compared without regard to case), translated; empty for an unknown code.
QString ProgramCodeText(const QString& code);

} // namespace vamo::datamodule
