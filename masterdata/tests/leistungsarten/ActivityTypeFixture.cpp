/*
 * Extends the master-data test client with the data of the activity-type tests, then offers
 * helpers that drive period and item combos the way a user does and flatten a quantities table for
 * comparison. SetUp must run after the base client's SetUp, because it adds number ranges,
 * activity type 4, two ident numbers and two postings on top of that client. The tests open a
 * form, set its periods with wholeYear or choose, and read its quantities through quantityRows.
 * The postings give the figures the form tests expect: 15 for the whole year and 2.5 for month 3
 * alone.
 */
#include "ActivityTypeFixture.h"

#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "shell/ktools/AccountKey.h"

#include <QCoreApplication>
#include <QDate>

namespace vamo::masterdata::test {

void ActivityTypeClient::SetUp()
{
    // The statements below add to the base client's data, and the update of cost centre 1000
    // changes a row only if that setup created it.
    MasterDataClient::SetUp();
    // Number-range rows have SATZART 'TI' and an empty IND2, with IND1 naming the table and F2 its
    // key column; the insert of both forms draws new numbers from these rows.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'K_LEISTUNG', '', '', 'Leistungsarten', 'LEISTNR', '1', '999999', '4', '1')"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'IDENT', '', '', 'Identnummern', 'IDENTNR', '1', '999999999999', '1002', '1')"));
    // Activity type 4 has no quantities, and the next statement makes cost centre 1000 point at
    // it; the delete test expects this row to go while KST keeps the number.
    client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT) values (4, 'Hilfsstunden', 'Std')"));
    client.exec(QStringLiteral("update KST set LEISTNR = 4 where KSTNR = 1000"));
    client.exec(QStringLiteral("insert into IDENT (IDENTNR, SUCHNAME, BEZEICH1, BEZEICH2, KTNR, LEISTNR) "
                               "values ('4711', 'SCHLOSS', 'Schlosser', 'Halle 2', 'K3000', 1)"));
    // The number is bound as a parameter, so its double quote needs no escaping inside the SQL
    // text.
    client.exec(QStringLiteral("insert into IDENT (IDENTNR, SUCHNAME, BEZEICH1, KTNR, LEISTNR) values (?, 'QUOTE', 'Zitat', 'K3000', 1)"),
                {QStringLiteral("A\"1")});
    // Each month value gives its booking date, so 202602 becomes QDate(2026, 2, 20) with 12.5 and
    // 202603 becomes QDate(2026, 3, 20) with 2.5; over the whole year K3000 to K3200 adds up to
    // 15.
    for (const auto& [monat, menge] : {std::pair{202602, 12.5}, std::pair{202603, 2.5}})
        client.exec(QStringLiteral("insert into K_IDENTBUCH (HERKUNFT, BUCHDATUM, MONAT, IDENTNR, KTNR, LEISTNR, EMPFKTNR, "
                                   "BUCHMENGE, BUCHTEXT) values ('M', ?, ?, 'I4711', 'K3000', 1, 'K3200', ?, 'Test')"),
                    {QDate(monat / 100, monat % 100, 20), monat, menge});
}

void ActivityTypeClient::wholeYear(TsEdit& from, TsEdit& to)
{
    selectPeriod(from, QStringLiteral("01 (01.2026)"));
    selectPeriod(to, QStringLiteral("13 (12.2026)"));
}

void ActivityTypeClient::choose(TsEdit& combo, int item)
{
    combo.SelectItem(item);
    // The events are pumped after the selection so the combo's queued change handler, and any load
    // it starts, has run before the caller counts statement opens.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

std::map<QString, QString> ActivityTypeClient::quantityRows(TMemTable& rows, const QStringList& keys,
                                                            const QStringList& names)
{
    // The map is ordered by its joined key, and a key seen twice keeps only the last row read.
    std::map<QString, QString> out;
    // Walking the table moves its cursor to the end; a caller that needs a particular row must
    // locate it again.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList key, value;
        for (const QString& k : keys)
            key << rows.FieldByName(k).AsString();
        // Plan and actual quantities always come first, as formatted by FloatText: actual 12.5 +
        // 2.5 gives "15", and month 3 alone gives "2.5".
        value << ktools::FloatText(rows.FieldByName(QStringLiteral("PLANMENGE")).AsFloat())
              << ktools::FloatText(rows.FieldByName(QStringLiteral("ISTMENGE")).AsFloat());
        for (const QString& n : names)
            value << rows.FieldByName(n).AsString();
        // A sender K3000 with an empty receiver gives the key "K3000|", which is how the summary
        // rows appear in the expected maps.
        out[key.join(QLatin1Char('|'))] = value.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace vamo::masterdata::test
