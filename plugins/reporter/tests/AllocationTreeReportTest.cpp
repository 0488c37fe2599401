// The allocation tree's print: the shipped "KILV*.fr4" prints the tree's rows as the window hands them over
// (its data set masked onto one line as MEMSET_ILV).
#include <QWidget> // the client-database fixture needs it complete
#include "plugins/reporter/ReportRun.h"
#include "plugins/reporter/tests/ReportTestSupport.h"
#include "tests/TestSupport.h"

using namespace vamo::report;
using namespace vamo::report::test;

namespace {

// The tree's data set as the window hands it over: its fields and rows, cells and lines masked onto one line.
QString treeMemSet(const QList<QStringList>& rows)
{
    const QStringList header = {QStringLiteral("owner=C40"),  QStringLiteral("parent=C40"), QStringLiteral("kzberech=C1"),
                                QStringLiteral("funktion=C60"), QStringLiteral("nr=C20"),   QStringLiteral("bezeichner=C60"),
                                QStringLiteral("wist=F"),     QStringLiteral("wplan=F"),   QStringLiteral("waplan=F"),
                                QStringLiteral("wstat=F")};
    const QString cell = QString(vamo::codec::win1252Char(0xA6));
    const QString end = QString(vamo::codec::win1252Char(0xFF)) + QStringLiteral("\r\n");
    QString t = header.join(cell) + cell + end;
    for (const QStringList& r : rows)
        t += r.join(cell) + cell + end;
    t.replace(QStringLiteral("\r\n"), QString(2, vamo::codec::win1252Char(0xFF)));
    return t;
}

} // namespace

TEST(AllocationTreeReport, TheShippedDefinitionPrintsTheTreeRows)
{
    vamo::test::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("ilv.pdf"));
    const QString data = treeMemSet({{"1", "", "1", "Kalkulation", "1", "Fertigung", "1500,5", "1200", "0", "0"},
                                     {"2", "1", "1", "Zuschlag", "3", "Gemeinkosten Fertigung", "250", "240", "0", "0"}});
    const ReportReply r = runReport(
        params({QStringLiteral("Reportname=KILV*.fr4"),
                QStringLiteral("Reportpfad=") + QString::fromUtf8(qgetenv("VAMO_SOURCE_DIR")) +
                    QStringLiteral("/plugins/reporter/Reports"),
                QStringLiteral("MEMSET_ILV=") + data, QStringLiteral("Ausgabe=Export|") + pdf}),
        nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QStringList text = foldedLines(pdfText(pdf));
    const QString all = text.join(u'\n');
    EXPECT_TRUE(text.first().startsWith(QStringLiteral("Innerbetriebliche Leistungsverrechnung"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Kalkulation 1 Fertigung"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Zuschlag 3 Gemeinkosten Fertigung"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("1.500,50"))) << all.toStdString();
}
