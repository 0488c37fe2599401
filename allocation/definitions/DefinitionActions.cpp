/*
 * Implements the shared steps of the definition forms over one TsTable on K_VERRECH, restricted to
 * one KZVERRECH kind. definitionBarClick sends DELETE and INSERT to deleteDefinition and
 * insertDefinition with the scroll display detached, and COPY to copyDefinition, which takes the
 * kind from the table's record-type parameter. The audit, number and closing helpers read the
 * current row through definitionFieldText, so an inactive table, a missing field and a null value
 * all read as empty.
 */
#include "allocation/definitions/DefinitionActions.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/pattern/TMasterForm.h"
#include "shell/datamodule/TDM_Vamo.h"

#include <QLabel>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusBar>

namespace vamo::allocation {

namespace {

QString definitionFieldText(const TDataSet& ds, const char* name)
{
    const TField* f = ds.Active() ? ds.FindField(QLatin1String(name)) : nullptr;
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

QString kindOf(TsTable& table)
{
    // Empty when the table has no KZVERRECH parameter, as before setupDefinitionTable has run.
    const TParam* p = table.Satzarten().FindParam(QStringLiteral("KZVERRECH"));
    return p ? p->Value.toString() : QString();
}

} // namespace

void setupDefinitionTable(TsTable& table, QChar kind, bool locking)
{
    // Closed first because the table name, the keys and the record-type filter change under it.
    table.Close();
    table.Tablename = QStringLiteral("K_VERRECH");
    table.KeyFields = QStringLiteral("kzverrech;verrechnr");
    table.Locking = locking;
    // Cleared so that exactly one kind parameter remains after repeated calls.
    table.Satzarten().Clear();
    datamodule::TDM_Vamo::AddRecordTypeParam(table.Satzarten(), QStringLiteral("KZVERRECH"), QString(kind));
}

void showDefinitionAudit(QStatusBar& bar, TDataSet& definition)
{
    const QStringList texts{
        QStringLiteral("Angelegt: ") + definitionFieldText(definition, "ANLDATUM") + QLatin1Char('/') + definitionFieldText(definition, "ANLBED"),
        QStringLiteral("Geändert: ") + definitionFieldText(definition, "AENDDATUM") + QLatin1Char('/') + definitionFieldText(definition, "AENDBED")};
    const auto panels = bar.findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly);
    // Only as many panels as both lists allow: with one panel only the creation text shows, while
    // the tooltip carries both lines.
    for (qsizetype i = 0; i < panels.size() && i < texts.size(); ++i)
        panels[i]->setText(texts[i]);
    bar.setToolTip(texts.join(QStringLiteral("\r\n")));
}

QString startNumber(const QString& startText)
{
    return sTextValue(startText, QStringLiteral("verrechnr")).trimmed();
}

void tellRowsNotSaved(const std::exception& error)
{
    controls::showActionError(error, QStringLiteral("!"), QStringLiteral("Fehler"),
                              QStringLiteral("Fehler beim Speichern der Verteilungstabelle.\\n\\n%s"),
                              QStringLiteral("ktool_609"), {QString::fromUtf8(error.what())});
}

QString definitionNumber(TDataSet& definition) { return definitionFieldText(definition, "VERRECHNR"); }

void deleteDefinition(TsTable& table, const QString& questionKey)
{
    if (!table.Active() || table.IsEmpty())
        return;
    if (sMessageDlg(QStringLiteral("_JN?"), QStringLiteral("LÖSCHEN"), QStringLiteral("Datensatz löschen ?"), questionKey, {})
        != mrYes)
        return;
    try {
        // The lock reference is read before Delete, while the row is still current; an empty one
        // means there is nothing to unlock.
        const QString reference = table.LockReference();
        table.Delete();
        if (!reference.isEmpty())
            table.UnlockRecord(QStringLiteral("K_VERRECH"), reference);
    } catch (...) {
        // A refused delete stores nothing: a definition in edit stays in edit with what was typed (moving would
        // save it); otherwise the first definition is shown.
        if (table.State() != dsEdit && table.State() != dsInsert)
            controls::runGuarded([&table] { table.First(); });
        throw;
    }
}

void insertDefinition(TsTable& table)
{
    // A pending edit is discarded before the new row is made.
    if (table.State() == dsEdit || table.State() == dsInsert)
        table.Cancel();
    const bool messages = table.ShowMessages;
    table.ShowMessages = false;
    // Restores the message setting on every exit, also when InsertWithNumber throws.
    auto restore = qScopeGuard([&] { table.ShowMessages = messages; });
    table.Defaultfields = QStringLiteral("ANLBED=") + BasisDefs().GetValue(QStringLiteral("BedName"))
                          + QStringLiteral("\r\nANLDATUM=\"NOW\"");
    QString number;
    // InsertWithNumber fills number; on false the table is not reopened.
    if (!table.InsertWithNumber(QStringLiteral("VERRECHNR"), number, true))
        return;
    // Reopened so the inserted row is read back before it is located by its trimmed number.
    table.Close();
    table.Open();
    table.Locate(QStringLiteral("VERRECHNR"), number.trimmed());
}

void copyDefinition(QWidget* owner, QObject* sender, TsTable& table, const QString& captionWord, const QString& mask)
{
    const QString source = definitionNumber(table);
    if (source.isEmpty())
        return;
    masterdata::CopyRequest c;
    c.table = QStringLiteral("K_VERRECH");
    c.keyColumn = QStringLiteral("verrechnr");
    c.captionWord = captionWord;
    c.leftOut = QStringLiteral("verteilnr");
    c.mask = mask;
    // The copy is restricted to the same kind as the table.
    c.satzarten = QStringLiteral("KZVERRECH=") + kindOf(table);
    c.dialogClass = QStringLiteral("TVerrechKopieren");
    const QString key = masterdata::runCopyDialog(owner, sender, c, source);
    // An empty key means the dialog made no copy.
    if (!key.isEmpty()) {
        table.Refresh();
        table.Locate(QStringLiteral("VERRECHNR"), key);
    }
}

bool askBeforeClosing(TsTable& table, QString& returnValue)
{
    if (!table.Active())
        return true;
    // Starts false so a question that ends in an error keeps the form open.
    bool mayClose = false;
    controls::runGuarded([&] { mayClose = AskSaveChanges(table); });
    // The number is taken only when the form may close, after any save the question ran.
    if (mayClose)
        returnValue = definitionNumber(table);
    return mayClose;
}

QString definitionBarClick(QWidget* owner, QObject* sender, TsTable& table, const DefinitionBar& bar, bool& ok)
{
    // Button names are compared upper-cased, so "delete" and "Delete" both match.
    const QString word = sender ? sender->objectName().toUpper() : QString();
    if (word == QLatin1String("DELETE") || word == QLatin1String("INSERT")) {
        ok = false;
        // Detached so the row moves of the delete or insert do not redisplay the form at each
        // step.
        table.AfterScroll = nullptr;
        // The guard reattaches and redisplays also when the delete or insert throws, before the
        // error leaves this function.
        auto attach = qScopeGuard([&] {
            table.AfterScroll = [display = bar.display](TDataSet&) { display(); };
            controls::runGuarded(bar.display);
        });
        if (word == QLatin1String("DELETE"))
            deleteDefinition(table, bar.deleteKey);
        else
            insertDefinition(table);
        return word;
    }
    if (word == QLatin1String("COPY")) {
        ok = false;
        copyDefinition(owner, sender, table, bar.copyWord, bar.mask);
        return word;
    }
    return {};
}

void addSaveShortcut(forms::TsForm& form, grid::TsNavBar& bar, TDataSet& definition)
{
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &form);
    // The shortcut only fires while the focus is inside the form.
    save->setContext(Qt::WidgetWithChildrenShortcut);
    // bar and definition are captured by reference, so they must live as long as the form.
    QObject::connect(save, &QShortcut::activated, &form, [&bar, &definition] {
        // Outside edit or insert the keys do nothing.
        if (definition.Active() && (definition.State() == dsEdit || definition.State() == dsInsert))
            controls::runGuarded([&bar] { bar.Click(QStringLiteral("SAVE")); });
    });
}

} // namespace vamo::allocation
