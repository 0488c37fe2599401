/*
 * Implements the master form pattern. Page 0 of outerPages is the list, with the filter line and
 * list grid. Page 1 is the edit page, whose inner pages follow the tab bar: tab n shows inner page
 * n-1. setupPattern stores the parts and hooks the table events, nav bar buttons, key filters and
 * the Ctrl+S and F5 shortcuts. RecordDisplay then runs on scroll, post, tab change and window
 * activation. It refreshes the report variables and status panels, drops an unused numbered record
 * left behind, and loads the details when loaded_ calls for it. Filtering and sorting rewrite the
 * table's current select.
 */
#include "masterdata/pattern/TMasterForm.h"

#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSource.h"
#include "framework/data/DataTypes.h"
#include "framework/data/Field.h"
#include "framework/forms/TabControl.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/pattern/ComboKeys.h"
#include "masterdata/pattern/ListStatement.h"
#include "masterdata/pattern/TabCaption.h"
#include "shell/ktools/AccountKey.h"
#include "shell/ktools/GridHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace vamo::masterdata {

namespace {

QString fieldText(const TDataSet& ds, const QString& name)
{
    const TField* f = ds.FindField(name);
    return f ? f->AsString() : QString();
}

bool hasRecord(const TsTable* t)
{
    return t && t->Active() && !t->IsEmpty();
}

} // namespace

// The override cursor is restored even when the action throws, and the exception is then rethrown.
// Qt stacks override cursors, so each set needs exactly one restore.
void withWaitCursor(const std::function<void()>& action)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        action();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

TMasterForm::TMasterForm(QWidget* owner) : TsForm(owner) {}

TMasterForm::~TMasterForm()
{
    // Report variables are cleared only when setupPattern gave the form a table.
    if (p_.table)
        ClearReportVars();
}

void TMasterForm::setupPattern(const MasterParts& parts)
{
    p_ = parts;
    if (!p_.helpKeyword.isEmpty())
        setProperty("HelpKeyword", p_.helpKeyword);
    if (p_.tabs) {
        p_.tabs->SetOwnerDraw(true);
        // Each tab is painted over with the button brush, then its caption is drawn in the colour
        // TabCaptionColor gives for that tab.
        p_.tabs->SetOnDrawTab([this](QObject*, int tab, const QRect& rect, bool, QPainter& canvas) {
            canvas.fillRect(rect, p_.tabs->palette().brush(QPalette::Button));
            drawTabCaption(canvas, rect, p_.tabs->bar->tabText(tab), TabCaptionColor(tab));
        });
        // showingTab_ is set while ShowTab moves the tab bar itself, so that change does not call
        // ShowTab a second time.
        connect(p_.tabs->bar, &QTabBar::currentChanged, this, [this](int tab) {
            if (!showingTab_)
                controls::runGuarded([this, tab] { ShowTab(tab); });
        });
    }
    if (p_.table) {
        // These handlers replace any the table had. BeforeInsert writes the creation stamp
        // defaults, and BeforeDelete can stop the delete.
        p_.table->BeforeInsert = [this](TDataSet&) { insertDefaults(); };
        p_.table->BeforeDelete = [this](TDataSet&) { beforeDelete(); };
        p_.table->AfterScroll = [this](TDataSet&) { RecordDisplay(); };
        // A save stamps the change: the status bar shows it at once.
        p_.table->AfterPost = [this](TDataSet&) { RecordDisplay(); };
    }
    if (p_.navBar) {
        // The button's object name, upper-cased, selects the branch in navBarClick. ok is passed
        // through, and a branch sets it false where it takes over the button.
        p_.navBar->OnButtonClick = [this](QObject* sender, bool& ok) {
            navBarClick(sender ? sender->objectName().toUpper() : QString(), ok);
        };
        p_.navBar->OnReportClick = [this](QObject* item) {
            auto* action = qobject_cast<QAction*>(item);
            Report(action ? action->text() : QString());
        };
    }
    if (p_.filterEdit)
        p_.filterEdit->installEventFilter(this);
    if (p_.listGrid) {
        p_.listGrid->installEventFilter(this);
        p_.listGrid->viewport()->installEventFilter(this);
        connect(p_.listGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int column) { controls::runGuarded([this, column] { SortByColumn(column); }); });
    }
    for (TsEdit* edit : findChildren<TsEdit*>()) {
        if (edit->ButtonStyle() == ebsComboList)
            edit->installEventFilter(this);
        // A "..." button with a lookup list of the design opens that list; the chosen row's values go into the
        // record (a form that handles the button itself replaces this).
        if (edit->ButtonStyle() == ebsDialog && !edit->Dialog.Dialog.trimmed().isEmpty() && !edit->OnButtonClick)
            edit->OnButtonClick = [this, edit](TsCustomEdit*, const QString&, bool& ok) {
                // ok is cleared, and the lookup runs through the nav bar's dialog with the edit's
                // data source, dialog settings and field.
                ok = false;
                QString result;
                grid::TsNavBar::ExecuteDialog(this, edit, edit->DataSource(), edit->Dialog, edit->DataField(),
                                              edit->Text(), result);
            };
    }
    // Ctrl+S clicks SAVE only while the table is in edit or insert state and the nav bar has that
    // button, so it does nothing while browsing.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        const TDataSetState st = p_.table ? p_.table->State() : dsInactive;
        if ((st == dsEdit || st == dsInsert) && p_.navBar && p_.navBar->Button(QStringLiteral("SAVE")))
            controls::runGuarded([this] { p_.navBar->Click(QStringLiteral("SAVE")); });
    });
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { controls::runGuarded([this] { ForceReload(); }); });
}

