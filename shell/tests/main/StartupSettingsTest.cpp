/*
 * Tests the startup helpers apart from the window: command line parsing into the shared BasisDefs,
 * the caption text, values kept in an INI settings file, the program folders and the form registry
 * with its standard flag table. Because BasisDefs() is shared, resetLogonSettings clears the logon
 * values before each case and after the tests.
 */
#include "framework/core/BasisDefs.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/ProgramFolders.h"
#include "shell/main/StartupSettings.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

void resetLogonSettings()
{
    for (const char* name : {"Bedname", "BedPass", "Jahr", "Filiale", "Mandname"})
        BasisDefs().SetValue(QString::fromLatin1(name), QString());
    // The caption test expects this title as the base of every caption.
    BasisDefs().SetValue(QStringLiteral("Progtitle"), QStringLiteral("BRQ - Kostenrechnung"));
}

} // namespace

TEST(ParseCommandLine, ArgumentsGoToTempAndPrefillTheLogon)
{
    struct Case {
        QStringList args;
        LogonParameters expected;
        QString bedName, bedPass;
    };
    // Names match regardless of case and the value is everything after the first '=', so
    // "PASSWORT=geheim=1" stores "geheim=1" in BedPass; each of the two LogonParameters numbers
    // becomes 1 for a given operator or password.
    const Case cases[] = {
        {{}, {0, 0}, {}, {}},
        {{QStringLiteral("bedname=ANNA")}, {1, 0}, QStringLiteral("ANNA"), {}},
        {{QStringLiteral("Bedname=ANNA"), QStringLiteral("PASSWORT=geheim=1")}, {1, 1}, QStringLiteral("ANNA"),
         QStringLiteral("geheim=1")},
        {{QStringLiteral("Passwort")}, {0, 0}, {}, {}}, // no "=": kept, sets nothing
    };
    for (const Case& c : cases) {
        resetLogonSettings();
        BasisDefs().List(QStringLiteral("Temp")) = QStringList{QStringLiteral("old=1")};
        EXPECT_EQ(ParseCommandLine(BasisDefs(), c.args), c.expected) << c.args.join(u' ').toStdString();
        // Temp is replaced by exactly the arguments, dropping the earlier "old=1".
        EXPECT_EQ(BasisDefs().List(QStringLiteral("Temp")), c.args);
        EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Bedname")), c.bedName);
        EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("BedPass")), c.bedPass);
    }
    resetLogonSettings();
}

TEST(SetCaption, TitleYearOperatorAndClient)
{
    struct Case {
        QString jahr, bed, mand, expected;
    };
    // Empty values leave the bare title; a year adds " - 2009/0" before the operator, and without
    // a year the operator follows the title after '/'.
    const Case cases[] = {
        {{}, {}, {}, QStringLiteral("BRQ - Kostenrechnung")},
        {QStringLiteral("2009"), QStringLiteral("ADMIN"), QStringLiteral("Muster GmbH"),
         QStringLiteral("BRQ - Kostenrechnung - 2009/0/ADMIN - Muster GmbH")},
        {{}, QStringLiteral("ADMIN"), QStringLiteral("Muster GmbH"), QStringLiteral("BRQ - Kostenrechnung/ADMIN - Muster GmbH")},
    };
    for (const Case& c : cases) {
        resetLogonSettings();
        BasisDefs().SetValue(QStringLiteral("Jahr"), c.jahr);
        BasisDefs().SetValue(QStringLiteral("Bedname"), c.bed);
        BasisDefs().SetValue(QStringLiteral("Mandname"), c.mand);
        EXPECT_EQ(captionText(BasisDefs()), c.expected);
    }
    resetLogonSettings();
}

TEST(LastOperator, KeptInTheSettingsFileBetweenRuns)
{
    vamo::test::TempDir dir;
    {
        QSettings s(dir.file(QStringLiteral("vamo.ini")), QSettings::IniFormat);
        EXPECT_EQ(ReadRegistryValue(s, QStringLiteral("VAMO"), QStringLiteral("Bedname")), QString());
        EXPECT_TRUE(WriteRegistryValue(s, QStringLiteral("VAMO"), QStringLiteral("Bedname"), QStringLiteral("Jörg")));
    }
    QSettings s(dir.file(QStringLiteral("vamo.ini")), QSettings::IniFormat);
    EXPECT_EQ(ReadRegistryValue(s, QStringLiteral("VAMO"), QStringLiteral("Bedname")), QStringLiteral("Jörg"));
}

TEST(ProgramFolders, AllTenAreCreatedBelowTheRoot)
{
    vamo::test::TempDir dir;
    EXPECT_EQ(ensureProgramFolders(dir.path()), std::nullopt);
    for (const QString& name : programSubfolders())
        EXPECT_TRUE(QFileInfo(dir.file(name)).isDir()) << name.toStdString();
    EXPECT_EQ(programSubfolders().size(), 10);
}

TEST(ProgramFolders, TheFirstFolderThatCannotBeCreatedStopsTheRest)
{
    vamo::test::TempDir dir;
    // A file named Design blocks that folder: Bediener, made earlier, exists, Hilfe, coming later,
    // is never attempted, and the failing path is returned.
    dir.write(QStringLiteral("Design"), "a file where the folder belongs");
    const auto failed = ensureProgramFolders(dir.path());
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(*failed, dir.file(QStringLiteral("Design")));
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("Bediener"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Hilfe"))));
}

TEST(FormRegistry, FlagsComeFromTheTableOrTheCaller)
{
    FormRegistry r;
    r.add(QStringLiteral("TReorg"), {});
    r.add(QStringLiteral("TKJobverwaltung"), {});
    r.add(QStringLiteral("TKKostenstellen"), {});
    r.add(QStringLiteral("TFUnknown"), {});
    r.add(QStringLiteral("TFOwn"), QStringLiteral("0,1,0"), {});
    struct Case {
        const char* name;
        bool closeAll, modal;
    };
    // Known names get their flags from the standard table and are found regardless of case; in
    // "0,1,1" the second field is closeAllFirst and the third alwaysModal. An unknown name gets no
    // flags unless the caller gives them, as for TFOwn.
    for (const Case& c : {Case{"treorg", true, true}, Case{"TKJOBVERWALTUNG", false, true},
                          Case{"TKKostenstellen", false, false}, Case{"TFUnknown", false, false},
                          Case{"TFOwn", true, false}}) {
        const FormClass* fc = r.find(QString::fromLatin1(c.name));
        ASSERT_NE(fc, nullptr) << c.name;
        const FormFlags f = formFlagsOf(fc->flags);
        EXPECT_EQ(f.closeAllFirst, c.closeAll) << c.name;
        EXPECT_EQ(f.alwaysModal, c.modal) << c.name;
    }
    EXPECT_EQ(r.find(QStringLiteral("TBediener")), nullptr);
    EXPECT_EQ(r.find(QString()), nullptr);
    // lines() keeps the order of adding and writes the table flags, e.g. "TReorg=0,1,1".
    EXPECT_EQ(r.lines().first(), QStringLiteral("TReorg=0,1,1"));
    EXPECT_EQ(standardFormLines().size(), 44);
}
