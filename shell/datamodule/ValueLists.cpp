/*
 * Builds the named code lists as (name, entries) pairs. An entry is either a code prefix kept as
 * written plus a translated text (entries), or a text that carries its own code and is translated
 * whole under consecutive keys (numbered). Each manual list is built first and reused as the head
 * of its full list, so both begin with the same entries in the same order. Each call returns a
 * newly built vector, and the pairs come in the order they are listed.
 */
#include "shell/datamodule/ValueLists.h"

#include "framework/core/Translation.h"

namespace vamo::datamodule {

namespace {

// One list entry: a prefix that is never translated, the text, and its translation key.
struct Entry {
    const char* prefix; // not translated
    const char* text;
    const char* key;
};

QStringList entries(std::initializer_list<Entry> list)
{
    QStringList out;
    for (const Entry& e : list)
        out << QString::fromUtf8(e.prefix) + sTranslate(QString::fromUtf8(e.text), QString::fromLatin1(e.key));
    return out;
}

// Entries whose text carries its code ("1-Ist"), translated as a whole, keys "ktool_" + number.
QStringList numbered(std::initializer_list<const char*> texts, int firstKey)
{
    QStringList out;
    // The key rises by one per text: with firstKey 649, "1-Ist" uses ktool_649 and "18-Statistik
    // variabel" uses ktool_666. Inserting or removing a text shifts the key of every later text.
    int key = firstKey;
    for (const char* t : texts)
        out << sTranslate(QString::fromUtf8(t), QStringLiteral("ktool_%1").arg(key++));
    return out;
}

} // namespace

std::vector<std::pair<QString, QStringList>> BuildValueLists()
{
    const QStringList buchManuell = entries({
        {"M  - ", "manuelle Buchung", "ktool_409"},
        {"MU - ", "manuelle Umbuchung", "ktool_410"},
        {"MS - ", "Manuell + Statistik", "ktool_411"},
        {"MP - ", "Planumbuchung", "ktool_412"},
    });
    // K_BUCH.HERKUNFT is the four manual entries followed by nine more, thirteen in all, so its
    // first four items equal K_BUCH.HERKUNFT.MANUELL.
    const QStringList buch = buchManuell + entries({
        {"E  - ", "Externe - Buchung", "ktool_1168"},
        {"EU  - ", "Externe - Umbuchung", "ktool_1169"},
        {"ES  - ", "Externe - Buchung + Statistik", "ktool_1170"},
        {"EP  - ", "Externe - Planumbuchung", "ktool_1171"},
        {"IA - ", "Abgrenzung", "ktool_418"},
        {"IZ - ", "Zuschlag", "ktool_419"},
        {"IR - ", "Verrechnung", "ktool_420"},
        {"IV - ", "Verteilung", "ktool_421"},
        {"IU - ", "Umlage", "ktool_422"},
    });
    const QStringList identManuell = entries({
        {"M  - ", "manuelle Buchung", "ktool_459"},
        {"MU - ", "manuelle Umbuchung", "ktool_410"},
    });
    // The ident lists follow the same pattern: two manual entries, then four external ones, six in
    // all.
    const QStringList ident = identManuell + entries({
        {"E  - ", "Externe - Buchung", "ktool_1187"},
        {"EU  - ", "Externe - Umbuchung", "ktool_1188"},
        {"ES  - ", "Externe - Buchung + Statistik", "ktool_1189"},
        {"EP  - ", "Externe - Planumbuchung", "ktool_1190"},
    });
    // The codes 1..18 of K_AUTOBUCH.WERTE are the value kinds that ValueColumnExpr and
    // ValueColumnCaption resolve, so this list and kKinds must keep the same numbering.
    return {
        {QStringLiteral("K_BUCH.HERKUNFT.MANUELL"), buchManuell},
        {QStringLiteral("K_BUCH.HERKUNFT"), buch},
        {QStringLiteral("K_IDENTBUCH.HERKUNFT.MANUELL"), identManuell},
        {QStringLiteral("K_IDENTBUCH.HERKUNFT"), ident},
        {QStringLiteral("KOART.KONTENART"), entries({
                                                {"1-", "Primärkosten", "ktool_431"},
                                                {"2-", "Erlösart", "ktool_432"},
                                                {"3-", "Abgrenzung", "ktool_433"},
                                                {"4-", "Verrechnung", "ktool_434"},
                                                {"5-", "Umlage", "ktool_435"},
                                                {"6-", "Gesperrt", "ktool_436"},
                                                {"8-", "Zuschläge", "ktool_437"},
                                            })},
        {QStringLiteral("KOART.KZGEZUORD"),
         entries({{"E-", "Einzelkosten", "ktool_441"}, {"G-", "Gemeinkosten", "ktool_442"}})},
        {QStringLiteral("K_AUTOBUCH.WERTE"),
         numbered({"1-Ist", "2-Ist fix", "3-Ist variabel", "4-Plan", "5-Plan fix", "6-Plan variabel", "7-Soll",
                   "8-Soll fix", "9-Soll variabel", "10-Alternativ Plan", "11-Alternativ Plan fix",
                   "12-Alternativ Plan variabel", "13-Alternativ Soll", "14-Alternativ Soll fix",
                   "15-Alternativ Soll variabel", "16-Statistik", "17-Statistik fix", "18-Statistik variabel"},
                  649)},
        {QStringLiteral("K_AUTOBUCH.WERTE_1"),
         numbered({"1-Istkosten", "2-Plankosten", "3-Sollkosten", "4-Alternativ Plan", "5-Alternativ-Soll",
                   "6-Plan/Ist/Abweichung", "7-Plan/Alternativ Plan/Ist", "8-Plan-/Ist-/Soll-Kosten",
                   "9-Plan-/Statistik-Kosten", "10-Ist-/Statistik-Kosten", "11-Differenzierte Auswahl"},
                  1099)},
        {QStringLiteral("PLANUNG.WERTE"),
         numbered({"1-Plankosten", "2-Alternativplankosten", "3-Plankosten/Istkosten"}, 1118)},
        {QStringLiteral("KostenProPeriode.ChartEinstellung"),
         numbered({"1-Jahre nebeineinander", "2-Jahre untereinander"}, 1394)},
    };
}

} // namespace vamo::datamodule
