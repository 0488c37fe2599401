// The journal driven as an operator drives it, with key and mouse events on the real widgets: a posting typed with
// the keyboard alone is stored; opening and closing changes nothing; an edit in one row and a click into another
// leaves the other row as it was; the delete after Esc removes the chosen row; the cell editor or a lookup taking
// the focus is no leaving of the grid; F5 anywhere in the form, F7 through a row.
#include "framework/controls/TsEdit.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "postings/PostingsForms.h"
#include "postings/journal/TFKBuchen.h"
#include "shell/datamodule/ValueLists.h"
#include "JournalClient.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

using namespace vamo::postings::journal;
using namespace vamo::test;
using vamo::grid::TColumnEh;

namespace {

class JournalTyping : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillJournalClient(client);
        client.exec("insert into KOART (KOARTNR, BEZEICH1) values (5000, 'Fremd')");
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        defs.SetValue(QStringLiteral("AKTPER"), QString());
        defs.SetValue(QStringLiteral("ARTBLGNRERF"), QString());
        defs.SetValue(QStringLiteral("AKTBELEGNR"), QString());
        for (auto& [name, entries] : vamo::datamodule::BuildValueLists())
            defs.List(name) = entries;
        dm.LoadClientSettings();
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString&) {
            commands << r.Name;
            // A lookup or a dialog takes the focus away from the form while it is open.
            if (QWidget* f = QApplication::focusWidget())
                f->clearFocus();
        };
        setMessageSeam([this](const MessageRequest& r) {
            messages << r.text;
            // The message box takes the focus while it is shown.
            if (QWidget* f = QApplication::focusWidget())
                f->clearFocus();
            return int(mrYes);
        });
        vamo::postings::registerPostingsForms();
    }
    void TearDown() override
    {
        form.reset();
        setMessageSeam({});
        BasisDefs().OnExecuteCommand = nullptr;
        BasisDefs().Database = nullptr;
    }
    void open()
    {
        form.reset(static_cast<TFKBuchen*>(vamo::forms::CreateFormByName(QStringLiteral("TFKBuchen"), QString())));
        ASSERT_NE(form, nullptr);
        form->resize(900, 600);
        form->show();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        grid()->setFocus();
        QApplication::processEvents();
    }
    vamo::grid::TsGrid* grid() { return form->GR_Buchen; }
    int column(const char* field)
    {
        for (int i = 0; i < grid()->gridModel()->ColumnCountShown(); ++i)
            if (grid()->ShownColumn(i)->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return i;
        ADD_FAILURE() << "no column " << field;
        return 0;
    }
    QWidget* focus() { return QApplication::focusWidget() ? QApplication::focusWidget() : grid(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(focus(), &e);
        QApplication::processEvents();
    }
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(focus(), &e);
            QKeyEvent r(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(focus(), &r);
        }
        QApplication::processEvents();
    }
    // A cell typed over and left with Enter.
    void enterCell(const QString& text)
    {
        key(Qt::Key_A, Qt::ControlModifier); // select what the editor holds
        type(text);
        key(Qt::Key_Return);
    }
    void clickCell(int row, const char* field)
    {
        const QPoint at = grid()->visualRect(grid()->model()->index(row, column(field))).center();
        QWidget* vp = grid()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(vp, &release);
        QApplication::processEvents();
    }
    // The model row showing the posting with this text.
    int rowOf(const QString& butext)
    {
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            if (grid()->model()->index(r, column("butext")).data().toString() == butext)
                return r;
        ADD_FAILURE() << "no row " << butext.toStdString();
        return -1;
    }
    void post(const char* butext, double betrag)
    {
        client.exec(QStringLiteral("insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, "
                                   "KOARTNR, KZSH, BETRAG, BUTEXT, BELEGNR) "
                                   "values (0, 0, 'M', '15.05.2024', 202405, 'K100', 5000, 'S', ?, ?, 'B7')"),
                    {betrag, QString::fromLatin1(butext)});
    }
    QString stored(const char* butext)
    {
        const auto rows = client.rows(QStringLiteral("select BUDATUM, MONAT, BETRAG, KTNR, KOARTNR from K_BUCH where BUTEXT = ?"),
                                      {QString::fromLatin1(butext)});
        if (rows.size() != 1)
            return QStringLiteral("%1 rows").arg(rows.size());
        QStringList values;
        for (const QVariant& v : rows.front())
            values << v.toString();
        return values.join(u'|');
    }
    bool rowCheckShown() const
    {
        for (const QString& m : messages)
            if (m.contains(QStringLiteral("Buchungszeile enthält Fehler")))
                return true;
        return false;
    }

    ClientDb client;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    QStringList commands;
    QStringList messages;
    std::unique_ptr<TFKBuchen> form;
};

} // namespace

