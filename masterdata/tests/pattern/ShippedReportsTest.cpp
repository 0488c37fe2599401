// Every entry of the master forms' print menus names a report definition the program ships, and each of those
// definitions runs on the demo client with the variables the form hands over.
#include "../kostenarten/CostTypeFixture.h"

#include "framework/core/Helpers.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/kostenarten/TKKostenarten.h"
#include "masterdata/kostenstellen/TKKostenstellen.h"
#include "masterdata/kontier/TKKontierschluessel.h"
#include "masterdata/kostentraeger/TKKostentraeger.h"
#include "masterdata/pattern/ReportVars.h"
#include "masterdata/saison/TKSaisonfaktoren.h"
#include "masterdata/struktur/TKKstStruktur.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>

using namespace vamo::masterdata;

namespace {

QString reportsFolder()
{
    // With VAMO_SOURCE_DIR unset, QDir("") points at the working directory, so the reports are
    // then looked up relative to it.
    return QDir(qEnvironmentVariable("VAMO_SOURCE_DIR")).filePath(QStringLiteral("plugins/reporter/Reports"));
}

// The [SQL] section of a definition with the slots filled as the report plug-in fills them.
QString reportSql(const QString& file, const QString& filterSql, const QString& orderSql)
{
    QFile f(file);
    // An unreadable file yields an empty statement, which the callers assert against or skip.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(f.readAll());
    QStringList sql;
    bool inSql = false;
    // Lines split on LF or CRLF. A line starting with '[' opens a section, and only lines inside
    // [SQL] (header trimmed, case ignored) are kept, without the header itself.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        if (line.startsWith(u'['))
            inSql = line.trimmed().compare(QLatin1String("[SQL]"), Qt::CaseInsensitive) == 0;
        else if (inSql)
            sql << line;
    }
    QString out = sql.join(u'\n');
    // A blank filter becomes "1=1", so the surrounding where clause stays valid. Any other filter
    // is parenthesised so its own operators bind together.
    out.replace(QStringLiteral("{FilterSQL}"), filterSql.trimmed().isEmpty() ? QStringLiteral("1=1") : u'(' + filterSql + u')');
    // This matches {OrderSQL} or {OrderSQL|default}. The passed order wins; otherwise the text
    // after '|' is used, or nothing if there is none.
    static const QRegularExpression order(QStringLiteral("\\{OrderSQL(?:\\|([^}]*))?\\}"));
    for (auto m = order.match(out); m.hasMatch(); m = order.match(out))
        out.replace(m.capturedStart(), m.capturedLength(), orderSql.isEmpty() ? m.captured(1) : orderSql);
    // The report's variables (the call's values and its questions) are bound by the run: here each one is null,
    // which still shows that the statement fits the database.
    static const QRegularExpression variable(QStringLiteral(":VAR_[A-Za-z0-9_]+"));
    // Every :VAR_name is replaced with null.
    out.replace(variable, QStringLiteral("null"));
    return out;
}

class ShippedReports : public test::MasterDataClient {
protected:
    // Triggers every entry of the print menu and checks the reports each one names.
    void checkPrintMenu(vamo::grid::TsNavBar& bar, const char* form)
    {
        auto* button = qobject_cast<QToolButton*>(bar.Button(QStringLiteral("PRINTER")));
        ASSERT_TRUE(button && button->menu()) << form;
        const QList<QAction*> actions = button->menu()->actions();
        ASSERT_FALSE(actions.isEmpty()) << form;
        for (QAction* a : actions) {
            commands.clear();
            a->trigger();
            // Each menu entry must send exactly one command, and it must go to the report plug-in.
            // Its Reportname may be a wildcard that matches several files.
            ASSERT_EQ(commands.size(), 1u) << form << " " << a->text().toStdString();
            EXPECT_EQ(commands[0].name, QStringLiteral("zqReporter4.dll"));
            const QString pattern = sTextValue(commands[0].start, QStringLiteral("Reportname"));
            const QStringList files = QDir(reportsFolder()).entryList({pattern}, QDir::Files);
            EXPECT_FALSE(files.isEmpty()) << form << ": no report " << pattern.toStdString();
            const QString filter = reportVar(commands[0].reportVars, QStringLiteral("FilterSQL"));
            const QString orderBy = reportVar(commands[0].reportVars, QStringLiteral("OrderSQL"));
            // Every matching definition is run with the FilterSQL and OrderSQL the form handed
            // over; a statement the database rejects fails the check.
            for (const QString& file : files) {
                const QString sql = reportSql(QDir(reportsFolder()).filePath(file), filter, orderBy);
                ASSERT_FALSE(sql.trimmed().isEmpty()) << file.toStdString();
                EXPECT_NO_THROW(client.rows(sql)) << file.toStdString() << "\n" << sql.toStdString();
            }
        }
    }
};

