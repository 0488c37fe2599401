// Two programs on one definition, each on a connection and with a logon of its own: operator B's window on the
// definition was read before operator A's program stored it. A table over the definition forms: a save over a
// definition stored since it was read is refused with the conflict's words, and everything on B's screen is read
// again (the name as much as a value of its sheet); B's next save stores what B sees. Where the form locks its
// definitions, the edit that takes the lock shows what A stored, but the text B typed into the old name is no
// text typed over A's: that save is refused all the same. A's edit is refused while B edits.
#include "DefinitionsMenu.h"

#include "allocation/definitions/TFAbgrenzung.h"
#include "allocation/definitions/TFVerrechnung.h"
#include "allocation/definitions/TFVerteilung.h"
#include "allocation/definitions/TFZuschlag.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/Helpers.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/Locking.h"
#include "framework/table/TsTable.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>

namespace vamo::allocation::test {

// A definition form of the table.
struct DefinitionCase {
    const char* name;
    char kind;
    const char* formClass;  // the class B's program creates
    const char* menuLine;   // the menu line A chooses; none: A opens it by `command` as the row editor does
    const char* command;
    const char* start;      // B's start text and A's by command
    const char* nameEdit;
    const char* sheet;      // the property sheet with a value A changes too (none: only the name)
    int sheetRow;
    const char* column;     // the definition's column of that sheet row
    bool locks;             // the form locks the definition while it is edited
    const char* setup;      // the definition as this case needs it
};

void PrintTo(const DefinitionCase& c, std::ostream* os) { *os << c.name; }

const DefinitionCase kDefinitionCases[] = {
    {"Verteilung", 'V', "TFVerteilung", "Verteilungen", nullptr, "verrechnr=1", "ED_Bezeich", nullptr, 0, nullptr, true,
     nullptr},
    {"Verrechnung", 'R', "TFVerrechnung", "Verrechnungen", nullptr, "verrechnr=1\r\nktnr=K100\r\nkoartnr=4000",
     "ED_bezeich", "GR_Preis", 201, "preisistvar", false,
     "update k_verrech set kzverteil = 'F', kzpreise = '1', preisistvar = 10 where kzverrech = 'R' and verrechnr = 1"},
    {"Zuschlag", 'Z', "TFZuschlag", "Zuschläge", nullptr, "verrechnr=1", "ED_Bezeich", "GR_Detailvar", 203,
     "prozistfix", true, "update k_verrech set prozistfix = 2 where kzverrech = 'Z' and verrechnr = 1"},
    {"Abgrenzung", 'A', "ShowAccrualEditor", nullptr, "ShowAccrualEditor", "verrechnr=1\r\nktnr=K100\r\nkoartnr=4900",
     "ED_Bezeich", nullptr, 0, nullptr, false, nullptr},
};

class DefinitionConflict : public DefinitionsMenu, public ::testing::WithParamInterface<DefinitionCase> {
protected:
    void SetUp() override
    {
        DefinitionsMenu::SetUp();
        if (const char* sql = GetParam().setup)
            client.exec(QString::fromUtf8(sql));
        desk = client.connect();
    }
    void TearDown() override
    {
        if (b)
            closeWithoutSaving(*b);
        b.reset();
        desk.reset();
        DefinitionsMenu::TearDown();
    }

    static TsTable& definition(forms::TsForm& f) { return *f.findChild<TsTable*>(QStringLiteral("TA_Verrech")); }
    static TsEdit& nameEdit(forms::TsForm& f)
    {
        return *f.findChild<TsEdit*>(QString::fromLatin1(GetParam().nameEdit));
    }
    static grid::TsDatagrid* sheetOf(forms::TsForm& f)
    {
        return GetParam().sheet ? f.findChild<grid::TsDatagrid*>(QString::fromLatin1(GetParam().sheet)) : nullptr;
    }

    // Operator B at another computer: the form on a connection and with a logon of its own, on definition 1.
    void openB()
    {
        const DefinitionCase& c = GetParam();
        std::unique_ptr<forms::TsForm> form(forms::CreateFormByName(QString::fromLatin1(c.formClass), {}));
        ASSERT_NE(form, nullptr);
        TsTable& t = definition(*form);
        t.SetDatabase(desk.get());
        t.SetLockIdentity(table::LockIdentity{QStringLiteral("BERND_VAMO"), QStringLiteral("BERND"),
                                              QStringLiteral("PC2"), QDateTime(QDate(2025, 1, 2), QTime(9, 0))});
        form->StartValue = QString::fromLatin1(c.start);
        form->setWindowFlag(Qt::Window);
        form->show();
        settle();
        ASSERT_TRUE(t.Active());
        b = std::move(form);
    }
    // Operator A's program opens the form as its operator does (the menu line, or the command of the row editor)
    // and runs `drive` on it; the form is closed afterwards.
    void asA(const std::function<void(forms::TsForm&)>& drive)
    {
        const DefinitionCase& c = GetParam();
        const auto driveA = [&](forms::TsForm& a) {
            QApplication::setActiveWindow(&a);
            settle();
            drive(a);
            answers = {int(mrNo)}; // should it still be edited, closing discards
        };
        if (c.menuLine) {
            bool driven = false;
            ASSERT_TRUE(menu->choose(QString::fromUtf8(c.menuLine), QString::fromLatin1(c.formClass), [&](forms::TsForm& a) {
                driven = true;
                driveA(a);
            }));
            ASSERT_TRUE(driven) << shown.join(u'\n').toStdString();
        } else {
            byCommand<TFAbgrenzung>(QString::fromLatin1(c.command), QString::fromLatin1(c.start),
                                    [&](TFAbgrenzung& a) { driveA(a); });
        }
        answers.clear();
    }

