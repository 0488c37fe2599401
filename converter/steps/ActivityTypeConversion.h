#pragma once
// Step 10 of the conversion: the activity types of KTABL020.DAT (kind "L") into K_LEISTUNG. An old activity type
// whose number is taken, or whose description and unit this run already inserted, goes to the reassignment list
// TA_Zuord with a proposed new number; the user confirms or changes the numbers on the reassignment page, and
// ApplyActivityReassignment writes them. Both staging tables stay filled for the later steps of the run.
#include "converter/steps/MasterRecordConversion.h"

#include <QStringList>

namespace vamo::converter {

bool ImportActivityTypes(StepContext& context, const QString& folder, const MasterRecordSource& recordSource);

// Writes the old activity types of TA_Zuord under their new numbers (NRNEU) in the table's order: 0 or less is
// not taken over, a number the client already has maps the old one to it, any other is inserted. The protocol
// lines of the rows go to `lines`.
bool ApplyActivityReassignment(StepContext& context, QStringList& lines);

} // namespace vamo::converter
