// The old client's fiscal years: the chain of year links, relative links, loops, repeated years.
#include "converter/wizard/OldClientYears.h"
#include "tests/oldclient/OldClientFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace vamo::converter;
using namespace vamo::test;

namespace {

OldBaseRecord year(int y, const QString& previous = {}, const QString& next = {})
{
    OldBaseRecord b;
    b.name1 = "Alt GmbH";
    b.clientNo = 12;
    b.yearStart = QDate(y, 7, 1);
    b.yearEnd = QDate(y + 1, 2, 1);
    b.previousLink = previous;
    b.nextLink = next;
    return b;
}

} // namespace

TEST(ConverterYears, DemoClientHasThreeLinkedYears)
{
    QTemporaryDir dir;
    const QString current = writeDemoOldClient(dir.path());
    QStringList log;
    const auto rows = ReadOldClientYears(current, [&](const QString& l) { log << l; });
    ASSERT_EQ(rows.size(), 3u) << log.join('\n').toStdString();
    EXPECT_EQ(rows[0].Jahr, 1995);
    EXPECT_EQ(rows[0].VonGJhr, "01.01.1995");
    EXPECT_EQ(rows[0].BisGJhr, "31.12.1995");
    EXPECT_TRUE(rows[0].Datenpfad.endsWith("KOST95"));
    EXPECT_EQ(rows[2].Jahr, 1997);
    EXPECT_TRUE(log.isEmpty());

    const OldClientHeader h = ReadOldClientHeader(current);
    EXPECT_EQ(h.state, OldClientHeader::State::Found);
    EXPECT_EQ(h.name1, "Demo Altmandant GmbH");
    EXPECT_EQ(h.street, "Hauptstraße 1");
    EXPECT_EQ(h.number, 7);
    EXPECT_EQ(ReadOldClientHeader(dir.path()).state, OldClientHeader::State::Missing);
}

TEST(ConverterYears, LinksLoopsAndRepeatedYears)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/Daten";
    // A relative link found below a parent of the chosen folder, names in another case, a leap-year February end.
    writeBaseFile(root + "/jahr2000", year(2000, "D:\\daten\\JAHR1999"));
    writeBaseFile(root + "/JAHR1999", year(1999, "", "daten/jahr2000"));
    QStringList log;
    auto rows = ReadOldClientYears(root + "/jahr2000", [&](const QString& l) { log << l; });
    ASSERT_EQ(rows.size(), 2u) << log.join('\n').toStdString();
    EXPECT_EQ(rows[0].Jahr, 1999);
    EXPECT_EQ(rows[1].BisGJhr, "28.02.2001");
    EXPECT_EQ(rows[0].BisGJhr, "29.02.2000");

    // A loop of links ends with a protocol line; a second folder of the same year counts once (the first found).
    writeBaseFile(root + "/A", year(2005, "B"));
    writeBaseFile(root + "/B", year(2005, "A"));
    log.clear();
    rows = ReadOldClientYears(root + "/A", [&](const QString& l) { log << l; });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].Datenpfad.endsWith("/A"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log[0].startsWith("Verweis auf ein bereits gelesenes Geschäftsjahr"));

    // A link to nothing ends the chain quietly; an unreadable start reports the file.
    writeBaseFile(root + "/C", year(2010, "GIBTESNICHT"));
    EXPECT_EQ(ReadOldClientYears(root + "/C", [](const QString&) {}).size(), 1u);
    log.clear();
    EXPECT_TRUE(ReadOldClientYears(root + "/leer", [&](const QString& l) { log << l; }).empty());
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[0], QString("Pfad \"%1\"").arg(root + "/leer"));
    EXPECT_TRUE(log[1].startsWith("Datei \"KBASI020.DAT\" konnte nicht geöffnet werden!\n"));
}