void TMasterForm::FormInit()
{
    TsForm::FormInit();
    if (!p_.table)
        return;
    if (!p_.table->Active())
        p_.table->Open();
    // An empty table opens on tab 1 with the key edit focused; otherwise the filter line gets the
    // focus.
    if (p_.table->IsEmpty()) {
        ShowTab(1);
        if (p_.keyEdit)
            p_.keyEdit->setFocus();
    } else if (p_.filterEdit) {
        p_.filterEdit->setFocus();
    }
}

int TMasterForm::CurrentTab() const
{
    return p_.tabs ? p_.tabs->TabIndex() : 0;
}

bool TMasterForm::EditPageShown() const
{
    return p_.outerPages && p_.outerPages->currentIndex() == 1;
}

void TMasterForm::ShowTab(int tab)
{
    // The tab bar is moved only when its index differs. Tab 0 or below shows the list page and
    // skips RecordDisplay. A higher tab shows the edit page with inner page tab-1, so tab 2 shows
    // inner page 1.
    if (p_.tabs && p_.tabs->TabIndex() != tab) {
        showingTab_ = true;
        p_.tabs->SetTabIndex(tab);
        showingTab_ = false;
    }
    if (tab <= 0) {
        if (p_.outerPages)
            p_.outerPages->setCurrentIndex(0);
        return;
    }
    if (p_.outerPages)
        p_.outerPages->setCurrentIndex(1);
    if (p_.innerPages)
        p_.innerPages->setCurrentIndex(tab - 1);
    RecordDisplay();
}

void TMasterForm::RecordDisplay()
{
    if (!p_.table || !p_.table->Active())
        return;
    SetRecordReportVars();
    updateStatusBar();
    if (p_.tabs)
        p_.tabs->bar->update();
    afterRecordDisplay();
    // A record created by InsertNumbered is deleted once the cursor has left it. If a row was
    // removed, the table is refreshed on a zero timer, after this handler returns, and only if the
    // table is then browsing.
    if (!createdKey_.isEmpty() && recordKeyText() != createdKey_ && DropCreated(false))
        QTimer::singleShot(0, this, [this] {
            controls::runGuarded([this] {
                if (p_.table && p_.table->State() == dsBrowse)
                    p_.table->Refresh();
            });
        });
    // loaded_.take gets whether the edit page is shown, along with this key. LoadDetails runs only
    // when it returns true, and ForceReload resets loaded_ so the next call loads.
    QString key = p_.table->IsEmpty() ? QString() : recordKeyText();
    if (!p_.textKey && key == QLatin1String("0"))
        key.clear(); // the number 0 names no record
    if (loaded_.take(EditPageShown(), key))
        withWaitCursor([this] { LoadDetails(); });
}

void TMasterForm::ForceReload()
{
    loaded_.reset();
    RecordDisplay();
}

