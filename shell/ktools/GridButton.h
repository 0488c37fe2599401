#pragma once
// The lookup button of grid columns: a column whose PickList holds a lookup definition ("Dialog=KBAB",
// "Start=babnr=BABNR", "Return=babnr=BABNR", a Filter line) runs the lookup-list dialog through the command
// "zqGridBtn.dll" and takes the chosen value into its field.
#include <QString>
#include <QStringList>

class QObject;
class TField;

namespace vamo::grid {
class TsGrid;
}

namespace vamo::ktools {

// The component itself when its class is TsGrid or TsDataGrid (without regard to case), else the first such
// component up its owner chain; null when there is none.
grid::TsGrid* FindOwnerGrid(QObject* component);

// Runs the lookup of the selected column of the grid found by FindOwnerGrid(component) with the owner as the
// dialog's owner and writes the chosen value into the column's field: the record is appended when the data set
// is empty and put into edit state when it is not being edited. A column without lookup lines or field name does
// nothing, nor does an empty answer, nor a data set whose form's level forbids that write (the lookup does not
// open). Errors are shown ("Grid-Aufruf Fehler"); the data set keeps the state it
// reached.
void CallGridButton(QObject* component, QObject* owner);

// The lookup lines of a column with the "Start" line completed: Start=<text before "=" of its value>=<value>;
// an empty value removes the Start line.
QStringList GridButtonStartLines(const QStringList& pickList, const QString& value);
// The chosen value of a lookup answer: the text after the first "=" of its first line, unmasked (sMaskSpecial);
// empty when the answer is empty.
QString GridButtonAnswerValue(const QString& answer);
// The chosen value as the field takes it: integer fields IntToStr(sStrToInt(value)), float and currency fields
// the floating-point text of sStrToFloat(value), every other field the value as it is.
QString GridButtonFieldText(const TField& field, const QString& value);

} // namespace vamo::ktools
