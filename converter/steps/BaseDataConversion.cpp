#include "converter/steps/BaseDataConversion.h"

#include "converter/data/TDataModule1.h"
#include "converter/run/ConversionRun.h"
#include "converter/steps/MasterDataRules.h"
#include "converter/steps/StepSupport.h"
#include "framework/core/Errors.h"
#include "framework/formats/FixedRecordFile.h"
#include "framework/formats/OldFileLayout.h"

#include <algorithm>
#include <functional>

namespace vamo::converter {

namespace {

const QString baseFile = QStringLiteral("KBASI020.DAT");
constexpr int baseLength = 1024;
const QString derivedSuffix = QStringLiteral("_KONV");

// A section of the step's own made from one of the layout text (added to the data module's layout once).
QString derivedSection(TDataModule1& dm, const QString& base, const std::function<QStringList(QStringList)>& change)
{
    const QString name = base + derivedSuffix;
    if (exchange::layoutSectionLines(dm.LayoutLines, name).isEmpty()) {
        const QStringList lines = change(exchange::layoutSectionLines(dm.LayoutLines, base));
        dm.LayoutLines << QLatin1Char('[') + name + QStringLiteral(".Beginn]");
        dm.LayoutLines << lines;
        dm.LayoutLines << QLatin1Char('[') + name + QStringLiteral(".Ende]");
    }
    return name;
}

// The base records of BRQDEF are the rows of their kind with empty IND1 to IND3, as the main program and the
// default data keep them: the key lookup must find those rows, and the rows written are of the same form.
const QStringList definitionIndexes = {QStringLiteral("IND1"), QStringLiteral("IND2"), QStringLiteral("IND3")};

QString definitionSection(TDataModule1& dm, const QString& kind)
{
    return derivedSection(dm, kind, [](QStringList lines) {
        lines << QStringLiteral("IND1=CHAR40") << QStringLiteral("IND2=CHAR20") << QStringLiteral("IND3=CHAR20");
        return lines;
    });
}

bool openBaseFile(StepContext& context, exchange::BT& file, const QString& folder)
{
    if (!openOldFile(context, file, folder, baseFile, baseLength, QStringLiteral("Datei "), true))
        return false;
    file.GotoRecord(1);
    return true;
}

// A month parameter of the old record replaced by the last day of its month; an unreadable one is logged and
// left empty.
void monthEndParam(StepContext& context, ChannelStatement& s, const QString& name)
{
    if (!s.HasParam(name))
        return;
    const QString text = s.Param(name).toString().trimmed();
    if (text.isEmpty())
        return;
    const QDate end = oldMonthEnd(text);
    if (end.isValid()) {
        s.SetParam(name, dayText(end));
    } else {
        s.SetParam(name, QString());
        context.dm.Log(QStringLiteral(" => Fehlerhafter Monat nicht übernommen ") + name + QStringLiteral(" = ") + text);
    }
}

void setKo1Dates(StepContext& context, ChannelStatement& s, const QByteArray& record)
{
    const QDate first = oldMonthStart(oldChars(record, 131, 135));
    const QDate last = oldMonthEnd(oldChars(record, 136, 140));
    s.SetParam(QStringLiteral("W1"), first.isValid() ? dayText(first) : QString());
    s.SetParam(QStringLiteral("W2"), last.isValid() ? dayText(last) : QString());
    monthEndParam(context, s, QStringLiteral("W3"));
    monthEndParam(context, s, QStringLiteral("W4"));
}

// The base row of a kind is found whether its keys are empty texts or NULL (default data of older clients wrote
// NULL): a row with NULL keys becomes the row with empty keys, as every BRQDEF key is kept; when both are there (a
// second row an earlier conversion added beside the NULL-keyed one) the NULL-keyed one goes. So the step never
// writes a second base row of its kind.
void normaliseBaseRowKeys(StepContext& context, const QString& kind)
{
    const QVariantMap k{{QStringLiteral("K"), kind}};
    const QString nullKeyed = QStringLiteral("SATZART = :K and coalesce(IND1, '') = '' and coalesce(IND2, '') = '' "
                                             "and coalesce(IND3, '') = '' and (IND1 is null or IND2 is null or IND3 is null)");
    const int nulls = selectValue(context, QStringLiteral("select count(*) from BRQDEF where ") + nullKeyed, k).toInt();
    if (nulls == 0)
        return;
    const int empty = selectValue(context, QStringLiteral("select count(*) from BRQDEF where SATZART = :K and IND1 = '' "
                                                          "and IND2 = '' and IND3 = ''"), k)
                          .toInt();
    if (empty > 0 || nulls > 1)
        execSql(context, QStringLiteral("delete from BRQDEF where ") + nullKeyed, k);
    else
        execSql(context, QStringLiteral("update BRQDEF set IND1 = coalesce(IND1, ''), IND2 = coalesce(IND2, ''), "
                                        "IND3 = coalesce(IND3, '') where ") + nullKeyed, k);
}

// One base record of kind FA1 or KO1: an existing one is overwritten.
bool writeBaseRecord(StepContext& context, const QByteArray& record, const QString& kind, int& found, int& inserted)
{
    TDataModule1& dm = context.dm;
    try {
        if (!dm.PrepareTable(QStringLiteral("BRQDEF"), 1, definitionSection(dm, kind)))
            return false;
        for (ChannelStatement* st : {&dm.InsertStatement(1), &dm.ModifyStatement(1)}) {
            st->SetParam(QStringLiteral("SATZART"), kind);
            for (const QString& ind : definitionIndexes)
                st->SetParam(ind, QString());
        }
        normaliseBaseRowKeys(context, kind);
        const bool exists = dm.RecordExists(record, 1);
        const int mode = exists ? 1 : 0;
        if (!dm.FillParamsFromRecord(record, 1, mode))
            throw EVamo(QStringLiteral("Konvertierungsfehler!"));
        ChannelStatement& s = exists ? dm.ModifyStatement(1) : dm.InsertStatement(1);
        s.SetParam(QStringLiteral("SATZART"), kind);
        if (kind == QLatin1String("KO1"))
            setKo1Dates(context, s, record);
        if (exists) {
            dm.ExecUpdate(1, true);
            dm.Log(QStringLiteral("vorhanden: Basissatz: \"") + kind + QLatin1Char('"'));
            ++found;
        } else {
            dm.ExecInsert(1, true);
            ++inserted;
        }
        return true;
    } catch (const std::exception& e) {
        dm.LogError(stepMessage(e));
        return false;
    }
}

} // namespace

bool ImportDefinitions(StepContext& context, const QString& folder)
{
    TDataModule1& dm = context.dm;
    exchange::BT file;
    if (!openBaseFile(context, file, folder))
        return true;
    try {
        dm.Log(QString());
        dm.Log(QStringLiteral("Basisdaten importieren"));
        int found = 0, inserted = 0;
        if (file.RecordCount() > 0) {
            context.run.CheckCancel();
            const QByteArray record = file.Buffer();
            if (!blankRecord(record)) {
                writeBaseRecord(context, record, QStringLiteral("FA1"), found, inserted);
                writeBaseRecord(context, record, QStringLiteral("KO1"), found, inserted);
                dm.Log(QString());
                const QString name = oldChars(record, 1, 30).trimmed();
                dm.Log(QStringLiteral("Basisdaten"));
                dm.Log(QStringLiteral("Mandant: ") + name);
                if (context.actionText)
                    context.actionText(name);
                dm.Log(QString());
            }
        }
        logCounts(context, found - 1, inserted);
        return true;
    } catch (const std::exception& e) {
        dm.Log(stepMessage(e));
        return false;
    }
}

bool ImportBaseData(StepContext& context, const QString& folder)
{
    TDataModule1& dm = context.dm;
    exchange::BT file;
    if (!openBaseFile(context, file, folder))
        return true;
    try {
        // BUCHUNGENAB is taken out of the record: the old value is a month "MM.YY", converted below.
        const QString section = derivedSection(dm, QStringLiteral("K_BASIS"), [](const QStringList& lines) {
            return sectionWithoutPosition(lines, QStringLiteral("BUCHUNGENAB"));
        });
        if (!dm.PrepareTable(QStringLiteral("K_BASIS"), 1, section)) {
            logTableFailure(context, QStringLiteral("K_BASIS"));
            return true;
        }
        if (file.RecordCount() == 0)
            return true;
        recordDone(context, 0, 1);
        const QByteArray record = file.Buffer();
        // The settings are the one row LFDNR 1. A database this run created holds the default row, which the old
        // client's settings replace; in an existing client the row stays as it is.
        const QVariantMap one{{QStringLiteral("LFDNR"), 1}};
        const bool exists = selectValue(context, QStringLiteral("select count(*) from K_BASIS where LFDNR = :LFDNR"), one)
                                .toInt()
            > 0;
        dm.SelectStatement(1).SetParam(QStringLiteral("LFDNR"), 1);
        if (exists && !context.newDatabase) {
            dm.Log(QStringLiteral("vorhanden: ") + dm.ParamAssignText());
            logCounts(context, 1, 0);
            return true;
        }
        if (!exists)
            execSql(context, QStringLiteral("insert into K_BASIS (LFDNR) values (:LFDNR)"), one);
        if (!dm.FillParamsFromRecord(record, 1, 1))
            throw EVamo(QStringLiteral("Konvertierungsfehler!"));
        ChannelStatement& s = dm.ModifyStatement(1);
        s.SetParam(QStringLiteral("LFDNR"), 1);
        const exchange::LayoutEntry* deleted = exchange::LayoutSection::load(QStringLiteral("K_BASIS"), dm.LayoutLines)
                                         .find(QStringLiteral("BUCHUNGENAB"));
        if (deleted && s.HasParam(QStringLiteral("BUCHUNGENAB"))) {
            const QString month = exchange::oemText(exchange::entryBytes(record, *deleted)).trimmed();
            const QDate end = oldMonthEnd(month);
            s.SetParam(QStringLiteral("BUCHUNGENAB"), end.isValid() ? QVariant(end) : QVariant());
            if (!month.isEmpty() && !end.isValid())
                dm.Log(QStringLiteral(" => Fehlerhafter Monat nicht übernommen BUCHUNGENAB = ") + month);
        }
        setAuditParams(s, context.operatorName, false);
        dm.Log(QStringLiteral("importiert: Basissatz"));
        dm.ExecUpdate(1, true);
        logCounts(context, 0, 1);
        return true;
    } catch (const std::exception& e) {
        dm.Log(stepMessage(e));
        return false;
    }
}

} // namespace vamo::converter
