// No form of the shipped menu drops a change without asking, whichever way it is closed: an operator with every line at
// level 0 opens each form through the menu on the demo client, types a digit into the first edit, memo or grid cell of
// the form's data that takes it (the tables it writes first, then its memory tables; on another page, or in a new
// record of the bar's insert button, when the page shown has none), and closes the form by the bar's Exit, by Esc (up
// to six times, until it closes or asks; an Esc that takes the typing back leaves nothing to ask about when a later one
// closes the form), or as the window manager closes a window. The question whether to store the change must come:
// answered "Abbrechen" the form stays open with the change, answered "Nein" (at once where the question has no
// "Abbrechen") nothing is stored, and one question is asked per close. Forms without such a control (reports, runs,
// wizards) are told and skipped; forms of stored data that take no typed change here are listed with the reason. The
// editors a form opens (one level deep: the windows of the program's own that a button, but the bar's, or a double
// click on a grid's first row opens modally) are swept the same way, each once; a form with a property sheet is swept a
// second time with the change typed into the sheet and its cell editor left open. VAMO_SWEEP_ONLY=<command word> sweeps
// one line, VAMO_SWEEP_TRACE=1 tells every step.
#include "app/tests/DataWatch.h"
#include "app/tests/MenuSweep.h"
#include "app/tests/TableFingerprint.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsMemo.h"
#include "framework/controls/UserAction.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "tests/TestApplication.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <iostream>

using namespace vamo;