void TMasterForm::updateStatusBar()
{
    if (!p_.statusBar)
        return;
    const TsTable& t = *p_.table;
    // The translation keys are 603, 606 and 609 unless exactly three are given, and each is
    // prefixed with unitKey. Panels and texts pair by position, so any extra panels keep their
    // text; the tooltip holds all three lines.
    const QStringList keys = p_.statusKeys.size() == 3 ? p_.statusKeys
                                                       : QStringList{QStringLiteral("603"), QStringLiteral("606"), QStringLiteral("609")};
    const QStringList texts{
        sTranslateFmt(QStringLiteral("Angelegt: %s/%s"), p_.unitKey + keys[0],
                      {fieldText(t, QStringLiteral("ANLDATUM")), fieldText(t, QStringLiteral("ANLBED"))}),
        sTranslateFmt(QStringLiteral("Geändert: %s/%s"), p_.unitKey + keys[1],
                      {fieldText(t, QStringLiteral("AENDDATUM")), fieldText(t, QStringLiteral("AENDBED"))}),
        sTranslateFmt(QStringLiteral("Letzte Übernahme: %s/%s"), p_.unitKey + keys[2],
                      {fieldText(t, QStringLiteral("UEBDATUM")), fieldText(t, QStringLiteral("UEBBED"))})};
    const auto panels = p_.statusBar->findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < panels.size() && i < texts.size(); ++i)
        panels[i]->setText(texts[i]);
    p_.statusBar->setToolTip(texts.join(QStringLiteral("\r\n")));
}

QString TMasterForm::recordKeyText() const
{
    const TField* key = p_.table->FindField(p_.keyField);
    if (!key)
        return {};
    // Float, currency and BCD keys are written by ktools::FloatText from their float value, and
    // other types use AsString. An unknown key field gives an empty text.
    if (key->DataType() == ftFloat || key->DataType() == ftCurrency || key->DataType() == ftBCD)
        return ktools::FloatText(key->AsFloat());
    return key->AsString();
}

void TMasterForm::SetRecordReportVars()
{
    if (!hasRecord(p_.table))
        return;
    QStringList& list = BasisDefs().List(QStringLiteral("ReportVar"));
    RecordReportVars v;
    v.table = p_.filterTable;
    // The qualified key is recordQualifier (or tableName when that is empty), a dot and the
    // lower-cased key field: "kst" and "KSTNR" give "kst.kstnr". A text key is quoted for the
    // statement, while filterKey keeps it bare.
    v.qualifiedKey = (p_.recordQualifier.isEmpty() ? p_.tableName : p_.recordQualifier) + QLatin1Char('.')
                     + p_.keyField.toLower();
    v.key = p_.textKey ? sqlTextLiteral(recordKeyText()) : recordKeyText();
    v.filterKey = recordKeyText();
    for (const QString& f : p_.descriptionFields)
        v.descriptions << fieldText(*p_.table, f);
    v.sortCaption = p_.sortCaption;
    setRecordReportVars(list, v);
    // The form's extra variables are added to the same list after the standard five.
    // ClearReportVars removes them by extraReportVarNames.
    setExtraReportVars(list);
}

void TMasterForm::ClearReportVars()
{
    QStringList& list = BasisDefs().List(QStringLiteral("ReportVar"));
    clearReportVars(list, standardReportVarNames() + extraReportVarNames());
}

void TMasterForm::updateListReportVars()
{
    const QString sql = ListSelect();
    ListReportVars v;
    v.table = p_.filterTable;
    v.filterText = p_.filterEdit ? p_.filterEdit->Text() : QString();
    // FilterSQL comes from the filter applied last, not from the text the line now shows.
    v.filterSql = table::wordFilterText(lastFilter_);
    v.orderBy = orderByOf(sql);
    v.orderPrefix = (p_.listQualifier.isEmpty() ? p_.tableName : p_.listQualifier) + QLatin1Char('.');
    v.sortCaption = p_.listGrid ? ktools::GridColumnCaption(*p_.listGrid, v.orderBy) : QString();
    setListReportVars(BasisDefs().List(QStringLiteral("ReportVar")), v);
}

QString TMasterForm::ListSelect() const
{
    if (!p_.table)
        return {};
    const QString sql = p_.table->SQL().join(QLatin1Char('\n'));
    // An empty SQL text falls back to the default select of the table name and key fields.
    return sql.trimmed().isEmpty() ? defaultSelect(p_.table->Tablename, p_.table->KeyFields) : sql;
}

void TMasterForm::FormActivate()
{
    controls::runGuarded([this] { RecordDisplay(); });
}

void TMasterForm::FormDeactivate()
{
    // Deactivation clears the variables, and activation sets them again through RecordDisplay, so
    // they exist only while this form is active.
    ClearReportVars();
}

