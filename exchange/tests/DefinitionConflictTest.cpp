// Two programs on one definition of the data exchange (an import definition, a job), each on a connection of its
// own: operator B's window was read before operator A's program stored the definition. A table over the forms: a
// save over a definition stored since it was read is refused with the conflict's words and everything of it shown
// anew, and B's next save stores what B sees. A form that locks its definitions shows, with the edit that takes the
// lock, what A stored; what B typed over the old name there is refused all the same. While B edits, A's edit of a
// locking form is refused; of another, the later save.
#include "jobs/JobClient.h"
#include "jobs/JobMenu.h"

#include "exchange/import/TKDatenImport.h"
#include "exchange/import/TKImportDefinition.h"
#include "exchange/jobs/TKJobverwaltung.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsPopup.h"
#include "framework/data/DataSetText.h"
#include "framework/data/Field.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/Locking.h"
#include "framework/table/TsTable.h"
#include "tests/ModalDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace vamo::exchange::test::conflict {

using jobs::test::JobClientBase;

const table::LockIdentity kBernd{QStringLiteral("BERND_VAMO"), QStringLiteral("BERND"), QStringLiteral("PC2"),
                                 QDateTime(QDate(2025, 1, 2), QTime(9, 0))};

void settle(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

void clickTab(QTabWidget& tabs, QWidget* page)
{
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(tabs.indexOf(page)).center());
    settle();
}

class ExchangeConflict;

// What the table needs of a definition form: definition 1 in B's window and in A's program, its name, one value
// beyond the name that A changes too, and both as stored.
class DefinitionForm {
public:
    virtual ~DefinitionForm() = default;
    virtual bool locks() const = 0;
    // The definition as the case needs it.
    virtual void fill(vamo::test::ClientDb& client) = 0;
    // Operator B at another computer: the form on B's connection.
    virtual std::unique_ptr<forms::TsForm> openB(ExchangeConflict& t, TsDatabase& desk) = 0;
    // Operator A's program opens the form as its operator does and runs `drive` on it.
    virtual void asA(ExchangeConflict& t, const std::function<void(forms::TsForm&)>& drive) = 0;
    virtual TsTable& table(forms::TsForm& f) = 0;
    virtual TsEdit& nameEdit(forms::TsForm& f) = 0;
    // A's change of the value beyond the name, and what a window shows of it.
    virtual void changeValue(forms::TsForm& f) = 0;
    virtual QString shownValue(forms::TsForm& f) = 0;
    virtual QString changedValue() const = 0;
    virtual QString storedName(vamo::test::ClientDb& client) = 0;
    virtual QString storedValue(vamo::test::ClientDb& client) = 0;
};

struct ConflictCase {
    const char* name;
    std::function<std::unique_ptr<DefinitionForm>()> form;
};

void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.name; }

class ExchangeConflict : public ::testing::TestWithParam<ConflictCase>, public JobClientBase {
public:
    TsDatabase& database() override { return client.db(); }
    QString folder() override { return client.folder() + QLatin1Char('/'); }

    void SetUp() override
    {
        jobs::test::fillJobClient([this](const QString& sql, const QVariantList& p) { client.exec(sql, p); });
        setUp();
        setMessageSeam([this](const MessageRequest& r) {
            messages << r.text;
            return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
        });
        form = GetParam().form();
        form->fill(client);
        desk = client.connect();
    }
    void TearDown() override
    {
        if (b) {
            answers = {int(mrNo)};
            b->close();
            settle();
            answers.clear();
        }
        b.reset();
        bImpExpRegistration.reset();
        bImpExp.reset();
        desk.reset();
        tearDown();
    }

