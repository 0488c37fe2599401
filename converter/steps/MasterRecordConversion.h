#pragma once
// The record loop of the master-record steps (cost centres, cost objects, cost types, BAB cost-type assignments,
// BAB surcharges, idents, seasonal keys) and the BAB lines with their surcharge lines: every record of the step's
// kind is inserted unless a row with its key exists; existing rows are left unchanged.
#include "converter/steps/StepContext.h"

#include <QByteArray>
#include <QHash>
#include <vector>
#include <functional>

namespace vamo::converter {

class ChannelStatement;

struct MasterRecordSource {
    QString table;
    QString file;
    char kind = ' '; // the first character of the records the step converts
    QString keyField;
    QString textField;
    int length = 256;
};

// Completes the insert parameters of a record before the insert runs.
using RecordAdjust = std::function<void(ChannelStatement& insert, const QByteArray& record)>;

bool ImportMasterRecords(StepContext& context, const QString& folder, const MasterRecordSource& recordSource,
                         const RecordAdjust& adjust = {}, const QString& openPrefix = QStringLiteral("Datei "));

// K_BAB from the records of kind "G", each with the plan and actual surcharges of its "ZG" line in KTABL020.DAT.
bool ImportBabLines(StepContext& context, const QString& folder, const MasterRecordSource& recordSource);

// K_SAISON: the old factor of calendar month m goes to the fiscal period of that month (the fiscal year of the run
// starts in `startMonth`); GESAMT as read.
bool ImportSeasons(StepContext& context, const QString& folder, const MasterRecordSource& recordSource);

// The surcharge columns of a "ZG" line of KTABL020.DAT.
struct BabSurchargeLine {
    int surcharge = 0;
    double planFix = 0, actualFix = 0, planVar = 0, actualVar = 0;
};
// The "ZG" lines of a KTABL020.DAT by their BAB line (characters 3-9); the first line of a number counts.
QHash<int, BabSurchargeLine> readBabSurchargeLines(const std::vector<QByteArray>& records);

} // namespace vamo::converter