void TMasterForm::ApplyFilter()
{
    if (!p_.filterEdit || !p_.table)
        return;
    const QString text = p_.filterEdit->Text();
    if (text == appliedFilter_)
        return;
    appliedFilter_ = text;
    // Filter columns are qualified with the table name unless bareFilterNames is set. Without a
    // list grid the filter has no columns.
    const std::vector<table::FilterColumn> columns =
        p_.listGrid ? gridFilterColumns(*p_.listGrid, *p_.table, p_.bareFilterNames ? QString() : p_.tableName)
                    : std::vector<table::FilterColumn>{};
    table::WordFilterOptions options;
    options.groupSuffix = p_.groupSuffix;
    lastFilter_ = table::buildWordFilter(text, columns, options);
    // The grid is disabled during the reopen and enabled again both on success and on an
    // exception. appliedFilter_ is already updated, so a failed filter is not retried for the same
    // text.
    if (p_.listGrid)
        p_.listGrid->setEnabled(false);
    try {
        withWaitCursor([this] {
            p_.table->Close();
            p_.table->SetSQL(replaceWhere(ListSelect(), lastFilter_.where));
            // Parameter i of the new select gets pattern i of the filter.
            for (qsizetype i = 0; i < lastFilter_.names.size(); ++i)
                p_.table->ParamByName(lastFilter_.names[i]).Value = lastFilter_.patterns[i];
            p_.table->Open();
        });
    } catch (...) {
        if (p_.listGrid)
            p_.listGrid->setEnabled(true);
        throw;
    }
    if (p_.listGrid)
        p_.listGrid->setEnabled(true);
}

void TMasterForm::SortByColumn(int viewColumn)
{
    if (!p_.listGrid || !p_.table)
        return;
    const grid::TColumnEh* column = p_.listGrid->ShownColumn(viewColumn);
    // A column without a field name does not sort. Otherwise its trimmed name goes into the order
    // clause as the grid states it.
    if (!column || column->FieldName.trimmed().isEmpty())
        return;
    const QString field = column->FieldName.trimmed();
    withWaitCursor([this, &field] {
        p_.table->Close();
        p_.table->SetSQL(replaceOrderBy(ListSelect(), field));
        p_.table->Open();
    });
    grid::markSortedAscending(p_.listGrid->Columns(), field);
    p_.listGrid->ColumnsChanged();
}

void TMasterForm::navBarClick(const QString& word, bool& ok)
{
    if (word == QLatin1String("COPY")) {
        if (hasRecord(p_.table) && !recordKeyText().isEmpty() && recordKeyText() != QLatin1String("0"))
            CopyRecord();
    } else if (word == QLatin1String("INSERT")) {
        ShowTab(1);
        if (p_.keyEdit)
            p_.keyEdit->setFocus();
        // When the table has a KeyFields property, the nav bar's own insert is stopped. Once
        // ConfirmCancel agrees, InsertNumbered creates the row with the next number.
        if (p_.table && p_.table->property("KeyFields").isValid() && p_.navBar) {
            ok = false;
            if (p_.navBar->ConfirmCancel())
                InsertNumbered();
        }
    } else if (word == QLatin1String("CANCEL")) {
        if (!createdKey_.isEmpty() && p_.table && p_.table->Active() && recordKeyText() == createdKey_) {
            // Cancelling the new record removes what the insert created.
            ok = false;
            const TDataSetState st = p_.table->State();
            if (st == dsEdit || st == dsInsert)
                p_.table->Cancel();
            if (DropCreated(true))
                p_.table->Refresh();
        }
    } else if (word == QLatin1String("REFRESH")) {
        ForceReload();
    }
}

void TMasterForm::InsertNumbered()
{
    // Any earlier unused record is dropped first, because createdKey_ holds one key.
    DropCreated(true);
    // A false Lookup stops here with createdKey_ empty. Otherwise LastNumber becomes the created
    // key, and the edit page stays on its tab or goes to tab 1.
    if (!p_.table->Lookup(p_.keyField, QVariant(QString()), QStringLiteral("zqFindEdit")).toBool())
        return;
    createdKey_ = p_.table->LastNumber().trimmed();
    ShowTab(CurrentTab() > 0 ? CurrentTab() : 1);
    if (p_.keyEdit)
        p_.keyEdit->setFocus();
}