namespace {

enum class Way { Bar, Esc, Window };

// Menu lines whose form has fields of stored data that take no typed change, and why.
struct NotTyped {
    const char* word;
    const char* why;
};
const NotTyped notTyped[] = {
    {"TFMengenBearbeitung", "quantities are typed for a receiver under a sender; the demo client has none, and a new "
                            "sender is chosen in a lookup and stored at once"},
    {"TFPlanBearbeitung", "the plan is typed in the period editor, a window of its own opened on a cost type's row"},
    {"TKKontierschluessel", "a tree of the distributions; each is edited in the distribution editor it opens"},
    {"TSymbolDesigner", "the toolbar is put together with buttons that add, remove and move rows; nothing is typed"},
    {"TKDatenImport", "a run form: its lists show the import definitions to tick for a run (none on the demo client); "
                      "the definitions are edited in their own form"},
};

// Menu lines whose form's buttons start runs that change the client beyond a comparison of its tables: the editors
// they open are not looked for by clicking them.
const NotTyped notProbed[] = {
    {"TREORG", "its button reorganises the client database"},
    {"TKMonatsabschluss", "its buttons close months"},
    {"TKJahresabschluss", "its buttons close the fiscal year"},
    {"TKGeschaeftsjahreswechsel", "its buttons move the client into the next fiscal year"},
    {"TKVorjahresUebernahme", "its buttons take over the previous year's data"},
};

const char* notProbedReason(const QString& word)
{
    for (const NotTyped& n : notProbed)
        if (word.compare(QLatin1String(n.word), Qt::CaseInsensitive) == 0)
            return n.why;
    return nullptr;
}

const char* notTypedReason(const QString& word)
{
    for (const NotTyped& n : notTyped)
        if (word.compare(QLatin1String(n.word), Qt::CaseInsensitive) == 0)
            return n.why;
    return nullptr;
}

bool trace() { return qEnvironmentVariableIsSet("VAMO_SWEEP_TRACE"); }

void step(const QString& what)
{
    if (trace())
        std::cout << "  " << what.toStdString() << std::endl;
}

void settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

bool inEdit(const TDataSet* ds) { return ds && (ds->State() == dsEdit || ds->State() == dsInsert); }

// A data set a control may change: the form's tables and memory tables, open.
bool bound(const TDataSet* ds) { return ds && ds->Active(); }

// A field a typed digit changes as a user would: no date, time, flag or picture.
bool takesDigit(const TField* f)
{
    if (!f || f->ReadOnly || f->FieldKind() != fkData)
        return false;
    switch (f->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftBoolean:
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
    case ftAutoInc:
        return false;
    default:
        return true;
    }
}

// The close question: whether to store what was changed.
bool isCloseQuestion(const MessageRequest& r)
{
    const auto& b = r.style.buttons;
    const bool yesNo = std::find(b.begin(), b.end(), mrYes) != b.end() && std::find(b.begin(), b.end(), mrNo) != b.end();
    return yesNo && (r.text.contains(QStringLiteral("Daten wurden geändert")) ||
                     r.text.contains(QStringLiteral("speichern"), Qt::CaseInsensitive));
}

bool belongs(const QWidget* w, const forms::TsForm& form)
{
    return w->isVisible() && w->isEnabled() && w->window() == form.window() && form.isAncestorOf(w);
}

// What a control shows: an edit's or memo's text, a grid's open editor or current cell.
QString controlText(const QWidget* w);

// A data-aware control and the change typed into it.
struct Target {
    QPointer<QWidget> control;
    QList<QPointer<TDataSet>> sets; // the data sets the change puts into edit
    QString name;
    QString typed; // the control's text after the change
    // The change as typed is still there: in edit, and an edit still shows what was typed.
    bool pending() const
    {
        if (!changed())
            return false;
        return qobject_cast<const grid::TsGrid*>(control.data()) || controlText(control) == typed;
    }
    bool changed() const
    {
        for (const auto& ds : sets)
            if (inEdit(ds))
                return true;
        // A cell's editor holding what was typed: the grid stores it when the editor closes.
        auto* g = qobject_cast<const grid::TsGrid*>(control.data());
        return g && g->EditorShown();
    }
};

QString controlText(const QWidget* w)
{
    if (!w)
        return QString();
    if (auto* e = qobject_cast<const TsCustomEdit*>(w))
        return e->text();
    if (auto* m = qobject_cast<const TsMemo*>(w))
        return m->toPlainText();
    if (auto* g = qobject_cast<const grid::TsGrid*>(w)) {
        if (QWidget* editor = g->indexWidget(g->currentIndex()))
            if (auto* line = qobject_cast<const QLineEdit*>(editor))
                return line->text();
        for (auto* line : g->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible())
                return line->text();
        return g->currentIndex().data(Qt::DisplayRole).toString();
    }
    return QString();
}

// Which control of a form the change is typed into.
enum class Pick { First, Sheet };

// The controls of the form's visible page bound to data the form stores, in the order of the focus chain (only its
// property sheets for Pick::Sheet).
QList<Target> candidates(forms::TsForm& form, Pick pick = Pick::First)
{
    QList<Target> out;
    QSet<QWidget*> seen;
    for (QWidget* w = form.nextInFocusChain(); w && w != &form && !seen.contains(w); w = w->nextInFocusChain()) {
        seen.insert(w);
        if (!belongs(w, form) || (pick == Pick::Sheet && !qobject_cast<grid::TsDatagrid*>(w)))
            continue;
        Target t;
        t.control = w;
        t.name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (auto* e = qobject_cast<TsCustomEdit*>(w)) {
            if (e->ReadOnly() || e->Primary() || !bound(e->LinkedDataSet()) || !takesDigit(e->Field()))
                continue;
            t.sets << e->LinkedDataSet();
        } else if (auto* m = qobject_cast<TsMemo*>(w)) {
            TDataSet* ds = m->DataSource() ? m->DataSource()->DataSet() : nullptr;
            if (m->ReadOnly() || !bound(ds))
                continue;
            t.sets << ds;
        } else if (auto* g = qobject_cast<grid::TsGrid*>(w)) {
            // A list to choose from (its rows are edited elsewhere, or not at all) takes no typing.
            if (g->editTriggers() == QAbstractItemView::NoEditTriggers)
                continue;
            TDataSet* ds = g->DataSet();
            auto* sheet = qobject_cast<grid::TsDatagrid*>(g);
            TDataSet* boundSet = sheet && sheet->BoundSource() ? sheet->BoundSource()->DataSet() : nullptr;
            if (!bound(ds) && !bound(boundSet))
                continue;
            t.sets << ds;
            if (boundSet)
                t.sets << boundSet;
        } else {
            continue;
        }
        out << t;
    }
    // The data the form stores first (the tables it writes and the memory tables its rights guard), then the rest
    // (memory tables it stores by code of its own).
    std::stable_partition(out.begin(), out.end(), [](const Target& t) {
        return std::any_of(t.sets.begin(), t.sets.end(), [](const QPointer<TDataSet>& ds) { return ds && ds->WritesGuarded(); });
    });
    return out;
}

// The value cell of a property sheet's first row edited as plain text (no list, lookup or dialog), not read-only.
QModelIndex plainValueCell(grid::TsDatagrid& sheet)
{
    QAbstractItemModel* model = sheet.model();
    TMemTable* rows = sheet.Sheet();
    if (!model || !rows || model->columnCount() < 2)
        return {};
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex value = model->index(r, 1);
        TDataSet::RowScope row(*rows, sheet.gridModel()->PositionOfRow(r));
        if (!row.valid())
            continue;
        const QString kind = rows->FieldByName(QStringLiteral("Button")).AsString().trimmed();
        const bool readOnly =
            rows->FieldByName(QStringLiteral("readonly")).AsString().startsWith(QLatin1Char('J'), Qt::CaseInsensitive);
        if ((kind.isEmpty() || kind == QLatin1String("0")) && !readOnly)
            return value;
    }
    return {};
}

