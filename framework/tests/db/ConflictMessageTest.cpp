// A statement that fails on another operator's work (a row changed or held by a second connection, a key stored
// by it) reaches the operator as a German message naming the record and what to do; the engine's own text is only
// in the message's details and the log.
#include "framework/core/MessageDialog.h"
#include "framework/db/DatabaseConflict.h"
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"
#include "tests/TestApplication.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using vamo::test::TempDatabase;

namespace {

// While an instance lives, every message request is appended to requests and answered with mrOk
// instead of reaching the operator. The destructor clears the seam, so only the failure raised
// inside one loop pass is counted and later tests are not affected.
struct ShownMessages {
    QList<MessageRequest> requests;
    ShownMessages()
    {
        setMessageSeam([this](const MessageRequest& r) {
            requests << r;
            return int(mrOk);
        });
    }
    ~ShownMessages() { setMessageSeam({}); }
};

// A widget whose key handler runs the operator's save; a failure goes to the application's guard.
class SavingWidget : public QWidget {
public:
    // This must be set before a key is sent; an empty std::function throws std::bad_function_call
    // when called.
    std::function<void()> save;

protected:
    // The event's key is ignored, so any key press runs save. The test sends F2 through
    // QCoreApplication::sendEvent, so B's failure leaves through Qt's event delivery rather than
    // through the test body.
    void keyPressEvent(QKeyEvent*) override { save(); }
};

class ConflictMessage : public ::testing::Test {
public:
    // All tables are made through connection a before b_ is attached at the end. Cost centre 3200
    // is the row the update cases compete for. The unique index k_planvor_key over (ktnr, koartnr,
    // periode) is the key the plan cases violate.
    void SetUp() override
    {
        a().ExecuteImmediate(QStringLiteral("create table k_kst (kstnr integer not null primary key, "
                                            "bezeichnung varchar(40))"));
        a().ExecuteImmediate(QStringLiteral("create table k_planvor (ktnr integer not null, koartnr integer not "
                                            "null, periode integer not null, planwert double precision)"));
        a().ExecuteImmediate(
            QStringLiteral("create unique index k_planvor_key on k_planvor (ktnr, koartnr, periode)"));
        a().ExecuteImmediate(QStringLiteral("insert into k_kst values (3200, 'Vertrieb')"));
        // A row whose trigger writes the plan month.
        a().ExecuteImmediate(QStringLiteral("create table k_planeingabe (nr integer not null primary key, ktnr integer)"));
        // The trigger always writes koartnr 4200 and periode 3 for the inserted ktnr. Inserting a
        // k_planeingabe row with ktnr 3100 therefore collides with an existing month 3100/4200/3
        // inside the trigger, not in B's own statement.
        a().ExecuteImmediate(QStringLiteral(
            "create trigger k_planeingabe_ai for k_planeingabe after insert as begin "
            "insert into k_planvor (ktnr, koartnr, periode, planwert) values (new.ktnr, 4200, 3, 1); end"));
        // b_ is a second connection to the same file and plays operator B; a() is operator A.
        b_.Open(t_.path(), vamo::test::embeddedParams());
    }

    TsDatabase& a() { return t_.db(); }
    TsDatabase& b() { return b_; }