    static void typeName(forms::TsForm& f, const QString& name)
    {
        QApplication::setActiveWindow(&f);
        TsEdit& edit = nameEdit(f);
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, name);
        settle();
    }
    static void typeSheetValue(forms::TsForm& f, const QString& value)
    {
        grid::TsDatagrid* g = sheetOf(f);
        ASSERT_NE(g, nullptr);
        clickSheetValue(*g, GetParam().sheetRow);
        typeInto(*g, value);
    }
    static void clickSave(forms::TsForm& f)
    {
        QApplication::setActiveWindow(&f);
        QTest::mouseClick(f.findChild<grid::TsNavBar*>(QStringLiteral("pNavBar1"))->Button(QStringLiteral("SAVE")),
                          Qt::LeftButton); // ✓
        settle();
    }
    // The number the sheet row shows (German format).
    static double shownSheetValue(forms::TsForm& f)
    {
        grid::TsDatagrid* g = sheetOf(f);
        if (!g || !g->Sheet()->Locate(QStringLiteral("ID"), GetParam().sheetRow))
            return -1;
        return sStrToFloat(g->Sheet()->FieldByName(QStringLiteral("Wert")).AsString());
    }
    QString storedName() { return stored(QStringLiteral("bezeich"), QLatin1Char(GetParam().kind)); }
    double storedValue() { return stored(QString::fromLatin1(GetParam().column), QLatin1Char(GetParam().kind)).toDouble(); }
    QString said() const { return shown.join(u'\n'); }
    void closeWithoutSaving(forms::TsForm& f)
    {
        answers = {int(mrNo)};
        f.close();
        settle();
        answers.clear();
    }

    std::unique_ptr<TsDatabase> desk;
    std::unique_ptr<forms::TsForm> b;
};

// A saves the definition (its name and a value of its sheet); B's screen was read before that. Where the form locks
// its definitions, B's edit takes the lock and shows what A stored beside the name B types into. B's save is
// refused with the conflict's words either way (the name B typed replaced the old one B saw, not A's), nothing of
// it is stored, and B's screen shows the definition as A stored it; B's next save, on what B now sees, is stored.
// A's value stays.
TEST_P(DefinitionConflict, AnOldScreenNeverSavesOverWhatAnotherProgramStored)
{
    const DefinitionCase& c = GetParam();
    openB();
    ASSERT_TRUE(b);
    asA([&](forms::TsForm& a) {
        typeName(a, QStringLiteral("A-Name"));
        if (c.sheet)
            typeSheetValue(a, QStringLiteral("12"));
        clickSave(a);
        EXPECT_EQ(definition(a).State(), dsBrowse) << said().toStdString();
    });
    ASSERT_EQ(storedName(), QStringLiteral("A-Name")) << said().toStdString();
    if (c.sheet) {
        ASSERT_DOUBLE_EQ(storedValue(), 12);
    }
    ASSERT_TRUE(shown.isEmpty()) << said().toStdString();

    typeName(*b, QStringLiteral("B-Name"));
    if (c.locks) {
        ASSERT_EQ(definition(*b).State(), dsEdit) << said().toStdString();
        if (c.sheet) {
            EXPECT_DOUBLE_EQ(shownSheetValue(*b), 12);
        }
    }
    clickSave(*b);
    EXPECT_TRUE(said().contains(QStringLiteral("inzwischen von einem anderen Bediener geändert"))) << said().toStdString();
    EXPECT_EQ(storedName(), QStringLiteral("A-Name"));
    EXPECT_EQ(definition(*b).State(), dsBrowse);
    EXPECT_EQ(nameEdit(*b).text(), QStringLiteral("A-Name"));
    if (c.sheet) {
        EXPECT_DOUBLE_EQ(shownSheetValue(*b), 12);
    }
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING where DATEI = 'K_VERRECH'")).toInt(), 0);
    shown.clear();

    typeName(*b, QStringLiteral("B-Name"));
    clickSave(*b);
    EXPECT_EQ(definition(*b).State(), dsBrowse) << said().toStdString();
    EXPECT_TRUE(shown.isEmpty()) << said().toStdString();
    EXPECT_EQ(storedName(), QStringLiteral("B-Name"));
    if (c.sheet) {
        EXPECT_DOUBLE_EQ(storedValue(), 12);
        EXPECT_DOUBLE_EQ(shownSheetValue(*b), 12);
    }
}

