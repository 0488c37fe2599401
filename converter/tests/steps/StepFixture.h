#pragma once
// A conversion step on a small client: the data module on a temporary client database, a run and the step
// context, an old-client folder to write files into, and the protocol the step wrote.
#include "converter/run/ConversionRun.h"
#include "converter/steps/StepContext.h"
#include "converter/tests/ConverterTestSupport.h"
#include "tests/oldclient/OldClientFiles.h"

#include <QDir>
#include <QTemporaryDir>

namespace vamo::converter::test {

struct StepFixture {
    ConverterDb db;
    ConversionRun run{db.dm};
    StepContext c{db.dm, run};
    QTemporaryDir dir;
    QStringList protocol;

    StepFixture()
    {
        db.dm.Protocol = [this](const QString& line) { protocol << line; };
        c.operatorName = QStringLiteral("KONV");
        run.YearStart = QDate(1997, 1, 1);
        run.YearEnd = QDate(1997, 12, 31);
    }
    QString folder() const { return dir.path(); }
    void write(const QString& file, int length, const std::vector<vamo::test::OldRecord>& records)
    {
        vamo::test::writeOldFile(QDir(dir.path()).filePath(file), length, records);
    }
    // The step in a transaction of its own, as the run does it.
    template <class Step>
    bool step(Step&& s)
    {
        protocol.clear();
        db.dm.BeginStep();
        const bool ok = s();
        db.dm.EndStep(ok);
        return ok;
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) { return db.client.value(sql, params); }
    std::vector<QVariantList> rows(const QString& sql, const QVariantList& params = {})
    {
        return db.client.rows(sql, params);
    }
    void exec(const QString& sql, const QVariantList& params = {}) { db.client.exec(sql, params); }
};

} // namespace vamo::converter::test