// Types a digit into the control as a user does; true when the form took it as a change of its data.
bool typeChange(Target& t)
{
    QWidget* w = t.control;
    if (auto* sheet = qobject_cast<grid::TsDatagrid*>(w)) {
        // A property sheet: a plain value typed into its cell's editor, which stays open.
        const QModelIndex cell = plainValueCell(*sheet);
        if (!cell.isValid())
            return false;
        sheet->setFocus(Qt::MouseFocusReason);
        sheet->setCurrentIndex(cell);
        settle();
        if (!sheet->EditorShown())
            QTest::keyClick(sheet, Qt::Key_F2);
        settle();
        QWidget* editor = QApplication::focusWidget();
        if (!editor || !sheet->isAncestorOf(editor))
            for (QLineEdit* line : sheet->viewport()->findChildren<QLineEdit*>())
                if (line->isVisible())
                    editor = line;
        if (editor && sheet->isAncestorOf(editor)) {
            QTest::keyClick(editor, Qt::Key_End);
            QTest::keyClicks(editor, QStringLiteral("7"));
        }
        settle();
        t.typed = controlText(t.control);
        return t.control && t.changed();
    }
    if (auto* g = qobject_cast<grid::TsGrid*>(w)) {
        QAbstractItemModel* model = g->model();
        if (!model || model->rowCount() == 0)
            return false;
        // The first editable cell of the first rows (a tree's group rows take nothing).
        QModelIndex cell;
        for (int r = 0; r < std::min(model->rowCount(), 20) && !cell.isValid(); ++r)
        for (int c = 0; c < model->columnCount() && !cell.isValid(); ++c) {
            if (g->isColumnHidden(c))
                continue;
            const QModelIndex i = model->index(r, c);
            const grid::TColumnEh* column = g->ShownColumn(c);
            TField* f = column && g->DataSet() ? g->DataSet()->FindField(column->FieldName) : nullptr;
            if ((model->flags(i) & Qt::ItemIsEditable) && (!column || !column->ReadOnly) && (!f || takesDigit(f)))
                cell = i;
        }
        if (!cell.isValid())
            return false;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
        g->setFocus(Qt::MouseFocusReason);
        g->setCurrentIndex(cell);
        settle();
        QTest::keyClicks(g, QStringLiteral("7"));
        settle();
        // A grid that finds its rows by typed letters edits a cell after F2.
        if (t.control && !t.changed() && !g->EditorShown()) {
            QTest::keyClick(g, Qt::Key_F2);
            settle();
            QWidget* editor = QApplication::focusWidget();
            if (editor && g->isAncestorOf(editor)) {
                QTest::keyClick(editor, Qt::Key_End);
                QTest::keyClicks(editor, QStringLiteral("7"));
            }
        }
    } else {
        QWidget* input = w->focusProxy() ? w->focusProxy() : w;
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(4, input->height() / 2));
        w->setFocus(Qt::MouseFocusReason);
        settle();
        QTest::keyClick(input, Qt::Key_End, qobject_cast<TsMemo*>(w) ? Qt::ControlModifier : Qt::NoModifier);
        QTest::keyClicks(input, QStringLiteral("7"));
    }
    settle();
    t.typed = t.control ? controlText(t.control) : QString();
    return t.control && t.changed();
}

