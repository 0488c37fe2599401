#pragma once
// Lookups of master records by account key and by number, and the lists the cost forms read from the client
// database. Every lookup gives the empty text when nothing is found (a found NULL too). Column names come from
// the calling code only; they are checked as identifiers before use.
#include <QString>

class TDataSet;
class TsDatabase;

namespace vamo::ktools {

// A column of the master row an account key names (K cost centre, T cost object, I ident number, A cost type,
// L activity type); empty for an empty key or another first letter.
QString LookupKtnrColumn(TsDatabase& db, const QString& ktnr, const QString& column);
// A column of the master row the value of a field of the current record names: K, T or I keys as above; a field
// named koartnr or leistnr (any case) by its number in KOART or K_LEISTUNG; any other field the empty text.
QString LookupKeyColumn(TsDatabase& db, TDataSet& dataSet, const QString& fieldName, const QString& column);
// BEZEICH1 of KST ("K"), KTR ("T"), KOART ("A"), BEZEICH of K_LEISTUNG ("L") by number.
QString LookupBezeich1(TsDatabase& db, const QString& kind, const QString& number);
// One line "LISTENNR BEZEICH" per row of K_BABLISTEN, each ended by CR LF.
QString BabListsText(TsDatabase& db);

} // namespace vamo::ktools
