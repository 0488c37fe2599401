#pragma once
// A conversion step on a temporary client database and an old-client folder: the current fiscal year July 2004
// to June 2005 (with the year before it), the run's dates, and the step called directly in a step transaction.
#include "converter/data/TDataModule1.h"
#include "converter/run/ConversionRun.h"
#include "converter/steps/StepContext.h"
#include "converter/tests/ConverterTestSupport.h"
#include "framework/data/Field.h"
#include "tests/oldclient/OldClientFiles.h"

#include <QDir>
#include <QTemporaryDir>

namespace vamo::converter::test {

// An old activity type of a cost centre that the reassignment gave a new number (TA_Zuord).
inline void reassignActivity(TDataModule1& dm, int oldNo, int newNo, double costCentre, const QString& captureKind = {})
{
    TMemTable& t = dm.TA_Zuord;
    t.Append();
    t.FieldByName(QStringLiteral("NRAKT")).SetAsInteger(oldNo);
    t.FieldByName(QStringLiteral("NRNEU")).SetAsInteger(newNo);
    t.FieldByName(QStringLiteral("KZKT")).SetAsString(QStringLiteral("K"));
    t.FieldByName(QStringLiteral("KST")).SetAsFloat(costCentre);
    t.FieldByName(QStringLiteral("ERFASSART")).SetAsString(captureKind);
    t.Post();
}

// An activity type of a cost centre that this run inserted (TA_Leistung), charged to a cost type.
inline void insertedActivity(TDataModule1& dm, int number, const QString& captureKind, double costCentre = 0,
                             double costType = 0)
{
    TMemTable& t = dm.TA_Leistung;
    t.Append();
    t.FieldByName(QStringLiteral("LEISTNR")).SetAsInteger(number);
    t.FieldByName(QStringLiteral("ERFASSART")).SetAsString(captureKind);
    t.FieldByName(QStringLiteral("KZKT")).SetAsString(QStringLiteral("K"));
    t.FieldByName(QStringLiteral("KST")).SetAsFloat(costCentre);
    t.FieldByName(QStringLiteral("VERRECH")).SetAsFloat(costType);
    t.Post();
}

struct StepClient {
    ConverterDb db;
    ConversionRun run{db.dm};
    StepContext c{db.dm, run};
    QTemporaryDir old;
    QTemporaryDir client;

    StepClient()
    {
        run.YearStart = QDate(2004, 7, 1);
        run.YearEnd = QDate(2005, 6, 30);
        run.ClientFolder = client.path();
        QDir(old.path()).mkdir(QStringLiteral("prev"));
        c.input.years = {{2003, 0, QStringLiteral("01.07.2003"), QStringLiteral("30.06.2004"), folder(true)},
                         {2004, 1, QStringLiteral("01.07.2004"), QStringLiteral("30.06.2005"), folder()}};
        c.input.checked = {false, true};
        c.input.currentIndex = 1;
        c.input.operatorName = QStringLiteral("TEST");
        run.CheckedYears = 1;
    }
    // The current year's folder, or the year before's.
    QString folder(bool previous = false) const
    {
        return previous ? QDir(old.path()).filePath(QStringLiteral("prev")) : old.path();
    }
    void checkPreviousYear()
    {
        c.input.checked[0] = true;
        run.CheckedYears = 2;
    }
    void write(const QString& file, int length, const std::vector<vamo::test::OldRecord>& records, bool previous = false)
    {
        vamo::test::writeOldFile(QDir(folder(previous)).filePath(file), length, records);
    }
    // Runs a step in a transaction of its own, committed when it succeeded.
    bool step(bool (*op)(StepContext&, const QString&), bool previous = false)
    {
        db.dm.BeginStep();
        bool ok = false;
        try {
            ok = op(c, folder(previous));
        } catch (...) {
            db.dm.EndStep(false);
            throw;
        }
        db.dm.EndStep(ok);
        return ok;
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) { return db.client.value(sql, params); }
    std::vector<QVariantList> rows(const QString& sql, const QVariantList& params = {}) { return db.client.rows(sql, params); }
    bool logged(const QString& text) const
    {
        for (const QString& l : db.dm.Lines)
            if (l.contains(text))
                return true;
        return false;
    }
};

} // namespace vamo::converter::test
