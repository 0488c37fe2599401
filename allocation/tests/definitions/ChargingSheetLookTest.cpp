// Charging definitions as the operator sees them: the colours of the sheets and of the receivers' names, and the
// warning when the activity selection no longer fits its column.
#include "DefinitionsMenu.h"

#include "allocation/definitions/TFVerrechnung.h"
#include "framework/grid/GridModel.h"
#include "framework/grid/TsGrid.h"
#include "shell/datamodule/VamoColors.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace vamo::allocation::test {

namespace {

class ChargingLook : public DefinitionsMenu {
protected:
    static constexpr const char* kStart = "verrechnr=1\r\nktnr=K100\r\nkoartnr=4000";

    // The background of the first row's cell in the column of that field.
    static QColor background(grid::TsGrid& g, const char* field)
    {
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (const grid::TColumnEh* col = g.ShownColumn(c);
                col && col->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return g.model()->index(0, c).data(Qt::BackgroundRole).value<QColor>();
        ADD_FAILURE() << field;
        return {};
    }
    QColor edit() const { return datamodule::ColorOf(dm->Colors().EditEnabled); }
    QColor disabled() const { return datamodule::ColorOf(dm->Colors().EditDisabled); }
};

// Sheet values in the edit colour, their captions in the disabled one; a receiver's name in the disabled colour.
TEST_F(ChargingLook, SheetsAndReceiverNamesHaveTheEditAndDisabledColours)
{
    ASSERT_NE(edit(), disabled());
    client.exec(QStringLiteral("update k_verrech set kzverteil = 'F', kzpreise = '2' where kzverrech = 'R' and verrechnr = 1"));
    client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, planwert, istwert) values "
                               "((select verteilnr from k_verrech where kzverrech = 'R' and verrechnr = 1), 1, 'K100', 10, 0)"));
    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QStringLiteral("verrechnr=1"), [&](TFVerrechnung& f) {
        EXPECT_EQ(background(*f.GR_Preis, "Wert"), edit());
        EXPECT_EQ(background(*f.GR_Preis, "Bezeichnung"), disabled());
        EXPECT_EQ(background(*f.GR_Festwerte, "ktnrbez"), disabled());
    });
    client.exec(QStringLiteral("update k_verrech set kzverteil = 'L' where kzverrech = 'R' and verrechnr = 1"));
    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QString::fromLatin1(kStart), [&](TFVerrechnung& f) {
        EXPECT_EQ(background(*f.GR_Detail, "Wert"), edit());
        EXPECT_EQ(background(*f.GR_Detail, "Bezeichnung"), disabled());
    });
}

// Using one more activity type makes the selection longer than its 255 characters: it is cut after its last whole
// item, and the operator is told what it holds.
TEST_F(ChargingLook, ASelectionCutToItsColumnIsToldOnce)
{
    // "1,3" and 36 activity types that K100 has no quantities for: exactly 255 characters.
    QString selection = QStringLiteral("1,3");
    for (int n = 100001; n <= 100036; ++n)
        selection += QLatin1Char(',') + QString::number(n);
    ASSERT_EQ(selection.size(), 255);
    client.exec(QStringLiteral("update k_verrech set refleistnr = ? where kzverrech = 'R' and verrechnr = 1"), {selection});
    const QString cut = QStringLiteral("1,2,3") + selection.mid(3, 255 - 3 - 7);

    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QString::fromLatin1(kStart), [&](TFVerrechnung& f) {
        grid::TsDatagrid& g = *f.GR_Detail;
        ASSERT_EQ(sheet(g).last(), QStringLiteral("209|0|Leistung 2 Leistung 2|k_leistung.leistnr=2|NEIN - nicht verwenden"));
        // The last row's list, its first line "JA - verwenden" taken with the keys.
        const QModelIndex cell = g.model()->index(g.model()->rowCount() - 1, g.model()->columnCount() - 1);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(cell).center());
        settle();
        QTest::keyClick(&g, Qt::Key_Down, Qt::AltModifier);
        settle();
        QWidget* list = QApplication::focusWidget() ? QApplication::focusWidget() : &g;
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &g, Qt::Key_Return);
        settle();
        // The line chosen is taken into the cell at once; an editor still open closes with Return.
        if (auto* box = g.viewport()->findChild<QComboBox*>())
            QTest::keyClick(box, Qt::Key_Return);
        settle();
        QTest::keyClick(&g, Qt::Key_S, Qt::ControlModifier);
        settle();
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    EXPECT_EQ(stored(QStringLiteral("refleistnr")), cut);
    const QString warning = QStringLiteral(":Die Selektion ist länger als 255 Zeichen und wurde nach dem letzten "
                                           "vollständigen Eintrag gekürzt:\n") + cut;
    EXPECT_EQ(shown, QStringList{warning});
}

} // namespace

} // namespace vamo::allocation::test