    // run binds each map entry by name, then executes in tr. With the default empty map the SQL
    // runs as written, so it must then contain no parameters.
    static void run(TsDatabase& db, TsTransaction& tr, const QString& sql, const QVariantMap& params = {})
    {
        TsStatement st(db, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            st.SetParam(it.key(), it.value());
        st.Execute(tr);
    }

private:
    TempDatabase t_;
    TsDatabase b_;
};

// Each case supplies A's part, B's save and B's transaction options. It also gives the text the
// German message must begin with and a word of the engine's text that must appear in the details,
// compared case-insensitively.
struct ConflictCase {
    const char* name;
    // What operator A has done (its transaction is kept open while B saves), and B's save.
    std::function<void(ConflictMessage&, std::unique_ptr<TsTransaction>& aTr, TsTransaction& bTr)> before;
    std::function<void(ConflictMessage&, TsTransaction& bTr)> save;
    TsTransactionOptions bOptions;
    QString shownStart;
    QString engineWord; // a word of the engine's text
};

TEST_F(ConflictMessage, AnotherOperatorsWorkIsNamedInGermanAndTheEngineTextIsOnlyInTheDetails)
{
    const QString update = QStringLiteral("update k_kst set bezeichnung = :bezeichnung where kstnr = :kstnr");
    const QVariantMap row{{QStringLiteral("kstnr"), 3200}, {QStringLiteral("bezeichnung"), QStringLiteral("B")}};
    const QString plan = QStringLiteral("insert into k_planvor (ktnr, koartnr, periode, planwert) "
                                        "values (:ktnr, :koartnr, :periode, :planwert)");
    const QVariantMap month{{QStringLiteral("ktnr"), 3000},
                            {QStringLiteral("koartnr"), 4200},
                            {QStringLiteral("periode"), 3},
                            {QStringLiteral("planwert"), 7000.0}};
    // Operator A changes cost centre 3200 and keeps the transaction open.
    const auto aHoldsTheRow = [&](ConflictMessage& f, std::unique_ptr<TsTransaction>& aTr, TsTransaction&) {
        // A's update of 3200 stays uncommitted in aTr, so the row is held until the loop destroys
        // aTr after B has failed.
        aTr = std::make_unique<TsTransaction>(f.a());
        run(f.a(), *aTr, update, {{QStringLiteral("kstnr"), 3200}, {QStringLiteral("bezeichnung"), "A"}});
    };
    // Operator A stores March of the plan line 3000/4200.
    const auto aStoresTheMonth = [&](ConflictMessage& f, std::unique_ptr<TsTransaction>&, TsTransaction&) {
        // A commits at once, so B later meets a stored duplicate key rather than a row still held
        // by A.
        TsTransaction tr(f.a());
        run(f.a(), tr, plan, month);
        tr.Commit();
    };
    // Six cases: three where B meets A's changed or held row in k_kst, and three where B writes a
    // key A has already stored.
    const ConflictCase cases[] = {
        {"a row changed and committed since B read it",
         [&](ConflictMessage& f, auto& aTr, TsTransaction& bTr) {
             // B reads 3200 before A changes and commits it, so A's change is newer than B's
             // snapshot and B's later update of the same row fails.
             TsStatement read(f.b(), QStringLiteral("select bezeichnung from k_kst where kstnr = 3200"));
             read.Execute(bTr); // B's snapshot begins
             read.Close();
             TsTransaction tr(f.a());
             run(f.a(), tr, update, {{QStringLiteral("kstnr"), 3200}, {QStringLiteral("bezeichnung"), "A"}});
             tr.Commit();
         },
         [&](ConflictMessage& f, TsTransaction& bTr) { run(f.b(), bTr, update, row); },
         {TsIsolation::Snapshot, true, true, false},
         QStringLiteral("Der Datensatz (Tabelle K_KST, KSTNR 3200) wurde inzwischen von einem anderen Bediener "
                        "geändert oder gelöscht, oder er wird gerade von ihm bearbeitet."),
         QStringLiteral("update conflicts")},
        {"a row another operator changes in an open transaction",
         aHoldsTheRow,
         [&](ConflictMessage& f, TsTransaction& bTr) { run(f.b(), bTr, update, row); },
         TsTransactionOptions::readCommittedNoWait(),
         QStringLiteral("Der Datensatz (Tabelle K_KST, KSTNR 3200) wurde inzwischen von einem anderen Bediener "
                        "geändert oder gelöscht, oder er wird gerade von ihm bearbeitet."),
         QStringLiteral("update conflicts")},
        {"a row read while another operator holds it",
         aHoldsTheRow,
         [&](ConflictMessage& f, TsTransaction& bTr) {
             TsStatement read(f.b(), QStringLiteral("select bezeichnung from k_kst where kstnr = 3200"));
             read.Execute(bTr);
             read.Next();
         },
         {TsIsolation::ReadCommitted, false, false, false},
         QStringLiteral("Der Datensatz wird gerade von einem anderen Bediener bearbeitet."),
         QStringLiteral("read conflicts")},
        {"a key another operator stored (unique index)",
         aStoresTheMonth,
         [&](ConflictMessage& f, TsTransaction& bTr) { run(f.b(), bTr, plan, month); },
         TsTransactionOptions::readCommittedNoWait(),
         QStringLiteral("Ein Datensatz mit diesem Schlüssel (Tabelle K_PLANVOR, KTNR 3000, KOARTNR 4200, PERIODE 3) "
                        "ist bereits vorhanden"),
         QStringLiteral("K_PLANVOR_KEY")},
        {"a key another operator stored, violated by a trigger",
         [&](ConflictMessage& f, auto&, TsTransaction&) {
             TsTransaction tr(f.a());
             QVariantMap other = month;
             other.insert(QStringLiteral("ktnr"), 3100);
             run(f.a(), tr, plan, other);
             tr.Commit();
         },
         [&](ConflictMessage& f, TsTransaction& bTr) {
             run(f.b(), bTr, QStringLiteral("insert into k_planeingabe (nr, ktnr) values (:nr, :ktnr)"),
                 {{QStringLiteral("nr"), 1}, {QStringLiteral("ktnr"), 3100}});
         },
         TsTransactionOptions::readCommittedNoWait(),
         QStringLiteral("Ein Datensatz mit diesem Schlüssel (Tabelle K_PLANVOR) ist bereits vorhanden"),
         QStringLiteral("K_PLANVOR_KEY")},
        {"a primary key another operator stored",
         [&](ConflictMessage& f, auto&, TsTransaction&) {
             TsTransaction tr(f.a());
             // Key 4000 is not among SetUp's rows, so only A's committed insert makes B's insert a
             // duplicate.
             run(f.a(), tr, QStringLiteral("insert into k_kst values (4000, 'A')"));
             tr.Commit();
         },
         [&](ConflictMessage& f, TsTransaction& bTr) {
             run(f.b(), bTr, QStringLiteral("insert into k_kst (kstnr, bezeichnung) values (:kstnr, :bezeichnung)"),
                 {{QStringLiteral("kstnr"), 4000}, {QStringLiteral("bezeichnung"), QStringLiteral("B")}});
         },
         TsTransactionOptions::readCommittedNoWait(),
         QStringLiteral("Ein Datensatz mit diesem Schlüssel (Tabelle K_KST, KSTNR 4000) ist bereits vorhanden"),
         QStringLiteral("PRIMARY or UNIQUE KEY")},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TsTransaction> aTr;
        // B's transaction exists before A acts, which the snapshot case needs so B can take its
        // snapshot inside before().
        TsTransaction bTr(b(), c.bOptions);
        c.before(*this, aTr, bTr);

        // The capture and the program guard are created only after before() has run, so A's work
        // cannot add to the count of shown messages.
        ShownMessages messages;
        const vamo::test::ProgramGuard programGuard; // the failure goes to the programs' guard, which shows it
        SavingWidget widget;
        widget.save = [&] { c.save(*this, bTr); };
        // sendEvent delivers the key press synchronously, so by the next line B's save has already
        // failed and its message has been captured. This happens before B rolls back and A's
        // transaction is released.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &press);
        bTr.Rollback();
        // For cases that opened one, this destroys A's still-open transaction; otherwise aTr is
        // null and reset does nothing.
        aTr.reset();

        // The failure must reach the operator exactly once.
        ASSERT_EQ(messages.requests.size(), 1);
        const MessageRequest& shown = messages.requests.first();
        EXPECT_TRUE(shown.text.startsWith(c.shownStart)) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(QStringLiteral("nicht gespeichert"))) << shown.text.toStdString();
        // None of these English engine words may appear in the shown text, while the case's
        // engineWord must appear in the details.
        for (const char* engine : {"deadlock", "conflict", "duplicate", "violation", "concurrent", "transaction"})
            EXPECT_FALSE(shown.text.contains(QLatin1String(engine), Qt::CaseInsensitive)) << engine;
        EXPECT_TRUE(shown.details.contains(c.engineWord, Qt::CaseInsensitive)) << shown.details.toStdString();

        // The dialog keeps the details behind its "Details" button.
        std::unique_ptr<QDialog> dialog(createMessageDialog(shown));
        // Both widgets are looked up by object name, so renaming "DetailsText" or "Details" in the
        // dialog breaks this check.
        auto* details = dialog->findChild<QPlainTextEdit*>(QStringLiteral("DetailsText"));
        auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("Details"));
        ASSERT_TRUE(details && button);
        // isVisibleTo tests visibility relative to the dialog without showing it on screen.
        EXPECT_FALSE(details->isVisibleTo(dialog.get()));
        button->click();
        EXPECT_TRUE(details->isVisibleTo(dialog.get()));
        EXPECT_EQ(details->toPlainText(), shown.details);
    }
}

TEST(ConflictWording, TheWrittenTableOfAStatement)
{
    // The cases cover leading blanks, lower-case keywords, UPDATE OR INSERT and MERGE. A quoted
    // name keeps its case while unquoted names come back upper-case, and a statement that writes
    // no table gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"update K_KST set x = 1", "K_KST"},
        {"  Insert into k_planvor (a) values (1)", "K_PLANVOR"},
        {"UPDATE OR INSERT INTO K_AUTOBUCH (a) values (1) matching (a)", "K_AUTOBUCH"},
        {"delete from \"Mixed\" where a = 1", "Mixed"},
        {"merge into K_BUCH b using x on 1=1 when matched then delete", "K_BUCH"},
        {"select * from K_KST", ""},
        {"execute procedure BRQ_LOCK20 1", ""},
    };
    for (const auto& [sql, table] : cases)
        EXPECT_EQ(vamo::db::writtenTable(QString::fromUtf8(sql)), QString::fromUtf8(table)) << sql;
}

} // namespace