// The button of the form's bar for `word` (EXIT, INSERT), visible.
QAbstractButton* barButton(forms::TsForm& form, const QString& word)
{
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
        if (b->objectName().compare(word, Qt::CaseInsensitive) == 0 && b->isVisible() &&
            b->window() == form.window())
            return b;
    return nullptr;
}

QAbstractButton* exitButton(forms::TsForm& form)
{
    QAbstractButton* b = barButton(form, QStringLiteral("EXIT"));
    return b && b->isEnabled() ? b : nullptr;
}

// Runs `tryPage` on the page shown and, while it answers false, on the other pages in turn, each chosen by its tab
// as the user chooses it; true when one answered true.
bool onPages(const QPointer<forms::TsForm>& f, const std::function<bool()>& tryPage)
{
    if (!f || tryPage())
        return true;
    QList<QPointer<QTabBar>> bars;
    for (QTabBar* bar : f->findChildren<QTabBar*>())
        bars << bar;
    for (const QPointer<QTabBar>& bar : bars)
        for (int i = 0; f && f->isVisible() && bar && i < bar->count(); ++i) {
            if (!belongs(bar, *f) || !bar->isTabEnabled(i) || i == bar->currentIndex())
                continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            settle();
            if (f && f->isVisible() && tryPage())
                return true;
        }
    return false;
}

class CloseQuestionSweep : public vamo::test::MenuSweepTest {
protected:
    void SetUp() override { setUpAt(0); }

    int answerMessage(const MessageRequest& r) override
    {
        const auto& b = r.style.buttons;
        if (probing) {
            // Looking for editors: no question lets a run start.
            for (MessageResult no : {mrNo, mrCancel})
                if (std::find(b.begin(), b.end(), no) != b.end())
                    return int(no);
            return int(r.style.unattendedResult());
        }
        if (!isCloseQuestion(r))
            return int(r.style.unattendedResult());
        questions << r.text.simplified();
        lastAnswer = answerCancel && std::find(b.begin(), b.end(), mrCancel) != b.end() ? mrCancel : mrNo;
        return int(lastAnswer);
    }

    // Closes the form once, the sweep's way; for Esc, Esc until the form closes or asks.
    void closeOnce(const QPointer<forms::TsForm>& f)
    {
        if (!f)
            return;
        switch (way) {
        case Way::Bar:
            if (QAbstractButton* exit = exitButton(*f))
                QTest::mouseClick(exit, Qt::LeftButton, {}, exit->rect().center());
            break;
        case Way::Esc:
            for (int i = 0; i < 6 && f && f->isVisible(); ++i) {
                const qsizetype asked = questions.size();
                if (!QApplication::activeWindow())
                    QApplication::setActiveWindow(f->window());
                QWidget* focus = QApplication::focusWidget();
                if (!focus || !f->isAncestorOf(focus))
                    focus = f->focusWidget();
                if (target && target->control)
                    textBeforeEsc = controlText(target->control);
                pendingBeforeEsc = target && target->pending();
                step(QStringLiteral("Esc in ") + (focus ? focus->objectName() : QString()));
                QTest::keyClick(focus && f->isAncestorOf(focus) ? focus : f.data(), Qt::Key_Escape);
                settle();
                if (questions.size() != asked)
                    break;
            }
            break;
        case Way::Window:
            if (f->isWindow() && f->windowHandle())
                f->windowHandle()->close();
            else
                f->close();
            break;
        }
        settle();
    }

