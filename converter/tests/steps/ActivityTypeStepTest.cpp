// The activity-type step: insertion, the reassignment list with its proposals, the reassignment and a second run.
#include "converter/data/TDataModule1.h"
#include "converter/steps/ActivityTypeConversion.h"
#include "converter/tests/steps/StepFixture.h"
#include "framework/data/Field.h"

#include <gtest/gtest.h>

using namespace vamo::converter;
using vamo::test::OldRecord;

namespace {

OldRecord activity(int no, const QString& name, const QString& unit)
{
    OldRecord r(256);
    r.raw(1, "LK").raw(3, "        1000")
        .set(QStringLiteral("K_LEISTUNG"), QStringLiteral("LEISTNR"), QString::number(no), OldRecord::Align::Right)
        .set(QStringLiteral("K_LEISTUNG"), QStringLiteral("BEZEICH"), name)
        .set(QStringLiteral("K_LEISTUNG"), QStringLiteral("EINHEIT"), unit)
        .raw(83, " 12,345");
    return r;
}

const MasterRecordSource activities{QStringLiteral("K_LEISTUNG"), QStringLiteral("KTABL020.DAT"), 'L',
                                  QStringLiteral("LEISTNR"), QStringLiteral("BEZEICH"), 256};

struct ActivityFixture : test::StepFixture {
    // NRNEU by old number, set on the reassignment page before it is confirmed.
    QHash<int, int> changes;
    QStringList shown; // NRAKT:NRNEU as the page showed them
    ActivityFixture()
    {
        exec("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT) values (5, 'Schleifen', 'Std')");
        exec("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT) values (40, 'Drehen', 'Std')");
        write(QStringLiteral("KTABL020.DAT"), 256,
              {activity(1, "Maschinenstunden", "Std"), activity(2, "Maschinenstunden", "Std"), activity(3, "Rüsten", "Std"),
               activity(5, "Fräsen", "Std")});
        c.reassignActivities = [this](const std::function<bool()>& apply) {
            TMemTable& z = db.dm.TA_Zuord;
            shown.clear();
            for (z.First(); !z.Eof(); z.Next()) {
                const int old = z.FieldByName("NRAKT").AsInteger();
                shown << QStringLiteral("%1:%2").arg(old).arg(z.FieldByName("NRNEU").AsInteger());
                if (changes.contains(old)) {
                    z.Edit();
                    z.FieldByName("NRNEU").SetValue(changes.value(old));
                    z.Post();
                }
            }
            EXPECT_TRUE(apply());
        };
    }
    bool convert()
    {
        db.dm.ResetActivityTables();
        return step([&] { return ImportActivityTypes(c, folder(), activities); });
    }
    QStringList numbers()
    {
        QStringList list;
        for (const auto& r : rows("select LEISTNR, trim(BEZEICH) from K_LEISTUNG order by LEISTNR"))
            list << r[0].toString() + QLatin1Char(' ') + r[1].toString();
        return list;
    }
};

} // namespace

TEST(stepsActivityTypes, EqualAndTakenOnesAreReassigned)
{
    ActivityFixture f;
    ASSERT_TRUE(f.convert());
    // 2 is the same as 1 (proposed 1); 5 is taken by another activity type (a new number above 40).
    EXPECT_EQ(f.shown, (QStringList{"2:1", "5:41"}));
    EXPECT_EQ(f.numbers(), (QStringList{"1 Maschinenstunden", "3 Rüsten", "5 Schleifen", "40 Drehen", "41 Fräsen"}));
    EXPECT_TRUE(f.protocol.contains(" Zuordnung Alt Leistung: 2 Maschinenstunden (Std) => Neu: 1"));
    EXPECT_TRUE(f.protocol.contains(" importiert: Alt Leistung: 5 Fräsen (Std) => Neu: 41"));
    EXPECT_EQ(f.protocol.mid(f.protocol.size() - 2), (QStringList{"2 vorhanden", "2 importiert"}));
    EXPECT_EQ(f.value("select trim(ANLBED) from K_LEISTUNG where LEISTNR = 41").toString(), QStringLiteral("KONV"));

    // The staging rows carry the account and the rate.
    TMemTable& l = f.db.dm.TA_Leistung;
    ASSERT_TRUE(l.Locate("LEISTNR", 41));
    EXPECT_EQ(l.FieldByName("KZKT").AsString(), QStringLiteral("K"));
    EXPECT_DOUBLE_EQ(l.FieldByName("KST").AsFloat(), 1000);
    EXPECT_DOUBLE_EQ(l.FieldByName("VERRECH").AsFloat(), 12.35);

    // A second run writes nothing new: every old activity type maps to the row it became.
    ASSERT_TRUE(f.convert());
    EXPECT_EQ(f.shown, (QStringList{"1:1", "2:1", "3:3", "5:41"}));
    EXPECT_EQ(f.numbers(), (QStringList{"1 Maschinenstunden", "3 Rüsten", "5 Schleifen", "40 Drehen", "41 Fräsen"}));
}

TEST(stepsActivityTypes, NumberZeroIsNotTakenOverAndAChosenNumberIsWritten)
{
    ActivityFixture f;
    f.changes = {{2, 0}, {5, 7}};
    ASSERT_TRUE(f.convert());
    EXPECT_TRUE(f.protocol.contains(" Nicht übernommen Leistung: 2 Maschinenstunden (Std)"));
    EXPECT_TRUE(f.protocol.contains(" importiert: Alt Leistung: 5 Fräsen (Std) => Neu: 7"));
    EXPECT_EQ(f.numbers(), (QStringList{"1 Maschinenstunden", "3 Rüsten", "5 Schleifen", "7 Fräsen", "40 Drehen"}));
}

TEST(stepsActivityTypes, WithoutReassignmentsNoPageAndNoCountLines)
{
    test::StepFixture f;
    f.write(QStringLiteral("KTABL020.DAT"), 256, {activity(1, "Maschinenstunden", "Std")});
    bool shown = false;
    f.c.reassignActivities = [&](const std::function<bool()>&) { shown = true; };
    ASSERT_TRUE(f.step([&] { return ImportActivityTypes(f.c, f.folder(), activities); }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(f.protocol, QStringList{"importiert: 1 Maschinenstunden"});
}

// An old activity type whose description and unit the client holds in other case is the same one: it goes to the
// reassignment with the client's number instead of being inserted a second time.
TEST(stepsActivityTypes, TheSameInTheClientWithoutRegardToCase)
{
    ActivityFixture f;
    f.write(QStringLiteral("KTABL020.DAT"), 256, {activity(7, "drehen", "STD")});
    ASSERT_TRUE(f.convert());
    EXPECT_EQ(f.shown, (QStringList{"7:40"}));
    EXPECT_EQ(f.numbers(), (QStringList{"5 Schleifen", "40 Drehen"}));
}
