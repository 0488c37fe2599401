#pragma once
// A client database with a few cost centres and cost types, and lookup-list files over them.
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/data/Field.h"
#include "framework/lookup/GridButton.h"
#include "framework/table/TsTable.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace vamo::test {

// A lookup-list file of the given select and columns (field, title), as the designer writes one.
inline QByteArray lookupListText(const QString& caption, const QString& select, const QStringList& columns)
{
    QString items;
    for (const QString& c : columns)
        items += QStringLiteral("      item\n        FieldName = '%1'\n        Width = 80\n      end").arg(c);
    return vamo::codec::toWin1252(
        QStringLiteral("object FGridButton: TFGridButton\n  Width = 348\n  Height = 273\n  Caption = '%1'\n"
                       "  object NavBar: TsNavBar\n    Options = [nbGridButton]\n    OnButtonClick = NavBarButtonClick\n"
                       "    object PN_1: TPanel\n      Align = alClient\n      object PN_2: TPanel\n        Align = alTop\n"
                       "        Height = 4\n      end\n      object ED_Mask: TsEdit\n        Align = alTop\n"
                       "        OnExit = ED_MaskExit\n      end\n    end\n  end\n"
                       "  object GR_1: TsGrid\n    Align = alClient\n    DataSource = DS_1\n    OnDblClick = GR_1DblClick\n"
                       "    OnKeyDown = GR_1KeyDown\n    OnTitleBtnClick = GR_1TitleBtnClick\n    Columns = <\n%2>\n  end\n"
                       "  object DS_1: TDataSource\n    DataSet = TA_1\n  end\n"
                       "  object TA_1: TsTable\n    SQL.Strings = (\n      '%3')\n  end\nend\n")
            .arg(caption, items, select));
}

struct LookupFixture : ::testing::Test {
    ClientDb client;
    TempDir dir;
    TsDatabase* savedDb = nullptr;

    void SetUp() override
    {
        savedDb = BasisDefs().Database;
        BasisDefs().Database = &client.db();
        for (auto [nr, such, name] : std::vector<std::tuple<int, const char*, const char*>>{
                 {1000, "VERW", "Verwaltung"}, {1010, "MAI", "Maibaum"}, {4711, "ZENT", "Anton"},
                 {2100, "POST", "Poststelle"}, {100, "X", "Zeta Mai"}})
            client.exec(QStringLiteral("insert into KST (KSTNR, SUCHNAME, BEZEICH1) values (?, ?, ?)"),
                        {nr, QString::fromUtf8(such), QString::fromUtf8(name)});
        for (auto [nr, bab] : std::vector<std::pair<int, int>>{{4000, 1}, {4100, 2}})
            client.exec(QStringLiteral("insert into KOART (KOARTNR, BABNR, BEZEICH1) values (?, ?, 'Art')"), {nr, bab});
    }
    void TearDown() override { BasisDefs().Database = savedDb; }

    // The search compares through the server functions (uppercase, FloatToStr, DateTimeToStr), which a client
    // database declares only where the function library is installed.
    QString kstByName()
    {
        return dir.write(QStringLiteral("KST.GBTN"),
                         lookupListText(QStringLiteral("Kostenstellen"),
                                        QStringLiteral("select KSTNR, SUCHNAME, BEZEICH1 from KST order by BEZEICH1"),
                                        {QStringLiteral("KSTNR"), QStringLiteral("SUCHNAME"), QStringLiteral("BEZEICH1")}));
    }

    // The list of a file, shown (not modally) and initialised.
    std::unique_ptr<lookup::TFGridButton> open(const QString& file, const QString& start = {},
                                               const QString& ret = QStringLiteral("KSTNR=KSTNR"),
                                               const QString& filter = {})
    {
        std::unique_ptr<lookup::TFGridButton> list(lookup::TFGridButton::CreateFromFile(nullptr, file));
        list->StartValue = start;
        list->ReturnValue = ret;
        list->Filter = filter;
        list->show();
        QCoreApplication::processEvents();
        return list;
    }

    // The values of a field over the whole list (the cursor ends after the last row).
    static QStringList column(TsTable* t, const QString& field)
    {
        QStringList out;
        for (t->First(); !t->Eof(); t->Next())
            out << t->FieldByName(field).AsString();
        return out;
    }
};

} // namespace vamo::test