// B's screen still shows the name as read when A stores another; B goes to the end of the old name and types on,
// then saves with ✓. B's text was typed over the old name, not over A's: the save is refused with the conflict's
// words, A's name stays stored and B's screen shows it, and no lock is left behind.
TEST_P(DefinitionConflict, TextTypedOnAnOldNameIsRefusedAndTheStoredNameShown)
{
    openB();
    ASSERT_TRUE(b);
    const QString old = nameEdit(*b).text();
    asA([&](forms::TsForm& a) {
        typeName(a, QStringLiteral("GK Fertigung A"));
        clickSave(a);
        EXPECT_EQ(definition(a).State(), dsBrowse) << said().toStdString();
    });
    ASSERT_EQ(storedName(), QStringLiteral("GK Fertigung A")) << said().toStdString();
    ASSERT_NE(old, QStringLiteral("GK Fertigung A"));
    ASSERT_TRUE(shown.isEmpty()) << said().toStdString();

    QApplication::setActiveWindow(b.get());
    TsEdit& edit = nameEdit(*b);
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClicks(&edit, QStringLiteral(" B"));
    settle();
    clickSave(*b);
    EXPECT_TRUE(said().contains(QStringLiteral("inzwischen von einem anderen Bediener geändert"))) << said().toStdString();
    EXPECT_EQ(storedName(), QStringLiteral("GK Fertigung A"));
    EXPECT_EQ(definition(*b).State(), dsBrowse);
    EXPECT_EQ(edit.text(), QStringLiteral("GK Fertigung A"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING where DATEI = 'K_VERRECH'")).toInt(), 0);
}

// B edits the definition. Where the form locks its definitions, A's edit is refused with the lock's words and
// B's save is stored; elsewhere A's save is stored and B's save is refused as one over a definition stored since
// it was read. Either way one of the two names is stored, and the other operator was told.
TEST_P(DefinitionConflict, WhileBEditsALockingFormRefusesAsEditAndAnotherRefusesTheLaterSave)
{
    const DefinitionCase& c = GetParam();
    openB();
    ASSERT_TRUE(b);
    typeName(*b, QStringLiteral("B-Name"));
    ASSERT_EQ(definition(*b).State(), dsEdit) << said().toStdString();
    asA([&](forms::TsForm& a) {
        typeName(a, QStringLiteral("A-Name"));
        if (c.locks) {
            EXPECT_TRUE(said().contains(QStringLiteral("gesperrt"))) << said().toStdString();
            EXPECT_EQ(definition(a).State(), dsBrowse);
        } else {
            clickSave(a);
            EXPECT_EQ(definition(a).State(), dsBrowse) << said().toStdString();
            EXPECT_TRUE(shown.isEmpty()) << said().toStdString();
        }
    });
    shown.clear();
    clickSave(*b);
    if (c.locks) {
        EXPECT_EQ(definition(*b).State(), dsBrowse) << said().toStdString();
        EXPECT_TRUE(shown.isEmpty()) << said().toStdString();
        EXPECT_EQ(storedName(), QStringLiteral("B-Name"));
    } else {
        EXPECT_TRUE(said().contains(QStringLiteral("inzwischen von einem anderen Bediener geändert"))) << said().toStdString();
        EXPECT_EQ(storedName(), QStringLiteral("A-Name"));
        EXPECT_EQ(nameEdit(*b).text(), QStringLiteral("A-Name"));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, DefinitionConflict, ::testing::ValuesIn(kDefinitionCases),
                         [](const ::testing::TestParamInfo<DefinitionCase>& info) {
                             return std::string(info.param.name);
                         });

// The forms whose definition carries a sheet of values. A stores another value of the sheet; B's sheet still shows
// the old one, B types into that value and saves. B's value was typed over the old one, not over A's: the save is
// refused with the conflict's words, A's value stays stored and B's sheet shows it.
class SheetConflict : public DefinitionConflict {};

TEST_P(SheetConflict, AValueTypedIntoAnOldSheetIsRefusedAndTheStoredValueShown)
{
    openB();
    ASSERT_TRUE(b);
    const double old = shownSheetValue(*b);
    asA([&](forms::TsForm& a) {
        typeSheetValue(a, QStringLiteral("12"));
        clickSave(a);
        EXPECT_EQ(definition(a).State(), dsBrowse) << said().toStdString();
    });
    ASSERT_DOUBLE_EQ(storedValue(), 12);
    ASSERT_NE(old, 12);
    ASSERT_TRUE(shown.isEmpty()) << said().toStdString();

    typeSheetValue(*b, QStringLiteral("7"));
    clickSave(*b);
    EXPECT_TRUE(said().contains(QStringLiteral("inzwischen von einem anderen Bediener geändert"))) << said().toStdString();
    EXPECT_DOUBLE_EQ(storedValue(), 12);
    EXPECT_EQ(definition(*b).State(), dsBrowse);
    EXPECT_DOUBLE_EQ(shownSheetValue(*b), 12);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING where DATEI = 'K_VERRECH'")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, SheetConflict, ::testing::Values(kDefinitionCases[1], kDefinitionCases[2]),
                         [](const ::testing::TestParamInfo<DefinitionCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace vamo::allocation::test