    // Types a change into the form, closes it and checks the question; false when nothing could be typed.
    void sweepForm(forms::TsForm& form, const QString& where, const QString& word, Pick pick = Pick::First)
    {
        QPointer<forms::TsForm> f(&form);
        if (way == Way::Bar && !exitButton(form)) {
            noWay << where;
            closeAfter(f);
            return;
        }
        watch->baseline();
        // Windows the typing opens (a lookup on a key) are closed: that control is not typed into.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && m != f && !m->isAncestorOf(f))
                QMetaObject::invokeMethod(m, qobject_cast<QDialog*>(m) ? "reject" : "close", Qt::QueuedConnection);
        });
        answer.start();
        QList<Target> targets;
        Target* changed = nullptr;
        QStringList tried;
        bool anyControl = false;
        const auto tryPage = [&] {
            targets = candidates(*f, pick);
            anyControl = anyControl || !targets.isEmpty();
            for (Target& t : targets) {
                if (!f || !f->isVisible())
                    break;
                step(QStringLiteral("typing into ") + t.name);
                if (typeChange(t)) {
                    changed = &t;
                    return true;
                }
                tried << t.name;
            }
            return false;
        };
        // The first control of the form's data that takes a typed digit, page by page; nothing there to change
        // (no record yet): a new one, by the bar's insert button.
        if (!onPages(f, tryPage) && f && f->isVisible()) {
            QAbstractButton* insert = barButton(*f, QStringLiteral("INSERT"));
            if (insert && insert->isEnabled()) {
                step(QStringLiteral("new record"));
                QTest::mouseClick(insert, Qt::LeftButton, {}, insert->rect().center());
                settle();
                onPages(f, tryPage);
            }
        }
        if (f && f->isVisible() && !anyControl) {
            answer.stop();
            if (const char* why = notTypedReason(word))
                notTypedForms << where + QStringLiteral(": ") + QString::fromUtf8(why);
            else
                nothingStored << where;
            closeAfter(f);
            return;
        }
        if (!f || !f->isVisible()) {
            failures << where + QStringLiteral(": beim Eingeben geschlossen");
            answer.stop();
            return;
        }
        if (!changed && pick == Pick::Sheet) {
            notTypedForms << where + QStringLiteral(": its property sheet has no plain value row (each is chosen in a "
                                                    "list or a dialog)");
            answer.stop();
            closeAfter(f);
            return;
        }
        if (!changed) {
            if (const char* why = notTypedReason(word))
                notTypedForms << where + QStringLiteral(": ") + QString::fromUtf8(why);
            else
                failures << where + QStringLiteral(": keine Eingabe angenommen (") + tried.join(u',') +
                                QLatin1Char(')');
            answer.stop();
            closeAfter(f);
            return;
        }
        const QString what = where + QStringLiteral(" / ") + changed->name;
        target = changed;
        ++typedForms;

        // First the close, answered "Abbrechen" where the question offers it.
        answerCancel = true;
        questions.clear();
        step(QStringLiteral("closing"));
        bool withdrawn = false;
        closeOnce(f);
        checkOneQuestion(what, 0);
        if (questions.isEmpty()) {
            const bool open = f && f->isVisible();
            if (!open && way == Way::Esc && !pendingBeforeEsc)
                withdrawn = true; // an Esc took the change back, a later one closed the form
            else
                failures << what + (open ? QStringLiteral(": nicht geschlossen, keine Frage")
                                         : QStringLiteral(": ohne Frage geschlossen"));
        } else if (lastAnswer != mrCancel) {
            // A question without "Abbrechen", answered "Nein": the change is thrown away, the form may stay.
        } else if (!f || !f->isVisible()) {
            failures << what + QStringLiteral(": nach \"Abbrechen\" geschlossen");
        } else {
            // What the control showed when the close was asked for (Esc in an edit first takes its typing back).
            const QString shown = way == Way::Esc ? textBeforeEsc : changed->typed;
            const bool isGrid = qobject_cast<grid::TsGrid*>(changed->control.data());
            // An earlier Esc may have ended a cell's edit (taking its typing back) while the record stays changed:
            // the question then asks about the record, and the typing is no longer there to keep.
            const bool typingAsked = way != Way::Esc || pendingBeforeEsc;
            if (typingAsked &&
                (!changed->changed() || (changed->control && !isGrid && controlText(changed->control) != shown)))
                failures << what + QStringLiteral(": nach \"Abbrechen\" ist die Eingabe fort");
            // Then again, answered "Nein".
            answerCancel = false;
            step(QStringLiteral("closing again"));
            const qsizetype asked = questions.size();
            closeOnce(f);
            checkOneQuestion(what, asked);
            if (questions.size() == asked && !withdrawn)
                failures << what + QStringLiteral(": beim zweiten Schließen keine Frage");
        }
        if (withdrawn)
            withdrawnByEsc << what;
        answerCancel = false;
        closeAfter(f);
        target = nullptr;
        answer.stop();
        const qsizetype before = watch->findings.size();
        watch->fullCheck(what + QStringLiteral(" / \"Nein\""));
        for (qsizetype i = before; i < watch->findings.size(); ++i)
            failures << watch->findings[i].text();
    }

    // The forms closed are gone (and their frames with them) before the line is chosen again: the menu would bring a
    // form that is closing to the front instead of opening it anew.
    static void deleteClosedForms()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One close asks one question: a second one (the key edit's over the form's) would answer for the record while
    // the first still asks.
    void checkOneQuestion(const QString& what, qsizetype before)
    {
        if (questions.size() - before > 1)
            failures << what + QStringLiteral(": mehrere Fragen bei einem Schließen (") +
                            questions.mid(before).join(QStringLiteral(" / ")) + QLatin1Char(')');
    }

    // The editors the form opens modally (a window of the program's own) by a button but its bars' or by a double
    // click on the first row of a grid, page by page, each swept as the menu's forms are (once per class in a run).
    // A window without the bar's Exit is a dialog that gives its result on its own OK (a selection, a copy's new
    // key): any other close is its "Abbrechen", and it is only told. Every other question is answered "Nein" or
    // "Abbrechen" meanwhile, so that no run starts, and every other window is closed.
    void sweepEditors(forms::TsForm& form, const QString& where)
    {
        QPointer<forms::TsForm> f(&form);
        probing = true;
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m == f || (f && m->isAncestorOf(f)))
                return;
            auto* editor = qobject_cast<forms::TsForm*>(m);
            if (!editor) {
                QMetaObject::invokeMethod(m, qobject_cast<QDialog*>(m) ? "reject" : "close", Qt::QueuedConnection);
                return;
            }
            if (!editor->Initialised())
                return;
            const QString kind = QString::fromLatin1(editor->metaObject()->className());
            const bool dialog = !exitButton(*editor);
            if (sweptEditors.contains(kind) || dialog) {
                if (dialog && !sweptEditors.contains(kind))
                    dialogs << where + QStringLiteral(" › ") + editor->windowTitle() + QStringLiteral(" (") + kind +
                                   QLatin1Char(')');
                sweptEditors.insert(kind);
                QMetaObject::invokeMethod(editor, "close", Qt::QueuedConnection);
                return;
            }
            sweptEditors.insert(kind);
            watcher.stop();
            probing = false;
            ++editors;
            const QString path = where + QStringLiteral(" › ") + editor->windowTitle() + QStringLiteral(" (") + kind +
                                 QLatin1Char(')');
            if (trace())
                std::cout << "sweeping editor " << path.toStdString() << std::endl;
            sweepForm(*editor, path, kind);
            probing = true;
            watcher.start();
        });
        watcher.start();
        const auto probePage = [&] {
            QList<QPointer<QAbstractButton>> buttons;
            for (QAbstractButton* b : f->findChildren<QAbstractButton*>())
                if (belongs(b, *f) && !b->isCheckable() && !qobject_cast<QTabBar*>(b->parentWidget()) &&
                    !inBarOrView(b) && !endsWindow(b))
                    buttons << b;
            for (const QPointer<QAbstractButton>& b : buttons) {
                if (!f || !f->isVisible())
                    return true;
                if (!b || !b->isVisible() || !b->isEnabled())
                    continue;
                step(QStringLiteral("button ") + b->objectName());
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                settle();
            }
            QList<QPointer<grid::TsGrid>> grids;
            for (grid::TsGrid* g : f->findChildren<grid::TsGrid*>())
                if (belongs(g, *f))
                    grids << g;
            for (const QPointer<grid::TsGrid>& g : grids) {
                if (!f || !f->isVisible())
                    return true;
                if (!g || !g->isVisible() || !g->model() || g->model()->rowCount() == 0)
                    continue;
                QModelIndex first;
                for (int c = 0; c < g->model()->columnCount() && !first.isValid(); ++c)
                    if (!g->isColumnHidden(c))
                        first = g->model()->index(0, c);
                if (!first.isValid())
                    continue;
                step(QStringLiteral("double click into ") + g->objectName());
                QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(first).center());
                settle();
            }
            return false;
        };
        onPages(f, probePage);
        // Whatever the clicks left in edit is thrown away (the form itself is swept after it is opened again).
        watcher.stop();
        probing = false;
        if (f)
            for (TDataSet* ds : f->findChildren<TDataSet*>())
                if (inEdit(ds))
                    controls::runGuarded([ds] { ds->Cancel(); });
        closeAfter(f);
    }

    // A button of a navigation bar (its actions are the form's own, swept by typing and closing) or of a grid's
    // cell (a lookup).
    static bool inBarOrView(const QWidget* w)
    {
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<const grid::TsNavBar*>(p) || qobject_cast<const QAbstractItemView*>(p))
                return true;
        return false;
    }

    // A button that ends the window or starts a run, a deletion or a print (by its text, name or hint): it opens no
    // editor.
    static bool endsWindow(const QAbstractButton* b)
    {
        const QString all = (b->text() + QLatin1Char(' ') + b->objectName() + QLatin1Char(' ') + b->toolTip()).toLower();
        for (const char* word : {"schlie", "abbrech", "ende", "ok", "übernehm", "cancel", "close", "beenden", "exit",
                                 "abbruch", "fertig", "zurück", "buchen", "start", "lösch", "delete", "druck",
                                 "bildschirm", "export"})
            if (all.contains(QString::fromUtf8(word)))
                return true;
        return b->text().contains(QChar(0x2713)); // the check mark
    }

    // The form closed, as far as it goes, answering "Nein".
    void closeAfter(const QPointer<forms::TsForm>& f)
    {
        answerCancel = false;
        for (int i = 0; i < 3 && f && f->isVisible(); ++i)
            closeOnce(f);
        if (f && f->isVisible())
            f->close();
        settle();
        // A form that refuses to close (a run still going) is hidden, which ends its modal run.
        if (f && f->isVisible()) {
            step(QStringLiteral("schließt nicht, verborgen"));
            f->hide();
            emit f->closed();
        }
        settle();
    }

    void runSweep(Way how)
    {
        way = how;
        QElapsedTimer clock;
        clock.start();
        auto readerDb = client.connect();
        vamo::test::TableReader reader(*readerDb);
        ASSERT_GT(reader.tables().size(), 20);
        // The record locks (and the names kept for them) and the surcharge calculation's report rows are no data.
        vamo::test::DataWatch dataWatch(
            reader, 3, {QStringLiteral("LOCKING"), QStringLiteral("LOCKING_NAME"), QStringLiteral("K_BABREPORT")});
        watch = &dataWatch;
        vamo::test::ProgramGuard guard;
        QStringList notOpened, disabled, skipped;
        int forms = 0;
        forEachLine(
            [&](QAction* action, const QString& where, const QString& word) {
                QElapsedTimer formClock;
                formClock.start();
                if (trace())
                    std::cout << "sweeping " << where.toStdString() << std::endl;
                QStringList answered;
                // First the editors the form opens, then the form itself, then its property sheet.
                if (const char* why = notProbedReason(word)) {
                    notProbedForms << where + QStringLiteral(": ") + QString::fromUtf8(why);
                } else {
                    openLine(action, [&](forms::TsForm& form) { sweepEditors(form, where); }, answered);
                    answerCancel = false;
                    closeForms();
                    deleteClosedForms();
                }
                bool sheet = false;
                const bool opened = openLine(
                    action,
                    [&](forms::TsForm& form) {
                        ++forms;
                        sheet = !form.findChildren<grid::TsDatagrid*>().isEmpty();
                        sweepForm(form, where, word);
                    },
                    answered);
                if (!opened)
                    notOpened << where;
                answerCancel = false;
                closeForms();
                deleteClosedForms();
                if (sheet) {
                    openLine(
                        action,
                        [&](forms::TsForm& form) {
                            sweepForm(form, where + QStringLiteral(" (Eigenschaftsliste)"), word, Pick::Sheet);
                        },
                        answered);
                    answerCancel = false;
                    closeForms();
                }
                std::cout << "swept " << where.toStdString() << " in " << formClock.elapsed() << " ms\n"
                          << std::flush;
            },
            skipped, disabled);
        watch = nullptr;

        std::cout << forms << " forms, " << typedForms << " typed into, " << editors << " editors, "
                  << clock.elapsed() / 1000.0 << " s\n";
        for (const QString& s : skipped)
            std::cout << "not swept: " << s.toStdString() << '\n';
        for (const QString& s : nothingStored)
            std::cout << "no field of stored data: " << s.toStdString() << '\n';
        for (const QString& s : notTypedForms)
            std::cout << "takes no typed change: " << s.toStdString() << '\n';
        for (const QString& s : noWay)
            std::cout << "no Exit button: " << s.toStdString() << '\n';
        for (const QString& s : withdrawnByEsc)
            std::cout << "Esc took the change back: " << s.toStdString() << '\n';
        for (const QString& s : notProbedForms)
            std::cout << "editors not looked for: " << s.toStdString() << '\n';
        for (const QString& s : dialogs)
            std::cout << "dialog (its own OK gives the result): " << s.toStdString() << '\n';
        EXPECT_TRUE(notOpened.isEmpty()) << "no form opened: " << notOpened.join(QStringLiteral("; ")).toStdString();
        if (qEnvironmentVariableIsEmpty("VAMO_SWEEP_ONLY")) {
            EXPECT_GT(typedForms, 20);
        }
        EXPECT_TRUE(failures.isEmpty()) << failures.size() << " findings:\n" << failures.join(u'\n').toStdString();
    }

    Way way = Way::Bar;
    vamo::test::DataWatch* watch = nullptr;
    bool answerCancel = false;
    int lastAnswer = mrNone;
    bool pendingBeforeEsc = false; // the change was there before the last Esc
    QStringList questions;
    const Target* target = nullptr; // the control typed into
    QString textBeforeEsc;          // its text before the last Esc
    QStringList failures, nothingStored, notTypedForms, noWay, withdrawnByEsc, notProbedForms, dialogs;
    int typedForms = 0;
    int editors = 0;            // editors swept
    bool probing = false;       // buttons and rows are being tried for the editors they open
    QSet<QString> sweptEditors; // their classes
};

} // namespace

TEST_F(CloseQuestionSweep, ByTheBarsExitButton) { runSweep(Way::Bar); }
TEST_F(CloseQuestionSweep, ByEsc) { runSweep(Way::Esc); }
TEST_F(CloseQuestionSweep, AsTheWindowManagerClosesTheWindow) { runSweep(Way::Window); }
