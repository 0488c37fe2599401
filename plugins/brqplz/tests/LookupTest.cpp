// The postcode plug-in: the shipped lists, the start row, the reply, the list's filter and the window.
#include "plugins/PluginApi.h"
#include "plugins/brqplz/Lookup.h"
#include "plugins/brqplz/LookupDialog.h"
#include "plugins/brqplz/RowFilter.h"

#include "framework/core/Codec.h"
#include "tests/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLibrary>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace vamo::lookup;

namespace {

LookupTable shipped(const QString& dialog)
{
    const QString path = QString::fromUtf8(qgetenv("VAMO_SOURCE_DIR")) + QStringLiteral("/plugins/brqplz/Lexikon/") +
                         dialog + QStringLiteral(".csv");
    QFile f(path);
    // EXPECT rather than ASSERT reports a missing list with its path and lets the test go on.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return parseLookupCsv(f.readAll());
}

vamo::plugin::Params request(const QString& dialog, const QString& start, const QString& ret)
{
    // Start and Return are masked so their CR LF lines stay inside one parameter; Left=100 and
    // Top=200 should come back as the position.
    return vamo::plugin::Params({QStringLiteral("Dialog=") + dialog, QStringLiteral("Start=") + maskSpecial(start),
                                 QStringLiteral("Return=") + maskSpecial(ret), QStringLiteral("Left=100"),
                                 QStringLiteral("Top=200")});
}

} // namespace

TEST(Lists, CountryDeIsMappedThroughTheReturnLines)
{
    const LookupTable laender = shipped(QString::fromUtf8("LÄNDER"));
    ASSERT_GT(laender.rows.size(), 200);
    // The dialog is given in mixed case and comes back upper-cased. The start value "de" finds the
    // row whose KZ is DE. LEER=FEHLT names no column and still gives a line with an empty value.
    const auto r = parseLookupRequest(request(QString::fromUtf8("Länder"), QStringLiteral("KZ=de"),
                                              QStringLiteral("LANDKZ=KZ\r\nLAND=Land\r\nISO=ISO3\r\nLEER=FEHLT")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dialog, QString::fromUtf8("LÄNDER"));
    EXPECT_EQ(r->position, QPoint(100, 200));
    const int row = startRow(laender, r->start);
    ASSERT_GE(row, 0);
    EXPECT_EQ(lookupReply(laender, row, r->ret), QByteArray("LANDKZ=DE\r\nLAND=Deutschland\r\nISO=DEU\r\nLEER=\r\n"));
    const int at = startRow(laender, {{QStringLiteral("KZ"), QStringLiteral("AT")}});
    // The reply is windows-1252 bytes, so the expected text goes through the same conversion.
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
    // Only the five names are served; a path, another list name or an empty name is refused.
    for (const char* d : {"KTNR", "../Mandant", "", "Lexikon/BANKEN"})
        EXPECT_FALSE(parseLookupRequest(request(QString::fromUtf8(d), {}, {}))) << d;
    // A dialog name that climbs out of the folder finds no file.
    EXPECT_TRUE(lookupFile(QStringLiteral("../../etc/passwd"), QStringLiteral("/")).isEmpty());
}

TEST(Lists, ClientListReplacesTheShippedOneAndValuesAreMasked)
{
    vamo::test::TempDir client;
    // A lower-case file name, and a quoted field holding ';' and doubled quotes.
    client.write(QStringLiteral("Lexikon/postleitzahlen.csv"),
                 "PLZ;ORT\r\n12345;\"Ort; mit \"\"Zusatz\"\"\"\r\n54321;Nirgendwo\r\n");
    const QString path = lookupFile(QStringLiteral("POSTLEITZAHLEN"), client.path());
    // The client folder is searched first, so its list wins over the shipped one.
    ASSERT_TRUE(path.startsWith(client.path())) << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const LookupTable t = parseLookupCsv(f.readAll());
    ASSERT_EQ(t.rows.size(), 2);
    EXPECT_EQ(t.rows[0][1], QStringLiteral("Ort; mit \"Zusatz\""));
    // The column name matches regardless of case; a value no row has and an unknown column both
    // give -1.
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
    // The search leaves DE out of the view, so the first remaining row is selected, and chosenRow
    // maps it back to the AT row of the table.
    dlg.search()->setText(QString::fromUtf8("österr"));
    const int row = dlg.chosenRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(laender.rows[row][0], QStringLiteral("AT"));
}

namespace {

// Five rows; the Munich row has an empty LAND, which is NULL, and its ü is a windows-1252 byte.
const QByteArray kPostcodes = "PLZ;ORT;LAND\r\n01067;Dresden;DE\r\n10115;Berlin;DE\r\n10117;Berlin;DE\r\n"
                              "1010;Wien;AT\r\n80331;M\xfcnchen;\r\n";

LookupTable postcodes() { return parseLookupCsv(kPostcodes); }

QStringList places(const LookupTable& t)
{
    QStringList out;
    for (const QStringList& row : t.rows)
        out << row[0];
    return out;
}

} // namespace

TEST(Filter, ConditionsOfTheListNarrowItsRows)
{
    struct Case {
        const char* filter;
        QStringList rows;
    };
    // "p.LAND <> 'DE'" leaves out 80331 because its NULL LAND gives Unknown. "PLZ not like '1%'"
    // keeps 80331 because its PLZ is known. "PLZ > 20000" compares numbers, so only 80331 exceeds
    // it.
    const Case cases[] = {
        {"", {"01067", "10115", "10117", "1010", "80331"}},
        {"ORT = 'Berlin'", {"10115", "10117"}},
        {"ort = \"Berlin\"", {"10115", "10117"}},
        {"p.LAND <> 'DE'", {"1010"}},
        {"LAND is null", {"80331"}},
        {"not LAND is null and LAND = 'DE' and PLZ starting with '1'", {"10115", "10117"}},
        {"PLZ like '10%7'", {"10117"}},
        {"PLZ not like '1%'", {"01067", "80331"}},
        {"ORT containing 'LIN'", {"10115", "10117"}},
        {"PLZ > 20000", {"80331"}},
        {"PLZ = 1067", {"01067"}},
        {"PLZ = '1067'", {}},
        {"LAND in ('AT', 'CH') or (ORT = 'Dresden')", {"01067", "1010"}},
        {"upper(ORT) = 'WIEN'", {"1010"}},
    };
    const LookupTable t = postcodes();
    for (const Case& c : cases) {
        const auto f = RowFilter::parse(QString::fromUtf8(c.filter), t);
        ASSERT_TRUE(f) << c.filter;
        EXPECT_EQ(places(filteredTable(t, *f)), c.rows) << c.filter;
    }
    // What the list cannot take is refused as a whole.
    for (const char* bad : {"STRASSE = 'X'", "ORT = ", "ORT = 'Berlin", "(ORT = 'Berlin'", "ORT = 'A'; delete",
                            "ORT between 'A' and 'B'"})
        EXPECT_FALSE(RowFilter::parse(QString::fromUtf8(bad), t)) << bad;
}

namespace {

using ShowForm = const char* (*)(void*, const char*);

ShowForm postcodeLibrary()
{
    // Loads the built plug-in once for all calls and resolves its exported showform entry; nullptr
    // when either step fails.
    static QLibrary lib(QStringLiteral(VAMO_PLUGIN_DIR "/libzqBRQPLZ.so"));
    if (!lib.isLoaded() && !lib.load())
        return nullptr;
    return reinterpret_cast<ShowForm>(lib.resolve("showform"));
}

// Acts on the window the plug-in shows once it is up.
void onWindow(const std::function<void(QDialog&)>& act)
{
    // The zero timer fires when the event loop next runs, which is inside the plug-in's modal
    // window, so the active modal widget is that window.
    QTimer::singleShot(0, [act] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            act(*dlg);
    });
}

} // namespace

