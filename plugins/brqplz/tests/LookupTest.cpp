// The postcode plug-in: the shipped lists, the start row, the reply and the window.
#include "plugins/brqplz/Lookup.h"
#include "plugins/brqplz/LookupDialog.h"

#include "framework/core/Codec.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace vamo::lookup;

namespace {

LookupTable shipped(const QString& dialog)
{
    const QString path = QString::fromUtf8(qgetenv("VAMO_SOURCE_DIR")) + QStringLiteral("/plugins/brqplz/Lexikon/") +
                         dialog + QStringLiteral(".csv");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return parseLookupCsv(f.readAll());
}

vamo::plugin::Params request(const QString& dialog, const QString& start, const QString& ret)
{
    return vamo::plugin::Params({QStringLiteral("Dialog=") + dialog, QStringLiteral("Start=") + maskSpecial(start),
                                 QStringLiteral("Return=") + maskSpecial(ret), QStringLiteral("Left=100"),
                                 QStringLiteral("Top=200")});
}

} // namespace

TEST(Lists, CountryDeIsMappedThroughTheReturnLines)
{
    const LookupTable laender = shipped(QString::fromUtf8("LÄNDER"));
    ASSERT_GT(laender.rows.size(), 200);
    const auto r = parseLookupRequest(request(QString::fromUtf8("Länder"), QStringLiteral("KZ=de"),
                                              QStringLiteral("LANDKZ=KZ\r\nLAND=Land\r\nISO=ISO3\r\nLEER=FEHLT")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dialog, QString::fromUtf8("LÄNDER"));
    EXPECT_EQ(r->position, QPoint(100, 200));
    const int row = startRow(laender, r->start);
    ASSERT_GE(row, 0);
    EXPECT_EQ(lookupReply(laender, row, r->ret), QByteArray("LANDKZ=DE\r\nLAND=Deutschland\r\nISO=DEU\r\nLEER=\r\n"));
    const int at = startRow(laender, {{QStringLiteral("KZ"), QStringLiteral("AT")}});
    EXPECT_EQ(lookupReply(laender, at, {{QStringLiteral("L"), QStringLiteral("LAND")}}),
              vamo::codec::toWin1252(QString::fromUtf8("L=Österreich\r\n")));
}

TEST(Lists, EveryDialogHasItsShippedListAndOnlyThoseAreServed)
{
    for (const char* d : {"POSTLEITZAHLEN", "BANKEN", "LÄNDER", "FINANZAMT", "ARBEITSAMT"}) {
        const LookupTable t = shipped(QString::fromUtf8(d));
        EXPECT_GE(t.header.size(), 2) << d;
        EXPECT_FALSE(t.rows.isEmpty()) << d;
    }
    for (const char* d : {"KTNR", "../Mandant", "", "Lexikon/BANKEN"})
        EXPECT_FALSE(parseLookupRequest(request(QString::fromUtf8(d), {}, {}))) << d;
    EXPECT_TRUE(lookupFile(QStringLiteral("../../etc/passwd"), QStringLiteral("/")).isEmpty());
}

TEST(Lists, ClientListReplacesTheShippedOneAndValuesAreMasked)
{
    vamo::test::TempDir client;
    client.write(QStringLiteral("Lexikon/postleitzahlen.csv"),
                 "PLZ;ORT\r\n12345;\"Ort; mit \"\"Zusatz\"\"\"\r\n54321;Nirgendwo\r\n");
    const QString path = lookupFile(QStringLiteral("POSTLEITZAHLEN"), client.path());
    ASSERT_TRUE(path.startsWith(client.path())) << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const LookupTable t = parseLookupCsv(f.readAll());
    ASSERT_EQ(t.rows.size(), 2);
    EXPECT_EQ(t.rows[0][1], QStringLiteral("Ort; mit \"Zusatz\""));
    EXPECT_EQ(startRow(t, {{QStringLiteral("plz"), QStringLiteral("54321")}}), 1);
    EXPECT_EQ(startRow(t, {{QStringLiteral("PLZ"), QStringLiteral("99999")}}), -1);
    EXPECT_EQ(startRow(t, {{QStringLiteral("UNBEKANNT"), QStringLiteral("1")}}), -1);
    EXPECT_EQ(lookupReply(t, 0, {{QStringLiteral("ORT"), QStringLiteral("ORT")}}),
              QByteArray("ORT=Ort; mit \xFBZusatz\xFB\r\n"));
}

TEST(Window, StartRowIsPreselectedAndTheSearchNarrowsTheList)
{
    const LookupTable laender = shipped(QString::fromUtf8("LÄNDER"));
    const int de = startRow(laender, {{QStringLiteral("KZ"), QStringLiteral("DE")}});
    LookupDialog dlg(QStringLiteral("Länder"), laender, de);
    EXPECT_EQ(dlg.chosenRow(), de);
    dlg.search()->setText(QString::fromUtf8("österr"));
    const int row = dlg.chosenRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(laender.rows[row][0], QStringLiteral("AT"));
}
