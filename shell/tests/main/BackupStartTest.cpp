/*
 * Checks how the backup or restore helper is started: the argument list built from the basis
 * settings, the parameter block that carries the connection, and finding the helper program beside
 * the executable.
 */
#include "shell/main/BackupStart.h"

#include "framework/core/BasisDefs.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

TEST(BackupStart, CommandLineWithoutSecrets)
{
    TBasisDefs defs;
    defs.SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
    defs.SetValue(QStringLiteral("Zoom"), QStringLiteral("125"));
    // Arguments are the START_BACKUP or START_RESTORE word, then Sprache and Zoom as name=value
    // pairs, plus Design= only when a skin path is given; a path with a space stays one argument,
    // and no connection data appears.
    EXPECT_EQ(backupArguments(BackupKind::Backup, defs, {}),
              (QStringList{QStringLiteral("START_BACKUP"), QStringLiteral("Sprache=DEU"), QStringLiteral("Zoom=125")}));
    EXPECT_EQ(backupArguments(BackupKind::Restore, defs, QStringLiteral("/skins/blau skin.skn")),
              (QStringList{QStringLiteral("START_RESTORE"), QStringLiteral("Sprache=DEU"), QStringLiteral("Zoom=125"),
                           QStringLiteral("Design=/skins/blau skin.skn")}));
}

TEST(BackupStart, ParameterBlockCarriesTheConnectionInPlain)
{
    TBasisDefs defs;
    defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("ANNA"));
    defs.SetValue(QStringLiteral("ProgTitle"), QStringLiteral("BRQ - Kostenrechnung"));
    defs.SetValue(QStringLiteral("Backup_Name"), QStringLiteral("VAARCHIV"));
    defs.SetValue(QStringLiteral("DBUNCPfad"), QStringLiteral("/daten/müller.fdb"));
    const QByteArray block = backupParameterBlock(BackupKind::Restore, defs,
                                                  {QStringLiteral("srv/3050:/daten/müller.fdb"), QStringLiteral("SYSDBA"),
                                                   QStringLiteral("geheim")});
    // Lines end in CRLF in a fixed order: Start, Bedname, ProgTitle, ProgName (VAMO although not
    // set in defs), Backup_Name, the three connection parts, then DBUNCPfad; the umlaut is
    // expected as one byte, so the block is Latin-1 rather than UTF-8.
    EXPECT_EQ(block, QByteArray("Start=Restore\r\nBedname=ANNA\r\nProgTitle=BRQ - Kostenrechnung\r\nProgName=VAMO\r\n"
                                "Backup_Name=VAARCHIV\r\nDatabaseName=srv/3050:/daten/m\xfcller.fdb\r\n"
                                "DBUserName=SYSDBA\r\nDBPassword=geheim\r\nDBUNCPfad=/daten/m\xfcller.fdb\r\n"));
    // A backup with an empty connection still begins with its Start line.
    EXPECT_TRUE(backupParameterBlock(BackupKind::Backup, defs, {}).startsWith("Start=Backup\r\n"));
}

TEST(BackupStart, ProgramBesideTheExecutable)
{
    vamo::test::TempDir dir;
    // An empty folder and a plain BACKUP file both give no program; only after the owner-execute
    // bit is set is the file's path returned.
    EXPECT_FALSE(findBackupProgram(dir.path()).has_value());
    const QString plain = dir.write(QStringLiteral("BACKUP"), "not executable");
    EXPECT_FALSE(findBackupProgram(dir.path()).has_value());
    QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(findBackupProgram(dir.path()), plain);
}

} // namespace