TEST(Library, TheListsFilterHoldsOnAFileList)
{
    ShowForm showform = postcodeLibrary();
    ASSERT_NE(showform, nullptr);
    vamo::test::TempDir client;
    client.write(QStringLiteral("Lexikon/POSTLEITZAHLEN.csv"), kPostcodes);
    const auto call = [&](const QString& filter) {
        // Builds the call as windows-1252 lines, with the client folder ending in '/' and Return
        // masked into one line.
        return vamo::codec::toWin1252(QStringLiteral("Dialog=Postleitzahlen\r\nMandPfad=%1\r\nStart=\r\n"
                                                     "Return=%2\r\nFilter=%3\r\n")
                                          .arg(client.path() + u'/', maskSpecial(QStringLiteral("PLZ=PLZ\r\nORT=ORT")),
                                               maskSpecial(filter)));
    };

    int shown = -1;
    onWindow([&](QDialog& dlg) {
        auto* view = dlg.findChild<QTableView*>();
        shown = view ? view->model()->rowCount() : -1;
        // Accepting without choosing relies on the first row being preselected.
        dlg.accept(); // the first row is preselected
    });
    // Of the two Berlin rows, the text comparison with '10115' leaves only 10117.
    const QByteArray berlin = call(QStringLiteral("ORT = 'Berlin' and PLZ <> '10115'"));
    const char* reply = showform(nullptr, berlin.constData());
    ASSERT_NE(reply, nullptr);
    // A single row in the view shows that the filter was applied to the file list before the
    // window opened.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(QByteArray(reply), QByteArray("PLZ=10117\r\nORT=Berlin\r\n"));

    // A filter the list cannot take shows no list, only the message.
    QString message;
    // For a refused filter, the modal window is a message box; its text is kept and the box is
    // closed.
    onWindow([&](QDialog& dlg) {
        if (auto* box = qobject_cast<QMessageBox*>(&dlg))
            message = box->text();
        dlg.reject();
    });
    const QByteArray unknown = call(QStringLiteral("STRASSE = 'Hauptstr.'"));
    // No reply, and the message names the unknown column.
    EXPECT_EQ(showform(nullptr, unknown.constData()), nullptr);
    EXPECT_TRUE(message.contains(QStringLiteral("STRASSE"))) << message.toStdString();
}
