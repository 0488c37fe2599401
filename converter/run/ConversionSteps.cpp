/*
 * Builds the standard conversion step table from the operations it is given. Each of the 21 steps
 * pairs an action text with its parts, each part an operation with its abort text, plus the step
 * bar's position after the step. Two steps have two parts run in order: definitions then base
 * data, and posting import then ILV export. The posting operations and the cost-centre manager
 * conversion are also kept in the table's own fields for the earlier fiscal years and the last
 * step.
 */
#include "converter/run/ConversionSteps.h"

namespace vamo::converter {

ConversionStepTable standardStepTable(const StepOperations& o)
{
    // Texts are read as UTF-8 because names such as "Kostenträger" hold non-ASCII characters.
    const auto step = [](const char* action, std::vector<StepPart> parts, int position) {
        return ConversionStep{QString::fromUtf8(action), std::move(parts), position};
    };
    // The abort text holds only the step's own ending; the common " => Konvertierung abgebrochen "
    // beginning is not part of it.
    const auto part = [](const StepOperation& run, const char* abort) { return StepPart{run, QString::fromUtf8(abort)}; };
    ConversionStepTable t;
    // Positions rise from 2 to 22 in table order, and this order is the order the run uses. The
    // three BAB steps share the abort text "bei BAB-Zeilen!".
    t.steps = {
        step("Importiere Basisdaten", {part(o.importDefinitions, "bei BRQDEF!"), part(o.importBaseData, "bei Basisdaten!")}, 2),
        step("Importiere Kostenstellen", {part(o.importCostCentres, "bei Kostenstellen!")}, 3),
        step("Importiere Kostenträger", {part(o.importCostObjects, "bei Kostenträger!")}, 4),
        step("Importiere Kostenarten", {part(o.importCostTypes, "bei Kostenarten!")}, 5),
        step("Importiere BAB-Zeilen", {part(o.importBabLines, "bei BAB-Zeilen!")}, 6),
        step("Importiere BAB-Kostenarten Zuordnungen", {part(o.importBabCostTypes, "bei BAB-Zeilen!")}, 7),
        step("Importiere BAB-Zuschläge", {part(o.importBabSurcharges, "bei BAB-Zeilen!")}, 8),
        step("Importiere Identnummern", {part(o.importIdents, "bei Identnummern!")}, 9),
        step("Importiere Saisonschlüssel", {part(o.importSeasons, "bei Saisonschlüssel!")}, 10),
        step("Importiere Leistungsarten", {part(o.importActivityTypes, "bei Leistungsarten!")}, 11),
        step("Importiere Mengen", {part(o.importQuantities, "bei Mengen!")}, 12),
        step("Importiere Kosten", {part(o.importCosts, "bei Kosten!")}, 13),
        step("Importiere Kontierschlüssel", {part(o.importAccountAssignmentKeys, "bei Kontierschlüssel!")}, 14),
        step("Importiere Abgrenzungen", {part(o.importAccruals, "bei Abgrenzungen!")}, 15),
        step("Importiere Zuschläge", {part(o.importSurcharges, "bei Zuschläge!")}, 16),
        step("Importiere Verrechnung", {part(o.importAllocations, "bei Verrechnungen!")}, 17),
        step("Importiere Verteilungen", {part(o.importDistributions, "bei Verteilungen!")}, 18),
        step("Importiere Umlagen", {part(o.importApportionments, "bei Umlagen!")}, 19),
        step("Importiere Buchungen", {part(o.importPostings, "bei Buchungen!"), part(o.exportIlvPostings, "bei Buchungen!")}, 20),
        step("Importiere Identbuchungen", {part(o.importIdentPostings, "bei Identbuchungen!")}, 21),
        step("Importiere Import-Tabellen", {part(o.importImportTables, "bei Import-Tabellen!")}, 22),
    };
    // These copies give the earlier years the same posting operations that the current year's
    // steps call.
    t.importPostings = o.importPostings;
    t.exportIlvPostings = o.exportIlvPostings;
    t.importIdentPostings = o.importIdentPostings;
    t.convertCostCentreManagers = o.convertCostCentreManagers;
    return t;
}

} // namespace vamo::converter