TEST_F(ShippedReports, CostCentreMenusOnTheListAndTheRecord)
{
    auto& f = show<TKKostenstellen>(QStringLiteral("TKKostenstellen"));
    // The menu is checked on the list and again after locating cost centre 3000 and showing tab 1,
    // so the variables handed over on both pages are run.
    checkPrintMenu(*f.pNavBar1, "TKKostenstellen list");
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
    f.ShowTab(1);
    checkPrintMenu(*f.pNavBar1, "TKKostenstellen record");
}

TEST_F(ShippedReports, CostObjectMenusOnTheListAndTheRecord)
{
    auto& f = show<TKKostentraeger>(QStringLiteral("TKKostentraeger"));
    checkPrintMenu(*f.pNavBar1, "TKKostentraeger list");
    // The cost-object key is located as text, "100", unlike the numeric KSTNR.
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KTRNR"), QStringLiteral("100")));
    f.ShowTab(1);
    checkPrintMenu(*f.pNavBar1, "TKKostentraeger record");
}

TEST_F(ShippedReports, StructureAndAccountAssignmentKeyMenus)
{
    auto& s = show<TKKstStruktur>(QStringLiteral("TKKstStruktur"));
    checkPrintMenu(*s.pNavBar1, "TKKstStruktur");
    auto& k = show<TKKontierschluessel>(QStringLiteral("TKKontierschluessel"));
    // This form's print menu sits on NV_Verteil, not on pNavBar1.
    checkPrintMenu(*k.NV_Verteil, "TKKontierschluessel");
}

// Every definition we ship reads its data on the demo client (no filter, the default order).
TEST_F(ShippedReports, EveryShippedDefinitionRunsOnTheDemoClient)
{
    const QStringList files = QDir(reportsFolder()).entryList({QStringLiteral("*.fr4")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const QString sql = reportSql(QDir(reportsFolder()).filePath(file), QString(), QString());
        // A definition whose [SQL] section is empty or missing has nothing to run.
        if (sql.trimmed().isEmpty())
            continue; // a definition without data of its own
        EXPECT_NO_THROW(client.rows(sql)) << file.toStdString() << "\n" << sql.toStdString();
    }
}

TEST_F(ShippedReports, CostTypeAndSeasonalMenus)
{
    auto& k = show<TKKostenarten>(QStringLiteral("TKKostenarten"));
    checkPrintMenu(*k.pNavBar1, "TKKostenarten list");
    ASSERT_TRUE(k.TA_Koart->Locate(QStringLiteral("KOARTNR"), 4000));
    k.ShowTab(1);
    checkPrintMenu(*k.pNavBar1, "TKKostenarten record");
    auto& s = show<TKSaisonfaktoren>(QStringLiteral("TKSaisonfaktoren"));
    checkPrintMenu(*s.NV_Verteil, "TKSaisonfaktoren");
}

TEST_F(ShippedReports, TheCostCentreListShowsTheLeaderOfThePersonnelNumber)
{
    // Personnel number 7 is given to cost centre 3000, so the list report must join NAME1 and
    // NAME2.
    client.exec(QStringLiteral("insert into PERSONAL (PERSONALNR, NAME1, NAME2) values (7, 'Erika', 'Muster')"));
    client.exec(QStringLiteral("update KST set PERSONALNR = 7 where KSTNR = 3000"));
    const auto rows = client.rows(reportSql(QDir(reportsFolder()).filePath(QStringLiteral("KKostenstellen Liste.fr4")),
                                            QStringLiteral("kst.kstnr = 3000"), QString()));
    ASSERT_EQ(rows.size(), 1u);
    // The fifth column (index 4) holds the leader's name, which is trimmed before the compare, and
    // the filter "kst.kstnr = 3000" leaves exactly one row.
    EXPECT_EQ(rows[0].value(4).toString().trimmed(), QStringLiteral("Erika Muster"));
}

} // namespace
