#pragma once
// The masks of an operator group (MENUES.MASKEN of the program and group): one line per form, form name = mask.
// A mask in the program's Masken folder is stored as "ExePath\<file>", so that it is found again after the program
// folder moved; any other mask by its file name alone (a mask of the client's Masken folder). Nothing is read or
// written while the group's setting Standardmaske is "1".
#include <QString>

class QWidget;
class TsDatabase;

namespace vamo::design {

// The stored value of a mask file: "ExePath\<name>" when it lies in <exePath>/Masken (regardless of case), else
// the file name alone; empty for no mask.
QString storedMaskValue(const QString& maskFile, const QString& exePath);
// The mask a stored value names: "ExePath\" (regardless of case) becomes <exePath>/Masken/.
QString maskOfStoredValue(const QString& value, const QString& exePath);

// True when the group uses the built-in designs (GruppeEinstellung Standardmaske = "1").
bool groupUsesStandardMasks();

// The group's mask of a form name; empty when none, with the standard masks, or on a database failure.
QString GetMaske(TsDatabase* db, const QString& formName);
// MaskChangedHook: stores the base form's current mask (or removes its line when it has none) for the group.
void FormSaveGruppe(TsDatabase* db, QWidget* form);

} // namespace vamo::design
