// Writing through the paged table on the client's cost-centre table KST: the generated statements, round trips,
// rows changed meanwhile, the changes a form makes to a statement, and re-reading a written row.
#include "TableWriteSupport.h"

#include "framework/core/Helpers.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/RowDelete.h"
#include "tests/OpenTransactions.h"

using namespace vamo::test;
using vamo::table::ERowNotFound;

namespace {

// Each test starts with the thirty KST rows of the fixture and `table` already open on them on the
// fixture's attachment. The checks read the committed state through `other`, the second
// attachment.
class TableWrite : public KstDatabase {
protected:
    void SetUp() override
    {
        KstDatabase::SetUp();
        // Every test therefore begins with an open table ordered by KSTNR, and moves to its rows
        // with locate rather than by position.
        openKst(table, t.db());
    }
    // An ASSERT inside a void helper returns only from the helper. A failed locate is recorded as
    // fatal, but the test body goes on, on whatever row was current.
    void locate(int nr) { ASSERT_TRUE(table.Locate(QStringLiteral("KSTNR"), nr)); }
    TsTable table;
};

TEST_F(TableWrite, GeneratedStatementsOfTheCostCentreTable)
{
    // KSTNR is the key. The where clause binds the row's key through the P$W$ prefixed parameter,
    // so an update that changes KSTNR still reaches the stored row, as the key change test shows.
    EXPECT_EQ(table.EffectiveKeyFields(), "KSTNR");
    EXPECT_EQ(table.KeyCondition(), "KSTNR= :P$W$KSTNR");
    EXPECT_EQ(table.DeleteSql(), "Delete from KST where KSTNR= :P$W$KSTNR");
    // Only the start and end of the insert and update statements are compared, so columns between
    // them can change without breaking the test. The full text is printed on failure.
    EXPECT_TRUE(table.InsertSql().startsWith("Insert into KST(KSTNR,UEBERKST,SUCHNAME,BEZEICH1,")) << table.InsertSql().toStdString();
    EXPECT_TRUE(table.InsertSql().endsWith(":UEBBED, :UEBDATUM)")) << table.InsertSql().toStdString();
    EXPECT_TRUE(table.UpdateSql().startsWith("Update KST set KSTNR = :KSTNR,UEBERKST = :UEBERKST,"));
    EXPECT_TRUE(table.UpdateSql().endsWith(" where KSTNR= :P$W$KSTNR"));
}

TEST_F(TableWrite, EditPostsTheChangedColumnsAndTheAuditColumns)
{
    locate(120);
    table.Edit();
    table.FieldByName("BEZEICH1").SetAsString(QStringLiteral("Vertrieb"));
    // With the one second margin, the later comparison passes when the stamp falls in the same
    // second as this time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    table.Post();
    // Only modified columns are written, so the update names BEZEICH1 plus the two audit columns
    // that the post adds itself. BEZEICH2 is left out, and the database check below confirms it
    // was not touched.
    EXPECT_EQ(table.LastWriteSql(),
              "Update KST set BEZEICH1 = :BEZEICH1, AENDBED = :AENDBED, AENDDATUM = :AENDDATUM where KSTNR= :P$W$KSTNR");
    const QVariantList row = kst(120, "BEZEICH1, AENDBED, AENDDATUM, BEZEICH2");
    EXPECT_EQ(row.value(0).toString(), "Vertrieb");
    EXPECT_EQ(row.value(1).toString(), "ANNA");
    EXPECT_GE(row.value(2).toDateTime(), before);
    EXPECT_EQ(row.value(3).toString(), "Zusatz"); // untouched
    // The row in memory carries the stamp as well, and the refresh kept the row current.
    EXPECT_EQ(table.FieldByName("KSTNR").AsInteger(), 120);
    EXPECT_EQ(table.FieldByName("AENDBED").AsString(), "ANNA");
}

TEST_F(TableWrite, ChangingTheKeyUpdatesTheRowFoundByTheOldKey)
{
    locate(130);
    table.Edit();
    // The key itself is changed. The where clause still finds the row by 130, so the row keeps its
    // other columns, such as SUCHNAME S130, under the new key 135.
    table.FieldByName("KSTNR").SetValue(135);
    table.Post();
    EXPECT_EQ(count("select count(*) from KST where KSTNR = 130"), 0);
    EXPECT_EQ(kst(135, "SUCHNAME").value(0).toString(), "S130");
    EXPECT_EQ(table.FieldByName("KSTNR").AsInteger(), 135);
}

TEST_F(TableWrite, ClearedValuesAreWrittenInTheirEmptyForms)
{
    locate(140);
    table.Edit();
    // With OnlyModified at its default, an edit with nothing typed still posts and writes the
    // audit columns only.
    table.Post(); // nothing typed: only the audit columns change
    EXPECT_EQ(table.LastWriteSql(), "Update KST set AENDBED = :AENDBED, AENDDATUM = :AENDDATUM where KSTNR= :P$W$KSTNR");

    // With OnlyModified off, the post runs the full UpdateSql, so the cleared columns are written
    // along with every other one.
    table.OnlyModified = false;
    table.Edit();
    table.FieldByName("PERSONALNR").Clear();
    table.FieldByName("EROEFDATUM").Clear();
    table.FieldByName("BEZEICH2").Clear();
    table.Post();
    EXPECT_EQ(table.LastWriteSql(), table.UpdateSql());
    const QVariantList row = kst(140, "PERSONALNR, EROEFDATUM, BEZEICH2, BEZEICH2 is null");
    EXPECT_EQ(row.value(0).toInt(), 0);     // a cleared integer is written as 0
    EXPECT_TRUE(row.value(1).isNull());     // a cleared date as null
    EXPECT_EQ(row.value(2).toString(), ""); // a cleared text as an empty text
    // A null value also gives an empty text through toString, so only this check tells an empty
    // text from null.
    EXPECT_EQ(row.value(2).isNull(), false);
}

TEST_F(TableWrite, InsertAndDeleteRoundTrip)
{
    // An appended row writes only the fields given a value, plus the audit columns, as the
    // expected insert shows.
    table.Append();
    table.FieldByName("KSTNR").SetValue(395);
    table.FieldByName("BEZEICH1").SetAsString(QStringLiteral("Neu"));
    table.Post();
    EXPECT_EQ(table.LastWriteSql(), "Insert into KST(KSTNR, BEZEICH1, AENDBED, AENDDATUM) Values (:KSTNR, :BEZEICH1, "
                                    ":AENDBED, :AENDDATUM)");
    EXPECT_EQ(kst(395, "BEZEICH1, AENDBED").value(1).toString(), "ANNA");
    EXPECT_EQ(table.FieldByName("KSTNR").AsInteger(), 395);

    locate(200);
    // Still 30 rows after this delete, because row 395 was inserted just before.
    table.Delete();
    EXPECT_EQ(table.LastWriteSql(), "Delete from KST where KSTNR= :P$W$KSTNR");
    EXPECT_EQ(count("select count(*) from KST where KSTNR = 200"), 0);
    EXPECT_EQ(count("select count(*) from KST"), 30);
    // The refresh after the delete continues at the next row.
    EXPECT_EQ(table.FieldByName("KSTNR").AsInteger(), 210);
}

TEST_F(TableWrite, ARowDeletedMeanwhileIsNoSilentSuccess)
{
    // Installed before anything happens, so any message the table shows is recorded. The last
    // check expects none: the missing row is reported only by the exception.
    ScriptedAnswers messages;
    locate(150);
    // Deleted through the second attachment after the locate, so the table still holds row 150
    // while the update that follows finds nothing in the database.
    other.ExecuteImmediate(QStringLiteral("delete from KST where KSTNR = 150"));
    table.Edit();
    table.FieldByName("BEZEICH1").SetAsString(QStringLiteral("weg"));
    // An update that touches no row throws rather than passing as a success.
    EXPECT_THROW(table.Post(), ERowNotFound);
    EXPECT_EQ(table.State(), dsEdit); // the input is kept
    // Leaves edit mode before the next locate.
    table.Cancel();

    locate(160);
    other.ExecuteImmediate(QStringLiteral("delete from KST where KSTNR = 160"));
    // The failed delete keeps the table on row 160.
    EXPECT_THROW(table.Delete(), ERowNotFound);
    EXPECT_EQ(table.FieldByName("KSTNR").AsInteger(), 160);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(TableWrite, AStatementTheFormReplacesRunsAsItStands)
{
    QString seen;
    // The handler sees the generated statement, can set field values, and replaces the text. The
    // replacement runs as given, so the typed BEZEICH1 is never written, while the BEZEICH2 set
    // here is.
    table.OnPostSql = [&](TDataSet& ds, QString& sql) {
        seen = sql;
        ds.FieldByName(QStringLiteral("BEZEICH2")).SetAsString(QStringLiteral("vom Formular"));
        sql = QStringLiteral("Update KST set BEZEICH2 = :BEZEICH2 where KSTNR = :P$W$KSTNR");
    };
    locate(170);
    table.Edit();
    table.FieldByName("BEZEICH1").SetAsString(QStringLiteral("x"));
    table.Post();
    EXPECT_TRUE(seen.startsWith("Update KST set BEZEICH1 = :BEZEICH1"));
    // BEZEICH1 keeps its stored name, because the replacement sets only BEZEICH2.
    EXPECT_EQ(kst(170, "BEZEICH1, BEZEICH2"), (QVariantList{QStringLiteral("Stelle 170"), QStringLiteral("vom Formular")}));

    // A replaced statement that hits no row is the form's business; a cleared one writes nothing.
    other.ExecuteImmediate(QStringLiteral("delete from KST where KSTNR = 180"));
    // Row 190 is edited, but the replacement below targets 180, which is already gone, so it
    // updates no row.
    locate(190);
    table.Edit();
    table.FieldByName("BEZEICH1").SetAsString(QStringLiteral("y"));
    table.OnPostSql = [](TDataSet&, QString& sql) { sql = QStringLiteral("Update KST set BEZEICH1 = 'z' where KSTNR = 180"); };
    // Unlike a generated statement, a replaced one that hits no row raises nothing.
    EXPECT_NO_THROW(table.Post());
    // An emptied statement makes the post write nothing. The typed value stays only in the table,
    // and the check below reads the old name from the database.
    table.OnPostSql = [](TDataSet&, QString& sql) { sql.clear(); };
    table.Edit();
    table.FieldByName("BEZEICH1").SetAsString(QStringLiteral("nur im Speicher"));
    table.Post();
    EXPECT_EQ(kst(190, "BEZEICH1").value(0).toString(), "Stelle 190");
}

TEST_F(TableWrite, AWrittenRowIsReadBackWithoutRefresh)
{
    // The before update trigger changes SUCHNAME beyond what the post sent, so only a read after
    // the write can show the stored value.
    t.db().ExecuteImmediate(QStringLiteral("create trigger KST_SUCHNAME for KST before update as begin "
                                           "new.SUCHNAME = upper(new.SUCHNAME); end"),
                            false);
    // soReadafterWrite reads the written row back into the table, so the upper-cased SUCHNAME
    // appears in the field without a refresh.
    table.Options = TsOptions(soReadafterWrite);
    locate(220);
    table.Edit();
    table.FieldByName("SUCHNAME").SetAsString(QStringLiteral("klein"));
    table.Post();
    EXPECT_EQ(table.FieldByName("SUCHNAME").AsString(), "KLEIN");
}

TEST_F(TableWrite, GuardsOfTheWriteOptions)
{
    // With WriteOption off, Edit itself is refused with EDatabaseError.
    table.WriteOption = false;
    locate(230);
    EXPECT_THROW(table.Edit(), EDatabaseError); // "Kein Ändern möglich"
    table.WriteOption = true;

    // A select without a main table has no statements: inserting and deleting are refused.
    TsTable both;
    both.SetDatabase(&t.db());
    // A union has no single main table, so no insert, update or delete statement is generated.
    both.SetSQL(QStringLiteral("select KSTNR from KST union select KSTNR from KST"));
    both.Open();
    EXPECT_TRUE(both.InsertSql().isEmpty());
    EXPECT_THROW(both.Insert(), EDatabaseError);
    EXPECT_THROW(both.Delete(), EDatabaseError);
    // With WriteOption off, Delete removes the row from the memory table only and writes nothing,
    // so it no longer throws.
    both.WriteOption = false;
    EXPECT_NO_THROW(both.Delete()); // only the memory table then
}

TEST_F(TableWrite, CallerTransactionCommitsOrRollsBackSeveralPosts)
{
    table.Options = TsOptions(); // no refresh: the windows see committed rows only
    auto postName = [&](int nr, const QString& name) {
        locate(nr);
        table.Edit();
        table.FieldByName("BEZEICH1").SetAsString(name);
        table.Post();
    };
    {
        vamo::table::CallerTransaction caller(t.db());
        // Posts from here on run in the caller's transaction instead of committing one by one.
        // `other` sees none of them until the caller commits.
        table.SetCallerTransaction(&caller);
        postName(240, QStringLiteral("eins"));
        postName(250, QStringLiteral("zwei"));
        table.Append();
        table.FieldByName("KSTNR").SetValue(999);
        table.Post();
        EXPECT_EQ(kst(240, "BEZEICH1").value(0).toString(), "Stelle 240"); // nobody else sees it yet
        // One rollback drops both updates and the insert of 999 together.
        caller.Rollback();
        table.SetCallerTransaction(nullptr);
    }
    EXPECT_EQ(kst(240, "BEZEICH1").value(0).toString(), "Stelle 240");
    EXPECT_EQ(kst(250, "BEZEICH1").value(0).toString(), "Stelle 250");
    EXPECT_EQ(count("select count(*) from KST where KSTNR = 999"), 0);

    {
        vamo::table::CallerTransaction caller(t.db());
        table.SetCallerTransaction(&caller);
        postName(260, QStringLiteral("drei"));
        postName(270, QStringLiteral("vier"));
        // One commit makes both updates visible together.
        caller.Commit();
        table.SetCallerTransaction(nullptr);
    }
    EXPECT_EQ(kst(260, "BEZEICH1").value(0).toString(), "drei");
    EXPECT_EQ(kst(270, "BEZEICH1").value(0).toString(), "vier");
}

TEST_F(TableWrite, AFailedPostRefusesTheWholeSave)
{
    table.Options = TsOptions();
    vamo::table::CallerTransaction caller(t.db());
    table.SetCallerTransaction(&caller);
    locate(280);
    table.Edit();
    table.FieldByName("BEZEICH1").SetAsString(QStringLiteral("gut"));
    table.Post();
    locate(290);
    other.ExecuteImmediate(QStringLiteral("delete from KST where KSTNR = 290"));
    table.Edit();
    table.FieldByName("BEZEICH1").SetAsString(QStringLiteral("weg"));
    // After this failure the caller's commit throws, and the earlier change to 280 is not stored
    // either, as the last check shows.
    EXPECT_THROW(table.Post(), ERowNotFound);
    table.Cancel();
    EXPECT_THROW(caller.Commit(), EVamo);
    table.SetCallerTransaction(nullptr);
    EXPECT_EQ(kst(280, "BEZEICH1").value(0).toString(), "Stelle 280");
}

// A post or delete that fails takes along the transaction its own events attached (a delete's with its dependants,
// a save's with its other rows), whatever ended it: rolled back and detached at once, so that the attachment holds
// no write transaction, the work done in it is gone and the table's next save is stored on its own.
TEST_F(TableWrite, AFailedWriteEndsTheTransactionItsEventsAttached)
{
    table.Options = TsOptions();
    // The attachment's id lets openWriteTransactions, run on `other`, count the write transactions
    // still open on the table's attachment.
    const qint64 attachment = attachmentId(t.db());
    // The work done in the transaction besides the row: another row's second name.
    const auto dependants = [&](TsTransaction& tr) {
        // Row 170's BEZEICH2 serves as the trace of the transaction's extra work. Once that
        // transaction is rolled back, 170 reads Zusatz again.
        TsStatement st(t.db(), QStringLiteral("update KST set BEZEICH2 = 'Teil' where KSTNR = 170"));
        st.Execute(tr);
    };
    // BeforeDelete begins the row delete with the dependants' work, and AfterDelete ends it after
    // a successful delete.
    vamo::table::RowDelete rowDelete(table);
    table.BeforeDelete = [&](TDataSet&) { rowDelete.begin(dependants); };
    table.AfterDelete = [&](TDataSet&) { rowDelete.end(true); };
    std::unique_ptr<vamo::table::CallerTransaction> save;
    bool saveWithDependants = true;
    // Each post builds a fresh caller transaction, runs the dependants in it and attaches it. The
    // reset first drops the one a failed save left behind, which AfterPost never committed.
    table.BeforePost = [&](TDataSet&) {
        save.reset(); // what a failed save left
        if (!saveWithDependants)
            return;
        save = std::make_unique<vamo::table::CallerTransaction>(t.db());
        dependants(save->transaction());
        table.SetCallerTransaction(save.get());
    };
    // Only a successful post reaches this point; it commits the save and drops it.
    table.AfterPost = [&](TDataSet&) {
        if (save)
            save->Commit();
        save.reset();
    };
    // The table still holds the row while the other attachment deletes it, so the next write finds
    // no row.
    const auto goneMeanwhile = [&](int nr) {
        locate(nr);
        other.ExecuteImmediate(QStringLiteral("delete from KST where KSTNR = %1").arg(nr));
    };
    const auto editName = [&](int nr, const QString& name) {
        locate(nr);
        table.Edit();
        table.FieldByName("BEZEICH1").SetAsString(name);
    };
    struct Case {
        const char* what;
        std::function<void()> fail;
    } cases[] = {
        {"a delete of a row deleted meanwhile",
         [&] {
             goneMeanwhile(150);
             EXPECT_THROW(table.Delete(), ERowNotFound);
         }},
        {"a delete refused by an event after its transaction began",
         [&] {
             locate(160);
             // Throwing from BeforeScroll stops the delete after its transaction began. Row 160
             // then stays in the database.
             table.BeforeScroll = [](TDataSet&) { throw EVamo(QStringLiteral("Abgelehnt")); };
             EXPECT_THROW(table.Delete(), EVamo);
             table.BeforeScroll = nullptr;
             EXPECT_EQ(count("select count(*) from KST where KSTNR = 160"), 1);
         }},
        {"a post of a row deleted meanwhile",
         [&] {
             goneMeanwhile(200);
             table.Edit();
             table.FieldByName("BEZEICH1").SetAsString(QStringLiteral("weg"));
             EXPECT_THROW(table.Post(), ERowNotFound);
             table.Cancel();
         }},
    };
    // Each case then saves its own row, 300, 310 and 320, so no case depends on another's save.
    int next = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fail();
        EXPECT_EQ(table.AttachedTransaction(), nullptr);
        EXPECT_EQ(openWriteTransactions(other, attachment), 0);
        EXPECT_EQ(kst(170, "BEZEICH2").value(0).toString(), "Zusatz"); // the dependants' work is gone
        // The next save of another row is stored, and the other operator changes that row at once.
        saveWithDependants = false;
        // BeforePost attaches nothing now, so this post is stored by the table on its own.
        editName(next, QStringLiteral("danach"));
        table.Post();
        saveWithDependants = true;
        EXPECT_EQ(kst(next, "BEZEICH1").value(0).toString(), "danach");
        EXPECT_EQ(openWriteTransactions(other, attachment), 0);
        // With no wait, a lock still held by the table's attachment on this row would make the
        // update fail at once, and EXPECT_NO_THROW would report it.
        TsTransaction otherTr(other, TsTransactionOptions::readCommittedNoWait());
        TsStatement change(other, QStringLiteral("update KST set BEZEICH2 = 'B' where KSTNR = %1").arg(next));
        EXPECT_NO_THROW(change.Execute(otherTr));
        otherTr.Commit();
        next += 10;
    }

    // A transaction attached before the post stays the caller's, who ends it: it refuses the commit.
    saveWithDependants = false;
    // A transaction attached before the post belongs to the caller. After the failure it stays
    // attached, and its commit throws.
    vamo::table::CallerTransaction caller(t.db());
    table.SetCallerTransaction(&caller);
    goneMeanwhile(210);
    table.Edit();
    table.FieldByName("BEZEICH1").SetAsString(QStringLiteral("weg"));
    EXPECT_THROW(table.Post(), ERowNotFound);
    EXPECT_EQ(table.AttachedTransaction(), &caller);
    table.Cancel();
    EXPECT_THROW(caller.Commit(), EVamo);
    // A caller's transaction that goes detaches itself.
    {
        // Destroying a caller transaction detaches it from the table, as the check below confirms.
        vamo::table::CallerTransaction gone(t.db());
        table.SetCallerTransaction(&gone);
    }
    EXPECT_EQ(table.AttachedTransaction(), nullptr);
}

TEST_F(TableWrite, StatementService)
{
    // For a select, ExecSql returns a list: first the column names joined by semicolons, then each
    // value as text.
    const QVariant row = table.ExecSql(QStringLiteral("Select BEZEICH1, PERSONALNR from KST where KSTNR = :NR"),
                                       QStringLiteral("nr"), 300);
    // Two columns give three entries: the name string and two values.
    ASSERT_EQ(row.toList().size(), 3);
    EXPECT_EQ(row.toList()[0].toString(), "BEZEICH1;PERSONALNR");
    EXPECT_EQ(sVarValue(row.toList(), QStringLiteral("BEZEICH1")), "Stelle 300");
    EXPECT_EQ(row.toList()[2], QVariant(QStringLiteral("7"))); // every column as text
    // A select that finds no row gives an invalid QVariant.
    EXPECT_FALSE(table.ExecSql(QStringLiteral("Select BEZEICH1 from KST where KSTNR = 1")).isValid());

    // Several parameters are named in one semicolon-separated string and paired in order with the
    // list's values.
    table.ExecSql(QStringLiteral("Update KST set BEZEICH2 = :B where KSTNR = :NR"), QStringLiteral("NR;B"),
                  QVariantList{310, QStringLiteral("per ExecSql")});
    EXPECT_EQ(kst(310, "BEZEICH2").value(0).toString(), "per ExecSql");
    EXPECT_THROW(table.ExecSql(QStringLiteral("Update KST set KSTNR = 320 where KSTNR = 330")), EDatabaseError);

    TsTable statement;
    statement.SetDatabase(&t.db());
    // A TsTable whose SQL is not a select runs it once through ExecStatement, with its parameters
    // bound.
    statement.SetSQL(QStringLiteral("Delete from KST where KSTNR = :NR"));
    statement.ParamByName(QStringLiteral("NR")).Value = 340;
    statement.ExecStatement();
    EXPECT_EQ(count("select count(*) from KST where KSTNR = 340"), 0);
}

// On a memory table, AskSaveChanges asks nothing in browse state and asks exactly once while a row
// is being inserted.
TEST(AskSaveChanges, AsksOnlyWhileEditing)
{
    TMemTable m;
    m.FieldDefs().Add(QStringLiteral("NR"), ftInteger);
    m.Open();
    m.AppendRecord({1});
    {
        ScriptedAnswers answers;
        // In browse state it returns true without showing a message.
        EXPECT_TRUE(AskSaveChanges(m));
        EXPECT_TRUE(answers.shown().empty());
    }
    struct Case {
        int answer;
        bool result;
        int records;
        TDataSetState after;
    };
    // Yes and No both end the insert and return true. Cancel returns false and leaves the insert
    // open.
    for (const Case& c : {Case{mrYes, true, 2, dsBrowse}, Case{mrNo, true, 2, dsBrowse},
                          Case{mrCancel, false, 2, dsInsert}}) {
        m.Append();
        m.FieldByName(QStringLiteral("NR")).SetValue(2);
        // Each case scripts the answer to its one question. The seam is cleared when the answers
        // object goes out of scope at the end of the iteration.
        ScriptedAnswers answers({c.answer});
        EXPECT_EQ(AskSaveChanges(m), c.result);
        EXPECT_EQ(m.State(), c.after);
        EXPECT_EQ(m.RecordCount(), c.records);
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].key, "STABLE_2356");
        EXPECT_EQ(answers.shown()[0].caption, "Abfrage");
    }
    // Drops the insert that the Cancel case left open.
    m.Cancel();
}

} // namespace
