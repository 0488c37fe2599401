#pragma once
// The changes the calculation tree makes to the calculations (K_VERRECH kind "0") and their assignment rows
// (K_VERRTAB), each one transaction: a change that fails leaves the tables as they were.
#include <QString>
#include <optional>

class TsDatabase;

namespace vamo::allocation {

// The longest calculation name BEZEICH takes.
constexpr int kCalculationNameLength = 30;
// The number a calculation takes while two exchange their numbers, unless a calculation holds it.
constexpr int kSpareCalculation = 32767;

// Creates a calculation with the next number (the highest + 1, 1 for the first; a number another session took
// meanwhile makes it try the next one above both) and returns the number.
int insertCalculation(TsDatabase& db, const QString& name);
void renameCalculation(TsDatabase& db, int kalknr, const QString& name);
// The calculation row and all its assignment rows (each row as deleteAssignment allows it).
void deleteCalculation(TsDatabase& db, int kalknr, int firstOpenMonat);
// One assignment row; its definition stays. The last row of a scope with allocation postings in open months
// (`firstOpenMonat` and later months in the order of the fiscal years, see checkScopeReleasable) is refused with
// EAllocationScopeBooked.
void deleteAssignment(TsDatabase& db, int kalknr, int verrtabnr, int firstOpenMonat);
// The two calculations exchange their numbers (definition rows and assignment rows) through a spare number.
void swapCalculations(TsDatabase& db, int a, int b);
// The two assignment rows exchange every column but VERRTABNR, ANLDATUM and ANLBED.
void swapAssignments(TsDatabase& db, int verrtabnrA, int verrtabnrB);

} // namespace vamo::allocation
