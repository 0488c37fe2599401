// The cost allocation sheet printed as the operator prints it: the line form opened from the shipped menu, the
// printer menu's "BAB" entry, and the call it sends run through the report plug-in's run with the values the
// program adds (fiscal year, operator, report variables). The operator chooses the definition, takes the periods
// 1 to 12 offered, and the preview is written to a PDF.
#include "BabMenu.h"

#include "allocation/bab/TKFBAB.h"
#include "framework/controls/TsEdit.h"
#include "framework/grid/TsNavBar.h"
#include "plugins/reporter/ReportRun.h"
#include "plugins/reporter/tests/ReportTestSupport.h"
#include "shell/plugin/PluginParameters.h"
#include "tests/DbFixture.h"
#include "tests/TestSupport.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace vamo;
using namespace vamo::allocation;

namespace {

// The operator at the report plug-in's windows: picks a definition by name, confirms the values asked for, and
// the preview goes to a PDF.
class OperatorAtTheReport : public report::ReportUi {
public:
    QString pick;
    QString pdf;
    QStringList offered, asked, errors;
    QStringList lists; // "<name>=<the items of its list>" of every field asked for
    int choose(const QStringList& paths, bool, bool& design) override
    {
        design = false;
        for (const QString& p : paths)
            offered << QFileInfo(p).completeBaseName();
        return int(offered.indexOf(pick));
    }
    bool preview(const report::ReportLayout& layout, report::RowSource& source, const report::PageHead& head) override
    {
        return report::writePdf(layout, source, head, pdf) > 0;
    }
    bool print(const report::ReportLayout&, report::RowSource&, const report::PageHead&, const QString&) override
    {
        return false;
    }
    QString design(const QString&, const QString&, const std::function<void(const QString&)>&) override { return {}; }
    void showError(const QString& text) override { errors << text; }
    bool ask(const report::ReportQuery& missing, QStringList& values) override
    {
        for (qsizetype i = 0; i < missing.fields.size(); ++i) {
            asked << missing.fields[i].name + u'=' + values.value(i);
            lists << missing.fields[i].name + u'=' + missing.fields[i].list.join(u';');
        }
        return true;
    }
    bool mail(const QString&, const QString&, const QString&) override { return false; }
};

class BabPrint : public vamo::allocation::test::BabMenu {
protected:
    void SetUp() override
    {
        BabMenu::SetUp();
        // The fiscal year of the client, as the logon loads it.
        BasisDefs().SetValue(QStringLiteral("VonGJahr"), QStringLiteral("01.01.2025"));
        BasisDefs().SetValue(QStringLiteral("BisGJahr"), QStringLiteral("31.12.2025"));
    }
    // Opens the line form from its menu line, shows the list and picks "BAB" in its printer menu; the report
    // plug-in's call is recorded.
    vamo::allocation::test::SentCommand printFromMenu(int list)
    {
        vamo::allocation::test::SentCommand sent;
        const bool opened = menu->choose(QStringLiteral("BAB - und DB - Listenaufbau"), QStringLiteral("TKFBAB"),
                                         [&](forms::TsForm& form) {
            auto* f = qobject_cast<TKFBAB*>(&form);
            ASSERT_NE(f, nullptr);
            // The list chosen in the list combo: drop it down, move to the list, Enter.
            int target = 0;
            while (target < f->ED_Listennr->Items().size() &&
                   !f->ED_Listennr->Items()[target].startsWith(QString::number(list) + u' '))
                ++target;
            f->ED_Listennr->setFocus();
            if (f->ED_Listennr->ItemIndex() != target) {
                QTest::keyClick(f->ED_Listennr, Qt::Key_Down, Qt::AltModifier);
                for (int i = f->ED_Listennr->ItemIndex(); i < target; ++i)
                    QTest::keyClick(f->ED_Listennr, Qt::Key_Down);
                QTest::keyClick(f->ED_Listennr, Qt::Key_Return);
                settle();
            }
            ASSERT_TRUE(f->ED_Listennr->Text().startsWith(QString::number(list) + u' '))
                << f->ED_Listennr->Text().toStdString();
            QAction* bab = vamo::allocation::test::printerEntry(*f->NV_BAB, QStringLiteral("BAB"));
            ASSERT_NE(bab, nullptr);
            // The call is taken where the program hands it to the plug-in.
            int calls = 0;
            const auto previous = BasisDefs().OnExecuteCommand;
            BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString&) {
                sent = {r.Name, r.Start, r.DataSet};
                ++calls;
            };
            bab->trigger();
            settle();
            BasisDefs().OnExecuteCommand = previous;
            ASSERT_EQ(calls, 1);
            // The call carries the report variables of the moment (they go when the form does).
            reportVars = BasisDefs().List(QStringLiteral("ReportVar"));
        });
        EXPECT_TRUE(opened);
        return sent;
    }

    // The call as the program hands it to the plug-in, run through the plug-in with the operator above.
    report::ReportReply run(const vamo::allocation::test::SentCommand& sent, OperatorAtTheReport& op)
    {
        EXPECT_EQ(sent.name, QStringLiteral("zqReporter4.dll"));
        auto lines = shell::ParameterLines::fromText(sent.start);
        auto values = shell::ReportValues::from(
            BasisDefs(), {client.path(), vamo::test::embeddedParams().user, vamo::test::embeddedParams().password});
        values.reportPfad = qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/plugins/reporter/Reports");
        values.mandantenReportPfad.clear();
        values.reportVariables = reportVars;
        shell::addReportParameters(lines, values);
        op.pdf = dir.file(op.pick + QStringLiteral(".pdf"));
        return report::runReport(plugin::Params(lines.lines()), &op);
    }