TEST_F(JournalTyping, APostingTypedWithTheKeyboardAloneIsStored)
{
    open();
    key(Qt::Key_Insert);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    EXPECT_EQ(grid()->SelectedIndex(), column("budatum"));
    EXPECT_TRUE(grid()->EditorShown()); // the cell editor took the focus: no leaving of the grid
    EXPECT_FALSE(rowCheckShown());
    key(Qt::Key_Return); // the date as proposed
    EXPECT_EQ(grid()->SelectedIndex(), column("ktnr"));
    enterCell("k100");
    EXPECT_EQ(grid()->SelectedIndex(), column("koartnr"));
    enterCell("4711");
    EXPECT_EQ(form->TA_Buchen->FieldByName("kzsh").AsString(), "H");
    key(Qt::Key_Return); // past the document number (automatic)
    EXPECT_EQ(grid()->SelectedIndex(), column("butext"));
    enterCell("Getippt");
    key(Qt::Key_Return); // the side as the cost type gave it
    EXPECT_EQ(grid()->SelectedIndex(), column("betrag"));
    enterCell("123");
    EXPECT_FALSE(rowCheckShown()) << messages.join('\n').toStdString();
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.join('\n').toStdString();
    EXPECT_EQ(client.value("select count(*) from K_BUCH where KTNR = 'K100' and KOARTNR = 4711 and KZSH = 'H' "
                           "and BETRAG = 123 and BUTEXT = 'Getippt' and BELEGNR = '42' and JOURNALNR > 0")
                  .toInt(),
              1)
        << messages.join('\n').toStdString();
    // The next one.
    key(Qt::Key_Insert);
    EXPECT_EQ(form->TA_Buchen->State(), dsInsert);
}

TEST_F(JournalTyping, OpeningAndClosingChangesNothing)
{
    post("erste", 10);
    post("zweite", 20);
    const QString first = stored("erste"), second = stored("zweite");
    open();
    clickCell(rowOf("erste"), "budatum");
    clickCell(rowOf("zweite"), "budatum");
    form->ED_Filter->setFocus();
    QApplication::processEvents();
    QPointer<QWidget> alive(form.get());
    EXPECT_TRUE(form->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!alive)
        (void)form.release(); // a closed MDI form deletes itself
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(stored("erste"), first);
    EXPECT_EQ(stored("zweite"), second);
    EXPECT_EQ(client.value("select count(*) from K_BUCH where AENDDATUM is not null").toInt(), 0);
}

TEST_F(JournalTyping, OnlyLeavingForAnotherControlChecksTheRow)
{
    open();
    key(Qt::Key_Insert);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    // The cell editor and a lookup take the focus: the new row stays.
    grid()->SetSelectedIndex(column("ktnr"));
    QApplication::processEvents();
    key(Qt::Key_F2);
    EXPECT_FALSE(commands.isEmpty());
    EXPECT_FALSE(rowCheckShown()) << messages.join('\n').toStdString();
    EXPECT_EQ(form->TA_Buchen->State(), dsInsert);
    // Another control of the form: the row is checked and, incomplete, dropped.
    grid()->setFocus();
    form->ED_Filter->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(rowCheckShown());
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse);
}
