#pragma once
// The converter's data module: the connection to the target client database, three conversion channels whose
// insert, select and modify statements are generated for one target table from one section of the old-file
// layouts, and the conversion of old records into statement parameters or staging rows. Every message goes to the
// protocol callback as one line; failures are counted (ErrorCount) so that the run can tell a clean conversion from
// one with errors.
//
// Transactions: the run opens one transaction per step (BeginStep) and ends it with EndStep: committed when the
// step succeeded, rolled back otherwise. While a step transaction is open the commit flag of ExecInsert and
// ExecUpdate does not commit; outside of a step it commits at once.
#include "converter/data/ChannelStatement.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/OldFileLayout.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

namespace vamo::converter {

class TDataModule1 {
public:
    TDataModule1();
    ~TDataModule1();
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    // The target client database (IBDB) and how to reach it.
    TsDatabase IBDB;
    QString DatabaseName;
    TsConnectParams ConnectParams;
    // Opens IBDB on DatabaseName when it is not connected.
    void Connect();
    // Closes IBDB whatever transaction is open (the open one is rolled back).
    void ForceClose();

    // The transaction of all channels (IBTR), started when none is active.
    TsTransaction& Transaction();
    bool InTransaction() const;
    void Commit();
    void Rollback();
    void BeginStep();
    void EndStep(bool success);
    bool InStep() const { return inStep_; }

    // Protocol lines (the wizard's protocol); without a callback they are kept in Lines.
    std::function<void(const QString& line)> Protocol;
    QStringList Lines;
    void Log(const QString& line);
    // A failure of a step or of this module: its line is logged and counted.
    void LogError(const QString& line);
    int ErrorCount() const { return errors_; }
    void ResetErrorCount() { errors_ = 0; }

    // The layout text.
    QStringList LayoutLines;

    void SelectChannel(int channel);
    int CurrentChannel() const { return current_ + 1; }
    // Channel 1 to 3 makes that channel's list current first; 0 uses the current list.
    void LoadSection(const QString& section, int channel = 0);
    const exchange::LayoutSection& CurrentSection() const;
    const exchange::LayoutSection& Section(int channel) const;
    // Loads the section into channel 1's list and gives the table one field per entry (closed, then opened empty).
    void BuildMemTableFields(TMemTable& table, const QString& section);

    bool PrepareTable(const QString& table, int channel, const QString& section = {});
    bool RecordExists(const QByteArray& record, int channel);
    bool FillParamsFromRecord(const QByteArray& record, int channel, int mode);
    bool ExecInsert(int channel, bool commit);
    bool ExecUpdate(int channel, bool commit);
    void RecordKeyText(const QByteArray& record, const QString& names, QString& text);
    void RecordToMemTable(const QByteArray& record, TMemTable& table, int channel);
    bool MemTableToParams(TMemTable& table, int channel, int mode);

    // The statements of a channel (1 to 3); the current statement is the one last chosen by FillParamsFromRecord,
    // MemTableToParams, ExecInsert or ExecUpdate.
    ChannelStatement& InsertStatement(int channel);
    ChannelStatement& SelectStatement(int channel);
    ChannelStatement& ModifyStatement(int channel);
    ChannelStatement* CurrentStatement() const { return currentStatement_; }
    QStringList KeyColumns(int channel) const;
    // " NAME=value" for every parameter of the current channel's select statement.
    QString ParamAssignText() const;

    // Working tables of the steps.
    TMemTable TA_Zuord;
    TMemTable TA_Leistung;
    TMemTable TA_AltTabl;
    TMemTable TA_AltPosi;
    TMemTable TA_AltFilter;
    // Empties the activity-type tables (every run starts with them empty).
    void ResetActivityTables();

private:
    // A parameter of a statement with its layout entry (nullptr when the section has none of that name), the
    // entry's type and preset: worked out once per statement and section instead of once per record.
    struct ParamPlan {
        int index = 0;
        const exchange::LayoutEntry* entry = nullptr;
        exchange::OldFieldType type;
        QVariant preset;
    };
    struct StatementPlan {
        const ChannelStatement* statement = nullptr;
        unsigned generation = 0;
        std::vector<ParamPlan> params;
    };
    struct Channel {
        QString table;
        exchange::LayoutSection section;
        QStringList keys;
        ChannelStatement insert, select, modify;
        std::vector<StatementPlan> plans;
    };
    Channel& channel(int n);
    const Channel& channel(int n) const;
    ChannelStatement& statementFor(Channel& c, int mode);
    // The plan of a statement against the channel's section (sections and statements change with LoadSection and
    // PrepareTable, which start a new generation of plans).
    const std::vector<ParamPlan>& plan(Channel& c, const ChannelStatement& statement);
    void releaseStatements();
    bool execute(int channel, ChannelStatement& statement, bool commit, const QString& failure);
    using ParamValue = std::function<exchange::OldParam(const exchange::LayoutEntry&, const exchange::OldFieldType&)>;
    // Presets and fills the parameters of the chosen statement from the section's entries.
    bool fillParams(int channel, int mode, bool fromRecord, const ParamValue& value);
    void buildActivityTable(TMemTable& table, bool assignment);

    std::array<Channel, 3> channels_;
    int current_ = 0;
    int sectionChannel_ = 0; // the channel whose list LoadSection(…, 0) fills
    ChannelStatement* currentStatement_ = nullptr;
    std::unique_ptr<TsTransaction> IBTR;
    bool inStep_ = false;
    int errors_ = 0;
    unsigned planGeneration_ = 1;
};

// The staging field type of a layout type code: ftUnknown for types without a field (MEMO, KSTNR, KTRNR, unknown).
TFieldType stagingFieldType(const exchange::OldFieldType& type, int* size);

// Windows OEM-to-ANSI conversion of every byte.
QByteArray OemToAnsiText(const QByteArray& text);

} // namespace vamo::converter