    // Prints the list from the menu and runs the call with the operator choosing `pick`; the PDF's lines.
    QStringList printed(int list, const QString& pick, OperatorAtTheReport& op)
    {
        const vamo::allocation::test::SentCommand sent = printFromMenu(list);
        EXPECT_TRUE(sent.start.contains(list == 2 ? QStringLiteral("Reportname=KBAB Kalkulation*.fr4")
                                                    : QStringLiteral("Reportname=KBAB*.fr4")))
            << sent.start.toStdString();
        op.pick = pick;
        const report::ReportReply r = run(sent, op);
        EXPECT_TRUE(r.ok) << r.error.toStdString() << " " << op.errors.join(u'\n').toStdString();
        return report::test::foldedLines(report::test::pdfText(op.pdf));
    }

    vamo::test::TempDir dir;
    QStringList reportVars;
};

TEST_F(BabPrint, ListWithoutKindShowsIstAndPlanPerLineOverPeriods1To12)
{
    OperatorAtTheReport op;
    const QStringList text = printed(1, QStringLiteral("KBAB"), op);
    // Two definitions match "KBAB*.fr4": the operator chooses.
    EXPECT_EQ(op.offered, (QStringList{QStringLiteral("KBAB Kalkulation"), QStringLiteral("KBAB")}));
    // The call lacks the periods and the flag: asked for with their defaults.
    EXPECT_EQ(op.asked, (QStringList{QStringLiteral("VON=1"), QStringLiteral("BIS=12"), QStringLiteral("VERDICHT=N")}));
    // The periods' drop-downs list the period labels, as the program's period lists do.
    ASSERT_EQ(op.lists.size(), 3);
    for (const QString& period : {op.lists[0], op.lists[1]}) {
        const QStringList items = period.section(u'=', 1).split(u';', Qt::SkipEmptyParts);
        EXPECT_GE(items.size(), 13) << period.toStdString();
        for (const QString& item : items)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{2} \\(\\d{2}\\.\\d{4}\\)$")).match(item).hasMatch())
                << item.toStdString();
    }
    EXPECT_EQ(op.lists[0].section(u'=', 1), op.lists[1].section(u'=', 1));
    EXPECT_EQ(op.lists[2], QStringLiteral("VERDICHT=J;N"));
    const QString all = text.join(u'\n');
    const auto lineOf = [&](int babnr) {
        for (const QString& l : text)
            if (l.startsWith(QString::number(babnr) + u' '))
                return l;
        return QString();
    };
    EXPECT_TRUE(lineOf(10).endsWith(QStringLiteral(" 415,00 180,00"))) << all.toStdString();
    EXPECT_TRUE(lineOf(30).contains(QStringLiteral(" 440,00"))) << all.toStdString();
    EXPECT_TRUE(lineOf(60).contains(QStringLiteral(" 460,00"))) << all.toStdString();
    EXPECT_TRUE(lineOf(70).contains(QStringLiteral(" 4,82"))) << all.toStdString();
    // The sheet's values were computed for this operator only.
    EXPECT_GT(count(QStringLiteral("select count(*) from k_babreport where bedienername = 'ADMIN' and bablistennr = 1")), 0);
}

// A surcharge line prints its amounts like every other line: in the line row its surcharges summed over the
// accounts (Ist, Plan), not its rate on the base line.
TEST_F(BabPrint, ListOfKind2PrintsASurchargeLineWithItsAmounts)
{
    OperatorAtTheReport op;
    const QStringList text = printed(2, QStringLiteral("KBAB Kalkulation"), op);
    // One definition matches "KBAB Kalkulation*.fr4": no choice.
    EXPECT_TRUE(op.offered.isEmpty());
    const QString all = text.join(u'\n');
    // The line's group head, then its rows ordered by account: the line row first.
    const auto rowsOf = [&](int babnr) {
        const qsizetype head = text.indexOf(QRegularExpression(QStringLiteral("^%1( .*)?$").arg(babnr)));
        return head < 0 ? QStringList() : text.mid(head + 1, 3);
    };
    const struct {
        int babnr;
        QStringList rows;
    } cases[] = {
        // 10 % + 5 % of K200's 200 and 2 % of T1's 50 on line 20 (rate 12,40 %).
        {40, {QStringLiteral("Zeile 31,00 0,00"), QStringLiteral("K200 30,00 0,00"), QStringLiteral("T1 1,00 0,00")}},
        // Fixed only, the definition's 1 % and 10 % of K100 on line 10.
        {50, {QStringLiteral("Zeile 2,20 18,00"), QStringLiteral("K100 2,20 18,00")}},
        // The sum counts the amounts.
        {60, {QStringLiteral("Zeile 553,20 208,00")}},
    };
    for (const auto& c : cases) {
        const QStringList rows = rowsOf(c.babnr);
        ASSERT_GE(rows.size(), c.rows.size()) << c.babnr << "\n" << all.toStdString();
        for (qsizetype i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(rows[i].toStdString(), c.rows[i].toStdString()) << c.babnr << "\n" << all.toStdString();
    }
}

// The printed list is titled with the list's number and name, whatever line is current; a separator line prints
// its character across the text column as the list shows it.
TEST_F(BabPrint, ThePrintedListIsTitledWithTheListAndDrawsItsSeparatorLines)
{
    OperatorAtTheReport op;
    const QStringList text = printed(1, QStringLiteral("KBAB"), op);
    const QString all = text.join(u'\n');
    // The title, then the print date.
    EXPECT_TRUE(text.value(0).startsWith(QStringLiteral("BAB 1 BAB "))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("BAB 1 Leer"))) << all.toStdString();
    QString separator;
    for (const QString& l : text)
        if (l.startsWith(QStringLiteral("45")))
            separator = l;
    EXPECT_TRUE(separator.contains(QStringLiteral("**********"))) << all.toStdString();
}

} // namespace
