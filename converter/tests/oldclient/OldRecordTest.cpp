// The fixture writer: every positioned layout entry written by name reads back through the layout; entries that
// share bytes must agree.
#include "framework/formats/OldFileLayout.h"
#include "tests/oldclient/OldRecord.h"

#include "framework/core/Errors.h"

#include <gtest/gtest.h>

using namespace vamo::exchange;
using vamo::test::OldRecord;

// Each positioned entry of each listed section is written with a value that fits its kind and must
// read back through oldFieldParam.
TEST(ConverterFixtureWriter, EveryPositionedEntryRoundTrips)
{
    // Each length is the record size of its section, which must reach the section's last byte
    // because a write beyond the record throws.
    const std::vector<std::pair<const char*, int>> sections = {
        {"FA1", 1024}, {"KO1", 1024}, {"K_BASIS", 1024}, {"KST", 256}, {"KTR", 256}, {"KOART", 256}, {"K_BAB", 256},
        {"K_BABKOART", 256}, {"K_BABZUSCH", 128}, {"IDENT", 256}, {"K_SAISON", 100}, {"K_LEISTUNG", 256},
        {"VERR_KONTIER", 256}, {"VERR_ZUSCHLAG", 256}, {"VERR_VERTEILUNG", 256}, {"VERR_UMLAGE", 256},
        {"VERR_FILTER", 400}, {"VERR_VERRECHNUNG", 256}, {"ALT_POSI", 128}, {"ALT_MENGEN", 512}, {"ALT_BUCH", 110},
        {"ALT_KOST", 1300}, {"K_IDENTBUCH", 110}};
    int covered = 0;
    for (const auto& [name, length] : sections) {
        const LayoutSection s = LayoutSection::load(name);
        for (const LayoutEntry& e : s.entries()) {
            // Entries without a position cannot be written by name, so they are skipped.
            if (!e.positioned())
                continue;
            const OldFieldType type = oldFieldType(e.type);
            OldRecord r(length);
            QVariant want;
            // For each kind, one written text and the value that reading it must produce.
            switch (type.kind) {
            case OldFieldKind::Short:
            case OldFieldKind::Long:
                r.set(name, e.name, "7", OldRecord::Align::Right);
                want = 7;
                break;
            case OldFieldKind::Float:
                r.set(name, e.name, "3", OldRecord::Align::Right);
                want = 3.0;
                break;
            case OldFieldKind::Date:
                // A date entry shorter than 8 bytes stays blank and reads as a null QVariant;
                // "02.01.95" reads as 2 January 1995 at midnight.
                r.set(name, e.name, e.length >= 8 ? "02.01.95" : "");
                want = e.length >= 8 ? QVariant(QDateTime(QDate(1995, 1, 2), QTime(0, 0))) : QVariant();
                break;
            case OldFieldKind::KstKtr:
                r.set(name, e.name, "K1");
                want = "K1";
                break;
            case OldFieldKind::KstNr:
                // A KstNr entry holding "1" reads back as "K1".
                r.set(name, e.name, "1");
                want = "K1";
                break;
            case OldFieldKind::Memo:
            case OldFieldKind::Mfe:
                r.set(name, e.name, "Ä");
                // Memo and Mfe values come back padded with blanks; Mfe takes the smaller of the
                // entry length and the type width, so a 20-byte entry with width 10 gives 10
                // characters.
                want = QString("Ä").leftJustified(type.kind == OldFieldKind::Mfe ? std::min(e.length, type.width) : e.length);
                break;
            default:
                r.set(name, e.name, "Ä");
                want = "Ä";
            }
            const QVariant got = oldFieldParam(r.bytes(), e).value;
            EXPECT_EQ(got, want) << name << "." << e.name.toStdString();
            ++covered;
        }
    }
    // The lower bound catches sections that load with no positioned entries, which would otherwise
    // pass without testing anything.
    EXPECT_GT(covered, 250);
}

TEST(ConverterFixtureWriter, SharedBytesMustAgree)
{
    // KBASI020: the end month at 136-140 and the settled month (KO1.W3) at 140-144 share byte 140.
    OldRecord base(1024);
    // The year digit '5' of "12.95" lands on byte 140; "5.95" starts with that same '5' and
    // agrees, while "06.95" would put a '0' there and throws EVamo.
    base.raw(136, "12.95");
    EXPECT_NO_THROW(base.set("KO1", "W3", "5.95"));
    OldRecord clash(1024);
    clash.raw(136, "12.95");
    EXPECT_THROW(clash.set("KO1", "W3", "06.95"), EVamo);

    // VERR_UMLAGE: LART 83-89 and SENDEKOART 89-188 share byte 89.
    OldRecord umlage(256);
    // Left-aligned "     42" ends with '2' on byte 89; "4000-4999" would put a '4' there and is
    // refused, while "2" agrees.
    umlage.set("VERR_UMLAGE", "LART", "     42", OldRecord::Align::Left);
    EXPECT_THROW(umlage.set("VERR_UMLAGE", "SENDEKOART", "4000-4999"), EVamo);
    EXPECT_NO_THROW(umlage.set("VERR_UMLAGE", "SENDEKOART", "2"));

    // Text longer than its entry, and bytes beyond the record, are refused.
    EXPECT_THROW(OldRecord(256).set("KST", "VIP", "JJ"), EVamo);
    // Bytes 99 to 101 overrun a 100-byte record.
    EXPECT_THROW(OldRecord(100).raw(99, "ABC"), EVamo);
    // Chain pointers, period blocks and DDMMYY dates land where the steps read them.
    OldRecord posi(128);
    // pointer right-aligns 42 in 6 bytes from position 117; periods writes each value in 15 bytes,
    // right-aligned with two decimals and a decimal comma, so 1.5 becomes 11 blanks and "1,50".
    posi.pointer(117, 6, 42).periods(23, 15, {1.5, 2});
    EXPECT_EQ(posi.bytes().mid(116, 6), "    42");
    EXPECT_EQ(posi.bytes().mid(22, 30), QByteArray(11, ' ') + "1,50" + QByteArray(11, ' ') + "2,00");
    EXPECT_EQ(OldRecord(110).ddmmyy(23, QDate(1995, 6, 15)).bytes().mid(22, 6), "150695");
}
