/*
 * Helpers shared by the activity-type and ident-number forms. A form installs itself with
 * watchGrids, and its eventFilter hands every event to runGridEvent, which classifies it through
 * gridEvent and runs the overview or an attachment action through the data module. After a
 * quantity load, fillRows writes per-row values from nameOfColumn and receiverNumber, whose names
 * come from lookupName. The rest shape the attachment bar, the grid colour, the status hint and
 * the overview's start text.
 */
#include "masterdata/leistungsarten/QuantityTab.h"

#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/NavBarLayout.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/PeriodCombos.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>

namespace vamo::masterdata::quantitytab {

void watchGrids(QObject* form, grid::TsGrid* quantities, grid::TsGrid* documents)
{
    // Viewports are watched too, because mouse events such as double clicks arrive at the
    // viewport, not the grid itself.
    for (grid::TsGrid* g : {quantities, documents}) {
        g->installEventFilter(form);
        g->viewport()->installEventFilter(form);
    }
}

GridAction gridEvent(QObject* watched, QEvent* e, grid::TsGrid* quantities, grid::TsGrid* documents)
{
    // A null grid never matches; an event of neither grid gives None, so the caller can pass it on
    // to its base class.
    const bool lv = quantities && (watched == quantities || watched == quantities->viewport());
    const bool docs = documents && (watched == documents || watched == documents->viewport());
    if (!lv && !docs)
        return GridAction::None;
    // Non-key events get key 0, so only a double click, Return or Enter opens.
    const int key = e->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(e)->key() : 0;
    const bool open = e->type() == QEvent::MouseButtonDblClick || key == Qt::Key_Return || key == Qt::Key_Enter;
    // Opening on the quantities grid means the overview, and on the documents grid the attachment.
    // Delete and Insert act only on documents; any other event of either grid gives Pass.
    if (open)
        return lv ? GridAction::Overview : GridAction::ShowAttachment;
    if (docs && key == Qt::Key_Delete)
        return GridAction::DeleteAttachment;
    if (docs && key == Qt::Key_Insert)
        return GridAction::AddAttachment;
    return GridAction::Pass;
}

void attachmentButton(QObject* sender, bool& ok, QObject* owner, TMemTable& list, TDataSet& record,
                      const QString& tableName, const QString& keyColumn)
{
    // The button is matched by object name regardless of case. A null sender or another button
    // leaves ok as it was.
    const QString word = sender ? sender->objectName().toUpper() : QString();
    if (word == QLatin1String("INSERT")) {
        ok = false;
        datamodule::DM_Vamo().AddAttachment(list, owner, record, tableName, keyColumn);
    } else if (word == QLatin1String("DELETE")) {
        // The attachment list is stored with the record: a delete goes through the data module.
        ok = false;
        datamodule::DM_Vamo().DeleteAttachment(list, record);
    }
}

void buttonFaceUnlessDesigning(grid::TsGrid& grid)
{
    // Only the exact text "1" keeps the grid's own palette.
    if (BasisDefs().GetValue(QStringLiteral("Designmodus")) == QLatin1String("1"))
        return;
    QPalette pal = grid.palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    grid.setPalette(pal);
}

void statusHint(QStatusBar& bar)
{
    QStringList texts;
    // Only direct child labels named "_vamo_panel" are read, in findChildren order.
    for (const QLabel* panel : bar.findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly))
        texts << panel->text();
    bar.setToolTip(texts.join(QStringLiteral("\r\n")));
}

QString lookupName(TsTable& table, const std::optional<NameLookup>& lookup)
{
    if (!lookup)
        return {};
    // The name is element 1 of the result list; a result with fewer than two elements gives an
    // empty name.
    const QVariantList row = table.ExecSql(lookup->sql, lookup->param, QVariant(QVariantList{lookup->value})).toList();
    return row.size() > 1 ? row.at(1).toString() : QString();
}

