// The rights level of a form governs every write of the data it owns, whatever path asks for it: the paged table's
// insert, edit, post and delete, a memory table the form marks as holding what it stores, and the statements the
// form runs itself. A refused write stores nothing and asks nothing.
#include "TableWriteSupport.h"

#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/table/FormWrite.h"

using namespace vamo::test;
using vamo::data::WriteKind;

namespace {

class FormWriteGate : public KstDatabase {
protected:
    // A table on KST owned by a form at the level.
    TsTable& tableAt(int level)
    {
        form_ = std::make_unique<vamo::forms::TsForm>();
        form_->Recht = quint8(level);
        auto* table = new TsTable(form_.get());
        openKst(*table, t.db());
        return *table;
    }
    std::unique_ptr<vamo::forms::TsForm> form_;
};

struct GateCase {
    WriteKind kind;
    int highestLevel; // the highest level that still allows the kind
};

const GateCase gateCases[] = {{WriteKind::Insert, 1}, {WriteKind::Edit, 2}, {WriteKind::Delete, 0}};

// Tries one write of the kind through the table; answers whether it reached the database.
bool writeThroughTable(TsTable& table, WriteKind kind)
{
    try {
        switch (kind) {
        case WriteKind::Insert:
            table.Append();
            table.FieldByName(QStringLiteral("KSTNR")).SetValue(999);
            table.FieldByName(QStringLiteral("SUCHNAME")).SetValue(QStringLiteral("NEU"));
            table.Post();
            return true;
        case WriteKind::Edit:
            table.Locate(QStringLiteral("KSTNR"), 120);
            table.Edit();
            table.FieldByName(QStringLiteral("BEZEICH1")).SetValue(QStringLiteral("Geändert"));
            table.Post();
            return true;
        case WriteKind::Delete:
            table.Locate(QStringLiteral("KSTNR"), 130);
            table.Delete();
            return true;
        }
    } catch (const EAbort&) {
    }
    return false;
}

TEST_F(FormWriteGate, TheTableOfAFormWritesOnlyWhatItsLevelAllows)
{
    ScriptedAnswers answers;
    for (const GateCase& c : gateCases) {
        for (int level = 0; level <= 3; ++level) {
            SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " level " << level);
            const int rowsBefore = count(QStringLiteral("select count(*) from KST"));
            const QVariantList before = kst(120, "BEZEICH1");
            TsTable& table = tableAt(level);
            const bool allowed = level <= c.highestLevel;
            EXPECT_EQ(writeThroughTable(table, c.kind), allowed);
            EXPECT_EQ(table.State(), dsBrowse);
            const bool changed = count(QStringLiteral("select count(*) from KST")) != rowsBefore
                                 || kst(120, "BEZEICH1") != before;
            EXPECT_EQ(changed, allowed);
            form_.reset();
            // Undo what an allowed write did, for the next level.
            other.ExecuteImmediate(QStringLiteral("delete from KST where KSTNR = 999"));
            other.ExecuteImmediate(QStringLiteral("update KST set BEZEICH1 = 'Stelle 120' where KSTNR = 120"));
            if (count(QStringLiteral("select count(*) from KST where KSTNR = 130")) == 0)
                other.ExecuteImmediate(QStringLiteral("insert into KST (KSTNR, SUCHNAME, BEZEICH1) values "
                                                      "(130, 'S130', 'Stelle 130')"));
        }
    }
    // No question was put for a write that was refused.
    EXPECT_TRUE(answers.shown().empty()) << answers.keys().join(u',').toStdString();
}

TEST_F(FormWriteGate, AnInsertWithTheNextNumberAsksTheLevelBeforeItsQuestion)
{
    // The numbered insert writes with a statement of its own, past Append.
    ScriptedAnswers answers;
    TsTable& table = tableAt(2);
    const int rowsBefore = count(QStringLiteral("select count(*) from KST"));
    QString number = QStringLiteral("999");
    EXPECT_THROW(table.InsertWithNumber(QStringLiteral("KSTNR"), number, false), EAbort);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KST")), rowsBefore);
    EXPECT_TRUE(answers.shown().empty()) << answers.keys().join(u',').toStdString();
}

TEST_F(FormWriteGate, APasteIntoARecordInEditAtAReadOnlyLevelIsGivenUp)
{
    // A record that reached the edit state by a way around Edit (a control writing into the buffer) is not stored.
    TsTable& table = tableAt(0);
    table.Locate(QStringLiteral("KSTNR"), 120);
    table.Edit();
    table.FieldByName(QStringLiteral("BEZEICH1")).SetValue(QStringLiteral("Eingefügt"));
    form_->Recht = 3;
    EXPECT_THROW(table.Post(), EAbort);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(kst(120, "BEZEICH1").value(0).toString(), "Stelle 120");
}

TEST_F(FormWriteGate, AMemoryTableIsGovernedWhenItsFormMarksIt)
{
    vamo::forms::TsForm form;
    form.Recht = 3;
    TMemTable loaded(&form);
    loaded.AddField(QStringLiteral("NR"), ftInteger);
    loaded.CreateTable();
    loaded.Open();
    // What a form loads for showing is not a write of its user's.
    loaded.Append();
    loaded.FieldByName(QStringLiteral("NR")).SetValue(1);
    loaded.Post();
    EXPECT_EQ(loaded.RecordCount(), 1);
    loaded.GuardWrites = true;
    EXPECT_THROW(loaded.Append(), EAbort);
    EXPECT_THROW(loaded.Edit(), EAbort);
    EXPECT_THROW(loaded.Delete(), EAbort);
    EXPECT_EQ(loaded.RecordCount(), 1);
    EXPECT_EQ(loaded.State(), dsBrowse);
}

TEST_F(FormWriteGate, AFormsOwnStatementsPassTheSameLevels)
{
    const QString del = QStringLiteral("delete from KST where KSTNR = :NR");
    for (int level = 0; level <= 3; ++level) {
        vamo::forms::TsForm form;
        form.Recht = quint8(level);
        QObject handler(&form); // a helper object of the form runs the statement
        SCOPED_TRACE(level);
        EXPECT_EQ(vamo::table::formAllowsWrite(&handler, WriteKind::Delete), level == 0);
        if (level == 0) {
            EXPECT_EQ(vamo::table::execFormWrite(&handler, WriteKind::Delete, t.db(), del, {{"NR", 390}}), 1);
        } else {
            EXPECT_THROW(vamo::table::execFormWrite(&handler, WriteKind::Delete, t.db(), del, {{"NR", 380}}), EAbort);
            EXPECT_EQ(count(QStringLiteral("select count(*) from KST where KSTNR = 380")), 1);
        }
    }
    // Without a form nothing restricts the write.
    QObject plain;
    EXPECT_EQ(vamo::table::execFormWrite(&plain, WriteKind::Delete, t.db(), del, {{"NR", 380}}), 1);
}

} // namespace