    void openB()
    {
        b = form->openB(*this, *desk);
        ASSERT_TRUE(b);
        ASSERT_TRUE(form->table(*b).Active());
    }
    void asA(const std::function<void(forms::TsForm&)>& drive)
    {
        form->asA(*this, [&](forms::TsForm& a) {
            QApplication::setActiveWindow(&a);
            settle();
            drive(a);
            answers = {int(mrNo)}; // should it still be edited, closing discards
        });
        answers.clear();
    }
    void typeName(forms::TsForm& f, const QString& name)
    {
        QApplication::setActiveWindow(f.window());
        TsEdit& edit = form->nameEdit(f);
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, name);
        settle();
    }
    static void clickSave(forms::TsForm& f)
    {
        QApplication::setActiveWindow(f.window());
        auto* bar = f.findChild<grid::TsNavBar*>(QStringLiteral("pNavBar1"));
        QTest::mouseClick(bar->Button(QStringLiteral("SAVE")), Qt::LeftButton); // ✓
        settle();
    }
    QString said() const { return messages.join(u'\n'); }

    vamo::test::ClientDb client;
    std::unique_ptr<DefinitionForm> form;
    std::unique_ptr<TsDatabase> desk;
    // B's program has an import data module of its own, on its connection.
    std::unique_ptr<import::TDM_ImpExp> bImpExp;
    std::unique_ptr<import::DM_ImpExpRegistration> bImpExpRegistration;
    std::unique_ptr<forms::TsForm> b;
    QList<int> answers;
};