RowValue nameOfColumn(const QString& keyColumn, const std::function<QString(const QString&)>& nameOf)
{
    // keyColumn and nameOf are captured by value, so the RowValue stays usable after the arguments
    // are gone.
    return [keyColumn, nameOf](const TDataSet& row) { return nameOf(row.FieldByName(keyColumn).AsString()); };
}

RowValue receiverNumber()
{
    // Trims, then drops the first character: "K1000" gives "1000", and an empty receiver gives "".
    return [](const TDataSet& row) { return row.FieldByName(QStringLiteral("EMPFKTNR")).AsString().trimmed().mid(1); };
}

void fillRows(TMemTable& rows, const std::vector<std::pair<QString, RowValue>>& values)
{
    // Controls are disabled for the loop and re-enabled before any exception is rethrown, so a
    // failed value does not leave the grid frozen.
    rows.DisableControls();
    try {
        for (rows.First(); !rows.Eof(); rows.Next()) {
            rows.Edit();
            for (const auto& [target, value] : values)
                rows.FieldByName(target).SetAsString(value(rows));
            rows.Post();
        }
        // The cursor ends on the first row.
        rows.First();
    } catch (...) {
        rows.EnableControls();
        throw;
    }
    rows.EnableControls();
}

std::optional<bool> runGridEvent(QObject* watched, QEvent* e, grid::TsGrid* quantities, grid::TsGrid* documents,
                                 QWidget* owner, TMemTable& attachments, TDataSet& record, const QString& tableName,
                                 const QString& keyColumn, const std::function<void()>& overview)
{
    // Every action runs through runGuarded and the event counts as taken.
    const auto run = [&](const std::function<void()>& action) {
        controls::runGuarded(action);
        return true;
    };
    switch (gridEvent(watched, e, quantities, documents)) {
    case GridAction::Overview:
        return run(overview);
    case GridAction::ShowAttachment:
        return run([&] { datamodule::DM_Vamo().ShowAttachment(attachments, owner, &record); });
    // Ins and Del add and delete as the bar's INSERT and DELETE do: only where the form's level allows it.
    case GridAction::DeleteAttachment:
        // A refused Delete or Insert is still reported as taken, so the grid does not act on the
        // key itself.
        if (!grid::navActionAllowed(QStringLiteral("DELETE"), forms::formRecht(documents)))
            return true;
        return run([&] { datamodule::DM_Vamo().DeleteAttachment(attachments, record); });
    case GridAction::AddAttachment:
        if (!grid::navActionAllowed(QStringLiteral("INSERT"), forms::formRecht(documents)))
            return true;
        return run([&] { datamodule::DM_Vamo().AddAttachment(attachments, owner, record, tableName, keyColumn); });
    case GridAction::Pass:
        // false tells the caller the grid should get the event; only None, via nullopt, leaves the
        // decision to the caller.
        return false;
    case GridAction::None:
        break;
    }
    return std::nullopt;
}

QString overviewStart(const QString& leistnr, const QString& ktnr, const QString& empfktnr, const TsEdit& von,
                      const TsEdit& bis)
{
    // Five name=value lines joined by CR LF; the months are the combos' PeriodComboMonat values.
    return QStringList{QStringLiteral("leistnr=") + leistnr, QStringLiteral("ktnr=") + ktnr,
                       QStringLiteral("empfktnr=") + empfktnr,
                       QStringLiteral("VonMonat=") + QString::number(ktools::PeriodComboMonat(von)),
                       QStringLiteral("BisMonat=") + QString::number(ktools::PeriodComboMonat(bis))}
        .join(QStringLiteral("\r\n"));
}

bool attachmentTabFilled(int tab, const TDataSet& record)
{
    // Only tab 3 can have content; a missing or blank ANLAGE gives false.
    if (tab != 3)
        return false;
    const TField* f = record.FindField(QStringLiteral("ANLAGE"));
    return f && !f->AsString().trimmed().isEmpty();
}

} // namespace vamo::masterdata::quantitytab