bool TMasterForm::DropCreated(bool evenIfShown)
{
    if (createdKey_.isEmpty() || !p_.table)
        return false;
    // Without evenIfShown, a record still shown is kept. The key is cleared before the delete, so
    // a failing delete is not retried.
    if (!evenIfShown && p_.table->Active() && !p_.table->IsEmpty() && recordKeyText() == createdKey_)
        return false;
    const QString key = createdKey_;
    createdKey_.clear();
    // Table and key column are the form's own names; the key is a bound value.
    const QString sql = QStringLiteral("delete from ") + p_.tableName + QStringLiteral(" where ") + p_.keyField +
                        QStringLiteral(" = :KEY and AENDDATUM is null");
    bool removed = false;
    controls::runGuarded([&] {
        const QVariant before = p_.table->ExecSql(QStringLiteral("select count(*) as N from ") + p_.tableName +
                                                      QStringLiteral(" where ") + p_.keyField + QStringLiteral(" = :KEY"),
                                                  QStringLiteral("KEY"), QVariant(QVariantList{key}));
        p_.table->ExecSql(sql, QStringLiteral("KEY"), QVariant(QVariantList{key}));
        const QVariant after = p_.table->ExecSql(QStringLiteral("select count(*) as N from ") + p_.tableName +
                                                     QStringLiteral(" where ") + p_.keyField + QStringLiteral(" = :KEY"),
                                                 QStringLiteral("KEY"), QVariant(QVariantList{key}));
        // Counts before and after the delete decide the result, read from element 1 of each reply:
        // 1 before and 0 after gives true.
        removed = before.toList().value(1).toInt() != after.toList().value(1).toInt();
    });
    return removed;
}

QString runCopyDialog(QWidget* owner, QObject* sender, const CopyRequest& c, const QString& sourceKey)
{
    // The start text is Name=Value lines joined by CR LF. The copy's key is read from the reply
    // under keyColumn only when ModalResult is "True" in any case; otherwise the result is empty.
    const QString start = QStringList{QStringLiteral("Tabelle=") + c.table, QStringLiteral("Keyfield=") + c.keyColumn,
                                      QStringLiteral("Caption=") + c.captionWord,
                                      QStringLiteral("Ohne=") + c.leftOut, QStringLiteral("Quelle=") + sourceKey,
                                      QStringLiteral("Maske=") + c.mask, QStringLiteral("Satzarten=") + c.satzarten}
                              .join(QStringLiteral("\r\n"));
    const QString reply = BasisDefs().ExecuteCommand(owner, sender, nullptr, 0, c.dialogClass, 1, start);
    if (sTextValue(reply, QStringLiteral("ModalResult")).compare(QLatin1String("True"), Qt::CaseInsensitive) != 0)
        return {};
    return sTextValue(reply, c.keyColumn);
}

void TMasterForm::CopyRecord()
{
    const CopyRequest& c = p_.copy;
    if (c.table.isEmpty())
        return;
    QObject* sender = p_.navBar ? p_.navBar->Button(QStringLiteral("COPY")) : nullptr;
    const QString key = runCopyDialog(this, sender, c, recordKeyText());
    if (!key.isEmpty())
        p_.table->Locate(c.keyColumn, key);
}

void TMasterForm::insertDefaults()
{
    // Defaultfields is replaced, not extended, on every insert: the creating user from BedName and
    // the creation date "NOW".
    p_.table->Defaultfields = QStringLiteral("ANLBED=") + BasisDefs().GetValue(QStringLiteral("BedName"))
                              + QStringLiteral("\r\nANLDATUM=\"NOW\"");
}

QString TMasterForm::DeleteCheckText()
{
    if (!hasRecord(p_.table))
        return {};
    TsTable& t = *p_.table;
    const QVariant key = t.FieldByName(p_.keyField).Value();
    // Each link counts by the first rule that applies: a count field of the record (0 if absent),
    // or a present field (1 if not blank). Failing both, it sums element 1 of each count query's
    // reply, with the key bound to deleteKeyParam; a reply with fewer than two elements adds
    // nothing.
    return deleteCheckText(p_.deleteLinks, [&](const DeleteLink& link) {
        if (!link.countField.isEmpty())
            return t.FindField(link.countField) ? t.FieldByName(link.countField).AsInteger() : 0;
        if (!link.presentField.isEmpty())
            return fieldText(t, link.presentField).trimmed().isEmpty() ? 0 : 1;
        int rows = 0;
        for (const QString& q : link.countQueries) {
            const QVariantList row = t.ExecSql(q, p_.deleteKeyParam, QVariant(QVariantList{key})).toList();
            if (row.size() > 1)
                rows += row.at(1).toString().toInt();
        }
        return rows;
    });
}

