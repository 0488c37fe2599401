#pragma once
// The definitions client behind the program's main window and the shipped menu: a definition form is opened by its
// menu line or, as the allocation row editor opens it, modally by its command with a start text; its property
// sheets are read row by row and written as their value editor does.
#include "DefinitionsClient.h"

#include "../AllocationMenu.h"

#include "allocation/definitions/SheetGrid.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/grid/TsGrid.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

namespace vamo::allocation::test {

class DefinitionsMenu : public DefinitionsClient {
protected:
    void SetUp() override
    {
        DefinitionsClient::SetUp();
        menu = openShippedMenu();
    }
    void TearDown() override
    {
        menu.reset();
        DefinitionsClient::TearDown();
    }
    static void settle(int rounds = 10)
    {
        for (int i = 0; i < rounds; ++i)
            QCoreApplication::processEvents();
    }

    // Clicks the "Wert" cell of the sheet row with that ID.
    static void clickSheetValue(grid::TsDatagrid& g, int id)
    {
        TMemTable& s = *g.Sheet();
        ASSERT_TRUE(s.Locate(QStringLiteral("ID"), id));
        int valueColumn = -1;
        for (int col = 0; col < g.model()->columnCount(); ++col)
            if (g.gridModel()->Column(col).FieldName == QLatin1String("Wert"))
                valueColumn = col;
        ASSERT_GE(valueColumn, 0);
        const QModelIndex cell = g.model()->index(s.RecNo() - 1, valueColumn);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(cell).center());
        settle();
    }

    // Opens the form of the menu line and drives it while it shows.
    template <class F>
    void fromMenu(const QString& caption, const std::function<void(F&)>& drive)
    {
        bool driven = false;
        ASSERT_TRUE(menu->choose(caption, QString::fromLatin1(F::staticMetaObject.className()).section(QStringLiteral("::"), -1),
                                 [&](forms::TsForm& f) {
                                     auto* form = qobject_cast<F*>(&f);
                                     ASSERT_NE(form, nullptr);
                                     driven = true;
                                     drive(*form);
                                 }));
        EXPECT_TRUE(driven) << shown.join(u'\n').toStdString();
    }
    // Opens the form modally through the dispatcher with the start text; its return value.
    template <class F>
    QString byCommand(const QString& command, const QString& start, const std::function<void(F&)>& drive)
    {
        bool seen = false;
        const QString result = driveModal<F>(
            [&] { return BasisDefs().ExecuteCommand(nullptr, nullptr, nullptr, 0, command, 1, start); },
            [](F& f) { return f.TA_Verrech->Active(); },
            [&](F& f) {
                f.activateWindow();
                settle();
                drive(f);
                settle();
            },
            &seen);
        EXPECT_TRUE(seen) << shown.join(u'\n').toStdString();
        return result;
    }

    // The current cell of the grid to the column of that field.
    static void toColumn(grid::TsGrid& g, const char* field)
    {
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (const grid::TColumnEh* col = g.ShownColumn(c);
                col && col->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                g.SetSelectedIndex(c);
    }
    static QWidget* focused(QWidget& fallback)
    {
        return QApplication::focusWidget() ? QApplication::focusWidget() : &fallback;
    }
    // The widget of the grid's window that has the focus (the grid or its cell editor), whichever window is active.
    static QWidget* focusedIn(QWidget& g)
    {
        QWidget* f = QApplication::focusWidget();
        if (f && (f == g.window() || g.window()->isAncestorOf(f)))
            return f;
        return g.window()->focusWidget() ? g.window()->focusWidget() : &g;
    }
    // Types the text key by key into the grid: the first key opens the cell's editor, which takes the others.
    static void typeInto(QWidget& g, const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(focusedIn(g), c.toLatin1());
        QTest::keyClick(focusedIn(g), Qt::Key_Return);
        settle();
    }
    // A new last row of the grid (Ctrl+End, Down) with the account typed into its column "ktnr".
    static void addReceiver(grid::TsGrid& g, const QString& ktnr)
    {
        g.setFocus();
        QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&g, Qt::Key_Down);
        settle();
        toColumn(g, "ktnr");
        typeInto(g, ktnr);
    }

    // "ID|parent|text|field|value" of every row of a sheet.
    static QStringList sheet(grid::TsDatagrid& grid)
    {
        QStringList out;
        for (const DefinitionSheetRow& r : sheetRows(grid))
            out << QStringList{QString::number(r.id), QString::number(r.parent), r.text, r.field, r.value}.join(u'|');
        return out;
    }
    // Writes a value into the sheet row with that ID, as its value editor does.
    static void setValue(grid::TsDatagrid& grid, int id, const QString& value)
    {
        TMemTable& s = *grid.Sheet();
        ASSERT_TRUE(s.Locate(QStringLiteral("ID"), id)) << id;
        s.Edit();
        s.FieldByName(QStringLiteral("Wert")).SetAsString(value);
        s.Post();
        settle();
    }
    QString stored(const QString& column, QChar kind = QLatin1Char('R'), int number = 1)
    {
        return client.value(QStringLiteral("select ") + column + QStringLiteral(" from k_verrech where kzverrech = ? and verrechnr = ?"),
                            {QString(kind), number})
            .toString()
            .trimmed();
    }

    std::unique_ptr<vamo::test::MenuWindow> menu;
};

// "Verrechnungen" on definition 1 of the demo client, and the activity types' prices as stored.
class ChargingMenu : public DefinitionsMenu {
protected:
    static constexpr const char* kStart = "verrechnr=1\r\nktnr=K100\r\nkoartnr=4000";
    QString price(int leistnr, const char* column)
    {
        return client.value(QStringLiteral("select ") + QLatin1String(column) + QStringLiteral(" from k_leistung where leistnr = ?"),
                            {leistnr})
            .toString();
    }
};

} // namespace vamo::allocation::test
