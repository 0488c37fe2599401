#pragma once
// The account key `ktnr` of the cost tables (columns KTNR, GKTNR, EMPFKTNR): a kind letter followed by the key
// of the master record it names. The key text is at most 12 characters, a `ktnr` at most 13.
#include <QString>

namespace vamo::ktools {

inline constexpr int KtnrKeyMaxLength = 12;
inline constexpr int KtnrMaxLength = KtnrKeyMaxLength + 1;

enum class KtnrKind : char {
    None = 0,
    Kostenstelle = 'K',  // KST.KSTNR, a number without decimals
    Kostentraeger = 'T', // KTR.KTRNR, text
    Ident = 'I',         // IDENT.IDENTNR, text
    Kostenart = 'A',     // KOART.KOARTNR, a number with two decimals
    Leistungsart = 'L',  // K_LEISTUNG.LEISTNR, an integer
};

struct Ktnr {
    KtnrKind kind = KtnrKind::None;
    QString key; // the text after the kind letter
    bool operator==(const Ktnr&) const = default;
};

// The kind of an account key, by its first character compared exactly (upper case); None for any other.
KtnrKind KtnrKindOf(const QString& ktnr);
// Kind and key text; a key of no known kind gives None and an empty key.
Ktnr DecodeKtnr(const QString& ktnr);

// Master table and key column of a kind; empty for None.
QString KtnrMasterTable(KtnrKind kind);
QString KtnrKeyColumn(KtnrKind kind);

// The account keys of the master records.
QString KostenstelleKtnr(qint64 kstnr);           // "K4711"
QString KostentraegerKtnr(const QString& ktrnr);  // "T" + the text as stored
QString IdentKtnr(const QString& identnr);        // "I" + the text as stored
QString KostenartKtnr(double koartnr);            // "A" + the number in its shortest floating-point text
QString LeistungsartKtnr(qint64 leistnr);         // "L" + the integer

// The shortest floating-point text of a number (15 significant digits, "." as decimal point, scientific
// notation written with "E" for exponents below -5 or of 15 and more), as the stored keys hold numbers.
QString FloatText(double value);

} // namespace vamo::ktools