// Import definition 1 of the postings, "Buchungen", a CSV file into K_BUCH; A also chooses the kind "XML".
class ImportDefinitionForm : public DefinitionForm {
public:
    bool locks() const override { return false; }
    void fill(vamo::test::ClientDb& client) override
    {
        client.exec(QStringLiteral("delete from K_IMPORT"));
        client.exec(QStringLiteral("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE, IMPORTART, AUSWAHL) "
                                   "values ('K', 1, 'Buchungen', 'K_BUCH', 'CSV', '1')"));
    }
    std::unique_ptr<forms::TsForm> openB(ExchangeConflict& t, TsDatabase& desk) override
    {
        t.bImpExp = std::make_unique<import::TDM_ImpExp>(&desk);
        t.bImpExpRegistration = std::make_unique<import::DM_ImpExpRegistration>(*t.bImpExp);
        t.bImpExp->OpenDefinitions(QStringLiteral("K"));
        std::unique_ptr<import::TKImportDefinition> editor(forms::TsForm::create<import::TKImportDefinition>(nullptr));
        editor->SetRecordKind(QStringLiteral("K"));
        editor->setWindowFlag(Qt::Window);
        editor->show();
        settle();
        return editor;
    }
    void asA(ExchangeConflict& t, const std::function<void(forms::TsForm&)>& drive) override
    {
        // A's program: its own import data module on its own connection, the import form as the menu opens it,
        // the definition editor by its button on the page of the postings.
        import::DM_ImpExpRegistration registration(*t.impExp);
        std::unique_ptr<forms::TsForm> run(forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString()));
        ASSERT_NE(run, nullptr);
        auto& imports = static_cast<import::TKDatenImport&>(*run);
        imports.show();
        settle();
        clickTab(*imports.PC_2, imports.TS_Dialogbuchungen);
        bool driven = false;
        ASSERT_TRUE(vamo::test::driveModal<import::TKImportDefinition>(
            [&] { QTest::mouseClick(imports.SB_Importdef, Qt::LeftButton); },
            [&](import::TKImportDefinition& editor) {
                driven = true;
                drive(editor);
            }));
        ASSERT_TRUE(driven);
        run->close();
        settle();
    }
    TsTable& table(forms::TsForm&) override { return import::DM_ImpExp().TA_ImpFiles; }
    TsEdit& nameEdit(forms::TsForm& f) override { return *static_cast<import::TKImportDefinition&>(f).ED_Bezeichnung; }
    void changeValue(forms::TsForm& f) override
    {
        // The kind chosen from the edit's list with the mouse.
        TsEdit& edit = *static_cast<import::TKImportDefinition&>(f).ED_Art;
        QTest::mouseClick(edit.Button(), Qt::LeftButton);
        TsPopup* popup = edit.Popup();
        ASSERT_NE(popup, nullptr);
        const QList<QListWidgetItem*> found = popup->findItems(changedValue(), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        const QPoint at = popup->viewport()->mapTo(popup, popup->visualItemRect(found[0]).center());
        QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    QString shownValue(forms::TsForm& f) override { return static_cast<import::TKImportDefinition&>(f).ED_Art->Text(); }
    QString changedValue() const override { return QStringLiteral("XML"); }
    QString storedName(vamo::test::ClientDb& client) override
    {
        return client.value(QStringLiteral("select BEZEICHNUNG from K_IMPORT where SATZART = 'K' and IMPORTNR = 1")).toString().trimmed();
    }
    QString storedValue(vamo::test::ClientDb& client) override
    {
        return client.value(QStringLiteral("select IMPORTART from K_IMPORT where SATZART = 'K' and IMPORTNR = 1")).toString().trimmed();
    }
};

// Job 1 "Verteilen" with one ILV action of the function "4 - Verteilung"; A also chooses "5 - Umlage" in the
// action's sheet.
class JobForm : public DefinitionForm {
public:
    bool locks() const override { return true; }
    void fill(vamo::test::ClientDb& client) override
    {
        client.exec(QStringLiteral("insert into K_JOBS (JOBNR, BEZEICHNUNG, DEFINITION) values (1, 'Verteilen', ?)"),
                    {jobs::test::actionListText({{{"Bezeichnung", QStringLiteral("Verteilen")},
                                                  {"Art", QStringLiteral("ILV")},
                                                  {"Aktiv", QStringLiteral("1")},
                                                  {"FUNKTION", QStringLiteral("4")}}})});
    }
    std::unique_ptr<forms::TsForm> openB(ExchangeConflict&, TsDatabase& desk) override
    {
        std::unique_ptr<forms::TsForm> f(forms::CreateFormByName(QStringLiteral("TKJobverwaltung"), QString()));
        if (!f)
            return f;
        auto& jf = static_cast<jobs::TKJobverwaltung&>(*f);
        jf.TA_Jobs->SetDatabase(&desk);
        jf.TA_Jobs->SetLockIdentity(kBernd);
        jf.setWindowFlag(Qt::Window);
        jf.show();
        settle();
        clickTab(*jf.PC_1, jf.TS_Aktionen);
        return f;
    }
    void asA(ExchangeConflict&, const std::function<void(forms::TsForm&)>& drive) override
    {
        jobs::test::JobMenu menu;
        bool driven = false;
        ASSERT_TRUE(menu.choose(QStringLiteral("Jobverwaltung"), QStringLiteral("TKJobverwaltung"), [&](forms::TsForm& f) {
            driven = true;
            auto& jf = static_cast<jobs::TKJobverwaltung&>(f);
            clickTab(*jf.PC_1, jf.TS_Aktionen);
            drive(f);
        }));
        ASSERT_TRUE(driven);
    }
    TsTable& table(forms::TsForm& f) override { return *static_cast<jobs::TKJobverwaltung&>(f).TA_Jobs; }
    TsEdit& nameEdit(forms::TsForm& f) override { return *static_cast<jobs::TKJobverwaltung&>(f).ED_Bezeichnung; }
    // Locates the sheet row of the action's field.
    static bool functionRow(jobs::TKJobverwaltung& f)
    {
        TMemTable& s = *f.DG_Aktion->Sheet();
        for (s.First(); !s.Eof(); s.Next())
            if (s.FieldByName(QStringLiteral("Feldname")).AsString().compare(QLatin1String("funktion"), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    void changeValue(forms::TsForm& f) override
    {
        // The next function chosen in the value cell's list (F2, Down).
        auto& jf = static_cast<jobs::TKJobverwaltung&>(f);
        ASSERT_TRUE(functionRow(jf));
        grid::TsDatagrid& sheet = *jf.DG_Aktion;
        sheet.setFocus();
        sheet.SetSelectedIndex(1);
        QTest::keyClick(&sheet, Qt::Key_F2);
        auto* list = sheet.viewport()->findChild<QComboBox*>();
        ASSERT_NE(list, nullptr);
        QTest::keyClick(list, Qt::Key_Down);
        settle();
    }
    QString shownValue(forms::TsForm& f) override
    {
        auto& jf = static_cast<jobs::TKJobverwaltung&>(f);
        return functionRow(jf) ? jf.DG_Aktion->Sheet()->FieldByName(QStringLiteral("Wert")).AsString() : QString();
    }
    QString changedValue() const override { return QStringLiteral("5 - Umlage"); }
    QString storedName(vamo::test::ClientDb& client) override
    {
        return client.value(QStringLiteral("select BEZEICHNUNG from K_JOBS where JOBNR = 1")).toString().trimmed();
    }
    QString storedValue(vamo::test::ClientDb& client) override
    {
        TMemTable actions;
        TextToMemTable(actions, client.value(QStringLiteral("select DEFINITION from K_JOBS where JOBNR = 1")).toString());
        return actions.RecordCount() == 1 ? QStringLiteral("%1 - ").arg(actions.FieldByName(QStringLiteral("FUNKTION")).AsString())
                                          : QString();
    }
};

const ConflictCase kConflictCases[] = {
    {"ImportDefinition", [] { return std::make_unique<ImportDefinitionForm>(); }},
    {"Job", [] { return std::make_unique<JobForm>(); }},
};

// The stored value, as far as the case's form names it in its choice (the job's function by its number).
bool storedAs(const QString& stored, const QString& shown) { return !stored.isEmpty() && shown.startsWith(stored); }

// A saves the definition (its name and a value beyond it); B's screen was read before that. Where the form locks
// its definitions, B's edit takes the lock and shows what A stored beside the name B types into. B's save is
// refused with the conflict's words either way (the name B typed replaced the old one B saw, not A's), nothing of
// it is stored, and B's screen shows the definition as A stored it; B's next save, on what B now sees, is stored.
// A's value stays.
TEST_P(ExchangeConflict, AnOldScreenNeverSavesOverWhatAnotherProgramStored)
{
    openB();
    ASSERT_TRUE(b);
    const QString value = form->changedValue();
    asA([&](forms::TsForm& a) {
        typeName(a, QStringLiteral("A-Name"));
        form->changeValue(a);
        EXPECT_EQ(form->shownValue(a), value);
        clickSave(a);
        EXPECT_EQ(form->table(a).State(), dsBrowse) << said().toStdString();
    });
    ASSERT_EQ(form->storedName(client), QStringLiteral("A-Name")) << said().toStdString();
    ASSERT_TRUE(storedAs(form->storedValue(client), value)) << form->storedValue(client).toStdString();
    ASSERT_TRUE(messages.isEmpty()) << said().toStdString();

    typeName(*b, QStringLiteral("B-Name"));
    if (form->locks()) {
        ASSERT_EQ(form->table(*b).State(), dsEdit) << said().toStdString();
        EXPECT_EQ(form->shownValue(*b), value);
    }
    clickSave(*b);
    EXPECT_TRUE(said().contains(QStringLiteral("inzwischen von einem anderen Bediener geändert"))) << said().toStdString();
    EXPECT_EQ(form->storedName(client), QStringLiteral("A-Name"));
    EXPECT_EQ(form->table(*b).State(), dsBrowse);
    EXPECT_EQ(form->nameEdit(*b).text(), QStringLiteral("A-Name"));
    EXPECT_EQ(form->shownValue(*b), value);
    messages.clear();

    typeName(*b, QStringLiteral("B-Name"));
    clickSave(*b);
    EXPECT_EQ(form->table(*b).State(), dsBrowse) << said().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << said().toStdString();
    EXPECT_EQ(form->storedName(client), QStringLiteral("B-Name"));
    EXPECT_TRUE(storedAs(form->storedValue(client), value)) << form->storedValue(client).toStdString();
    EXPECT_EQ(form->shownValue(*b), value);
}

// B's screen still shows the name as read when A stores another; B goes to the end of the old name and types on,
// then saves with ✓. B's text was typed over the old name, not over A's: the save is refused with the conflict's
// words, A's name stays stored and B's screen shows it, and no lock is left behind.
TEST_P(ExchangeConflict, TextTypedOnAnOldNameIsRefusedAndTheStoredNameShown)
{
    openB();
    ASSERT_TRUE(b);
    const QString old = form->nameEdit(*b).text();
    asA([&](forms::TsForm& a) {
        typeName(a, QStringLiteral("Verteilen A"));
        clickSave(a);
        EXPECT_EQ(form->table(a).State(), dsBrowse) << said().toStdString();
    });
    ASSERT_EQ(form->storedName(client), QStringLiteral("Verteilen A")) << said().toStdString();
    ASSERT_NE(old, QStringLiteral("Verteilen A"));
    ASSERT_TRUE(messages.isEmpty()) << said().toStdString();

    QApplication::setActiveWindow(b->window());
    TsEdit& edit = form->nameEdit(*b);
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClicks(&edit, QStringLiteral(" B"));
    settle();
    clickSave(*b);
    EXPECT_TRUE(said().contains(QStringLiteral("inzwischen von einem anderen Bediener geändert"))) << said().toStdString();
    EXPECT_EQ(form->storedName(client), QStringLiteral("Verteilen A"));
    EXPECT_EQ(form->table(*b).State(), dsBrowse);
    EXPECT_EQ(edit.text(), QStringLiteral("Verteilen A"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING where DATEI <> '$BEDIENER$'")).toInt(), 0);
}

// B edits the definition. Where the form locks its definitions, A's edit is refused with the lock's words and B's
// save is stored; elsewhere A's save is stored and B's save is refused as one over a definition stored since it was
// read. Either way one of the two names is stored, and the other operator was told.
TEST_P(ExchangeConflict, WhileBEditsALockingFormRefusesAsEditAndAnotherRefusesTheLaterSave)
{
    openB();
    ASSERT_TRUE(b);
    typeName(*b, QStringLiteral("B-Name"));
    ASSERT_EQ(form->table(*b).State(), dsEdit) << said().toStdString();
    asA([&](forms::TsForm& a) {
        typeName(a, QStringLiteral("A-Name"));
        if (form->locks()) {
            EXPECT_TRUE(said().contains(QStringLiteral("gesperrt"))) << said().toStdString();
            EXPECT_EQ(form->table(a).State(), dsBrowse);
        } else {
            clickSave(a);
            EXPECT_EQ(form->table(a).State(), dsBrowse) << said().toStdString();
            EXPECT_TRUE(messages.isEmpty()) << said().toStdString();
        }
    });
    messages.clear();
    clickSave(*b);
    if (form->locks()) {
        EXPECT_EQ(form->table(*b).State(), dsBrowse) << said().toStdString();
        EXPECT_TRUE(messages.isEmpty()) << said().toStdString();
        EXPECT_EQ(form->storedName(client), QStringLiteral("B-Name"));
    } else {
        EXPECT_TRUE(said().contains(QStringLiteral("inzwischen von einem anderen Bediener geändert"))) << said().toStdString();
        EXPECT_EQ(form->storedName(client), QStringLiteral("A-Name"));
        EXPECT_EQ(form->nameEdit(*b).text(), QStringLiteral("A-Name"));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ExchangeConflict, ::testing::ValuesIn(kConflictCases),
                         [](const ::testing::TestParamInfo<ConflictCase>& info) { return std::string(info.param.name); });

// A job's action list changed on B's old screen (the action renamed in its sheet) after A stored another function:
// the edit takes the lock, but the list B changes is the one read before A's save. B's save is refused with the
// conflict's words instead of writing the old function back, and B's sheet shows the job as stored.
class JobActionConflict : public ExchangeConflict {};

TEST_P(JobActionConflict, AnActionListChangedOnAnOldScreenIsNotSavedOverTheStoredOne)
{
    openB();
    ASSERT_TRUE(b);
    asA([&](forms::TsForm& a) {
        form->changeValue(a);
        clickSave(a);
    });
    ASSERT_EQ(form->storedValue(client), QStringLiteral("5 - "));
    ASSERT_TRUE(messages.isEmpty()) << said().toStdString();

    auto& jf = static_cast<jobs::TKJobverwaltung&>(*b);
    TMemTable& sheet = *jf.DG_Aktion->Sheet();
    bool found = false;
    for (sheet.First(); !sheet.Eof(); sheet.Next())
        if (sheet.FieldByName(QStringLiteral("Feldname")).AsString().compare(QLatin1String("Bezeichnung"), Qt::CaseInsensitive) == 0
            && sheet.FieldByName(QStringLiteral("Parent")).AsInteger() == 1) {
            found = true;
            break;
        }
    ASSERT_TRUE(found);
    jf.SetSheetValue(QStringLiteral("Umlegen")); // as the value editor writes it
    settle();
    ASSERT_EQ(jf.TA_Jobs->State(), dsEdit) << said().toStdString();
    clickSave(*b);
    EXPECT_TRUE(said().contains(QStringLiteral("inzwischen von einem anderen Bediener geändert"))) << said().toStdString();
    EXPECT_EQ(jf.TA_Jobs->State(), dsBrowse);
    EXPECT_EQ(form->storedValue(client), QStringLiteral("5 - "));
    EXPECT_EQ(form->shownValue(*b), QStringLiteral("5 - Umlage"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING where DATEI = 'K_JOBS'")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, JobActionConflict, ::testing::Values(kConflictCases[1]),
                         [](const ::testing::TestParamInfo<ConflictCase>& info) { return std::string(info.param.name); });

} // namespace vamo::exchange::test::conflict
