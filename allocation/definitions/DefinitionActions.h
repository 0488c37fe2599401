#pragma once
// The steps the charging and surcharge definition forms share: the definition table of one kind, the audit texts
// of the status bar, the navigation bar's DELETE, INSERT and COPY, Ctrl+S, the start text and the number the form
// returns.
#include <QChar>
#include <QString>

#include <exception>
#include <functional>

class QObject;
class QStatusBar;
class QWidget;
class TDataSet;
class TsTable;

namespace vamo::grid {
class TsNavBar;
}
namespace vamo::forms {
class TsForm;
}

namespace vamo::allocation {

// The definitions of one kind: K_VERRECH filtered by KZVERRECH, keyed by kind and number; with `locking` a
// definition is locked for every other program while it is edited.
void setupDefinitionTable(TsTable& table, QChar kind, bool locking);

// "Angelegt: " + ANLDATUM + "/" + ANLBED and "Geändert: " + AENDDATUM + "/" + AENDBED in the two panels.
void showDefinitionAudit(QStatusBar& bar, TDataSet& definition);

// The number of the start text's line "verrechnr=<n>"; empty when there is none.
QString startNumber(const QString& startText);

// DELETE: asks "Datensatz löschen ?" (translation key `questionKey`) and deletes the current definition; a failure
// is raised again after moving to the first definition, or, while the definition is edited, with the edit kept
// unsaved.
void deleteDefinition(TsTable& table, const QString& questionKey);

// INSERT: a definition of the table's kind with the next number of the number range, then located.
void insertDefinition(TsTable& table);

// COPY: the copy dialog of the definitions (the copy's distribution rows come along) for the current definition;
// the copy is located. Nothing without a current definition.
void copyDefinition(QWidget* owner, QObject* sender, TsTable& table, const QString& captionWord, const QString& mask);

// The navigation bar's DELETE, INSERT and COPY of a definition form. DELETE and INSERT replace the bar's own
// handling and run with the scroll handler (`display`) detached, which is attached and run again afterwards.
struct DefinitionBar {
    QString deleteKey;   // translation key of the delete question
    QString copyWord;    // caption word of the copy dialog
    QString mask;        // number mask of the key edit
    std::function<void()> display;
};
// The word of the clicked button ("COPY" after a copy); empty for any other button.
QString definitionBarClick(QWidget* owner, QObject* sender, TsTable& table, const DefinitionBar& bar, bool& ok);

// Ctrl+S presses SAVE of the bar while the definition is edited.
void addSaveShortcut(forms::TsForm& form, grid::TsNavBar& bar, TDataSet& definition);

// The question before the form closes (Yes saves, No discards, Cancel keeps the form open): whether it may close;
// then `returnValue` is the number of the definition current at the end.
bool askBeforeClosing(TsTable& table, QString& returnValue);

// Tells the operator that the distribution rows of a save could not be written (nothing of the save is stored).
void tellRowsNotSaved(const std::exception& error);

// The number of the current definition (empty without one).
QString definitionNumber(TDataSet& definition);

} // namespace vamo::allocation