void TMasterForm::beforeDelete()
{
    const QString text = DeleteCheckText();
    if (text.isEmpty())
        return;
    // The links text fills the question. Its translation key is deleteUnitKey (or unitKey when
    // that is empty) followed by 1812.
    const int answer = sMessageDlg(QStringLiteral("?_JN"), windowTitle(),
                                   QStringLiteral("Folgende Verknüpfungen bestehen noch:\\n%strotzdem löschen?"),
                                   (p_.deleteUnitKey.isEmpty() ? p_.unitKey : p_.deleteUnitKey) + QStringLiteral("1812"),
                                   {text});
    if (answer == mrYes)
        return;
    // No, or the question closed: nothing is deleted.
    if (p_.table->State() == dsEdit || p_.table->State() == dsInsert)
        p_.table->Cancel();
    Abort();
}

void TMasterForm::Report(const QString& menuCaption)
{
    const QString name = reportNameFor(menuCaption, p_.reports, p_.reportPrefix);
    // The edit page reports the current record, and the list page the list with its filter and
    // sort. Afterwards the record variables are set again, which also replaces the list's
    // Sortierung and OrderSQL.
    if (EditPageShown())
        SetRecordReportVars();
    else
        updateListReportVars();
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("zqReporter4.dll"), 1, reportStartText(name));
    SetRecordReportVars();
}

QColor TMasterForm::TabCaptionColor(int tab) const
{
    // A caption's colour depends on whether there is a current record and whether tabHasContent
    // holds for that tab.
    return tabCaptionColor(hasRecord(p_.table) && tabHasContent(tab), palette().color(QPalette::WindowText));
}

bool TMasterForm::FormCloseQuery()
{
    if (!p_.table || !p_.table->Active())
        return true;
    bool mayClose = false;
    controls::runGuarded([this, &mayClose] { mayClose = AskSaveChanges(*p_.table); });
    return mayClose;
}

void TMasterForm::keyPressEvent(QKeyEvent* e)
{
    TsForm::keyPressEvent(e);
}

void TMasterForm::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    // Closing removes an unused numbered record, even while it is shown.
    DropCreated(true);
    TsForm::closeEvent(e);
}

bool TMasterForm::event(QEvent* e)
{
    // Activation and deactivation drive the report variables, and the event still goes on to the
    // base class.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    else if (e->type() == QEvent::WindowDeactivate)
        FormDeactivate();
    return TsForm::event(e);
}

bool TMasterForm::eventFilter(QObject* watched, QEvent* e)
{
    if (p_.filterEdit && watched == p_.filterEdit) {
        if (e->type() == QEvent::FocusOut)
            controls::runGuarded([this] { ApplyFilter(); });
        else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        return false;
    }
    // A double click anywhere in the list, or Return/Enter on the grid, opens the edit page on the
    // inner page shown last, or on tab 1 without inner pages.
    if (p_.listGrid && (watched == p_.listGrid || watched == p_.listGrid->viewport())) {
        const auto showEdit = [this] {
            controls::runGuarded([this] { ShowTab(p_.innerPages ? p_.innerPages->currentIndex() + 1 : 1); });
        };
        if (e->type() == QEvent::MouseButtonDblClick) {
            showEdit();
            return true;
        }
        if (e->type() == QEvent::KeyPress && watched == p_.listGrid) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                showEdit();
                return true;
            }
            if (key == Qt::Key_Escape && p_.filterEdit) {
                p_.filterEdit->setFocus();
                return true;
            }
        }
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        if (auto* edit = qobject_cast<TsEdit*>(watched); edit && edit->ButtonStyle() == ebsComboList) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_PageDown || key == Qt::Key_PageUp || key == Qt::Key_Home || key == Qt::Key_End) {
                // These four keys are always consumed on combo lists. A negative target from
                // comboKeyTarget leaves the item unchanged.
                const int target = comboKeyTarget(key, edit->ItemIndex(), int(edit->Items().size()));
                if (target >= 0)
                    controls::runGuarded([edit, target] { edit->SelectItem(target); });
                return true;
            }
        }
    }
    return TsForm::eventFilter(watched, e);
}

} // namespace vamo::masterdata
