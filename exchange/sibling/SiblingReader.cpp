/*
 * Reads a sibling product's postings over the second connection held in SiblingReadContext.
 * ReadSibling picks the product's reader, which connects with the client's login, reads and checks
 * the version row and runs the product's statement with bound arguments. copyRows then redefines
 * the target from the open statement and fills the mapping table. The Morva reader closes the
 * connection on success and on failures after connecting. Teska and Quila leave work pending in
 * ctx.transaction, which connect and endTransaction roll back when it is still open.
 */
#include "exchange/sibling/SiblingReader.h"

#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/ColumnFieldType.h"

namespace vamo::exchange::sibling {

namespace {

[[noreturn]] void fail(const KeyedText& text, const QString& reason = {})
{
    // The translated text comes first; a reason, when given, follows on its own line.
    const QString message = sTranslate(text.text, text.key);
    throw EVamo(reason.isEmpty() ? message : message + QLatin1Char('\n') + reason);
}

// Drops an open transaction of the connection (rolled back).
void endTransaction(SiblingReadContext& ctx)
{
    if (ctx.transaction && ctx.transaction->Active())
        ctx.transaction->Rollback();
    // The pointer is reset even when the transaction was no longer active, so ctx.transaction is
    // null afterwards.
    ctx.transaction.reset();
}

void connect(SiblingProduct product, SiblingReadContext& ctx, const QString& databaseName, bool closeFirst)
{
    const ProductTexts& texts = productTexts(product);
    // A transaction left by an earlier Teska or Quila read is rolled back before reconnecting, so
    // its marks or procedure work are dropped, not kept.
    endTransaction(ctx);
    // Teska and Quila close the connection first; if it is still connected afterwards, the read
    // stops instead of reusing it.
    if (closeFirst) {
        ctx.connection.Close();
        if (ctx.connection.Connected())
            throw EVamo(sTranslate(QStringLiteral("Datenbank Fehler.\\nLetzte Aktion nich korrekt abgeschlossen!"),
                                   QStringLiteral("kimpexp_981")));
    }
    // The client connection's login goes only to this computer's engine or to the client database's server.
    const QString refused = foreignHostReason(databaseName, ctx.client.DatabaseName());
    // The host check runs before Open, so a database on a foreign host is refused before the
    // client's user and password are handed over.
    if (!refused.isEmpty())
        fail(texts.openFailed, refused);
    TsConnectParams params;
    params.user = ctx.client.params().user;
    params.password = ctx.client.params().password;
    try {
        // The engine's message is kept below the product's open failure text.
        ctx.connection.Open(databaseName, params);
    } catch (const EVamo& e) {
        fail(texts.openFailed, e.text());
    }
    if (!ctx.connection.Connected())
        fail(texts.openFailed);
}

// The version text of the product's "VI" row; null when there is none.
QString readVersion(SiblingProduct product, SiblingReadContext& ctx)
{
    // The version is read in its own read-only transaction, committed before the product's
    // statement begins. A missing row or a null value gives a null text.
    TsTransaction tr(ctx.connection, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(ctx.connection, versionStatement());
    st.SetParam(0, productTexts(product).code);
    st.Execute(tr);
    QString version;
    if (st.Next())
        version = st.IsNull(0) ? QString() : st.Value(0).toString().trimmed();
    st.Close();
    tr.Commit();
    return version;
}

void checkVersion(SiblingProduct product, const QString& version)
{
    // An empty version and a version below the product's least accepted one raise different
    // messages.
    if (version.isEmpty())
        fail(productTexts(product).noVersion);
    if (!versionAccepted(product, version))
        fail(productTexts(product).refused);
}

void bind(TsStatement& st, const QVariantList& values)
{
    // Parameters are bound by position in list order, so each argument list must follow its
    // statement's placeholders.
    for (int i = 0; i < values.size(); ++i)
        st.SetParam(i, values[i]);
}

// Redefines the target by the mapping, fills the mapping table and copies every row of the open statement.
void copyRows(SiblingProduct product, TsStatement& st, TDataSet& target, TMemTable& mapping)
{
    const std::vector<SiblingMappingLine>& lines = siblingMapping(product);
    std::vector<int> columns;
    // Every mapped column is looked up before the mapping table or the target is touched, so a
    // missing column leaves both as they were.
    for (const SiblingMappingLine& line : lines) {
        const int c = st.ColumnIndex(line.source);
        if (c < 0)
            throw EDatabaseError(QStringLiteral("Feld '%1' nicht gefunden").arg(line.source));
        columns.push_back(c);
    }
    if (mapping.Active())
        mapping.Close();
    mapping.Open();
    mapping.EmptyTable();
    if (target.Active())
        target.Close();
    target.ClearFieldList();
    target.FieldDefs().Clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto [type, size] = vamo::table::fieldTypeOf(st.ColumnTypeOf(columns[i]));
        // A text column with a size of 1 or more gives that size, e.g. 20. Any other column takes
        // its line's default width, e.g. 12.
        const int autolen = type == ftString && size >= 1 ? size : lines[i].defaultWidth;
        mapping.AppendRecord({lines[i].source, autolen, lines[i].target});
        // Only text and BCD fields get a size; other types are defined with 0.
        target.FieldDefs().Add(lines[i].source, type, type == ftString || type == ftBCD ? size : 0);
    }
    target.Open();
    QVariantList row;
    row.reserve(qsizetype(columns.size()));
    // Values go in mapping order, one target record per statement row; the target is left on its
    // first record.
    while (st.Next()) {
        row.clear();
        for (int c : columns)
            row.append(st.Value(c));
        target.AppendRecord(row);
    }
    target.First();
}

void readMorva(const QString& databaseName, TDataSet& target, TMemTable& mapping, int from, int to,
               SiblingReadContext& ctx)
{
    connect(SiblingProduct::Morva, ctx, databaseName, false);
    // A failure after connecting closes the connection before rethrowing, and success closes it
    // too, so no transaction of this read stays open.
    try {
        checkVersion(SiblingProduct::Morva, readVersion(SiblingProduct::Morva, ctx));
        TsTransaction tr(ctx.connection, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(ctx.connection, morvaStatement());
        bind(st, morvaArguments(from, to, ctx.fiscalYear, ctx.settings));
        st.Execute(tr);
        copyRows(SiblingProduct::Morva, st, target, mapping);
        st.Close();
        tr.Commit();
    } catch (...) {
        ctx.connection.Close();
        throw;
    }
    ctx.connection.Close();
}

void readTeska(const QString& databaseName, TDataSet& target, TMemTable& mapping, int from, int to,
               SiblingReadContext& ctx)
{
    connect(SiblingProduct::Teska, ctx, databaseName, true);
    checkVersion(SiblingProduct::Teska, readVersion(SiblingProduct::Teska, ctx));
    {
        // The select reads every row of the period, also rows marked by an earlier run. Its
        // transaction is committed before the marking starts.
        TsTransaction tr(ctx.connection, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(ctx.connection, teskaSelectStatement());
        bind(st, {from, to});
        st.Execute(tr);
        copyRows(SiblingProduct::Teska, st, target, mapping);
        st.Close();
        tr.Commit();
    }
    // The marks wait in the open transaction: the posting import commits them after its own postings, a check
    // run, a failure or a cancel rolls them back.
    ctx.transaction = std::make_unique<TsTransaction>(ctx.connection);
    try {
        // A failure of the update rolls back and clears ctx.transaction, so no marks stay pending.
        TsStatement mark(ctx.connection, teskaMarkStatement());
        bind(mark, {ctx.operatorName, ctx.now, from, to});
        mark.Execute(*ctx.transaction);
        mark.Close();
    } catch (...) {
        endTransaction(ctx);
        throw;
    }
}

void readQuila(const QString& databaseName, TDataSet& target, TMemTable& mapping, int from, int to,
               SiblingReadContext& ctx)
{
    connect(SiblingProduct::Quila, ctx, databaseName, true);
    const QString version = readVersion(SiblingProduct::Quila, ctx);
    // The version is logged before it is checked, so a refused version still shows in the log.
    ctx.log << sTranslateFmt(QStringLiteral("QuiLa-Version: %s"), QStringLiteral("kimpexp_784"), {version});
    checkVersion(SiblingProduct::Quila, version);
    {
        TsTransaction tr(ctx.connection, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(ctx.connection, procedureCountStatement());
        st.SetParam(0, kQuilaProcedure);
        st.Execute(tr);
        // The procedure counts as present only when the query returns a row with a count above
        // zero.
        const bool present = st.Next() && st.Value(0).toLongLong() > 0;
        st.Close();
        tr.Commit();
        if (!present)
            fail({QStringLiteral("Die QuiLa-Datenbank verfügt nicht über die notwendige Procedure um die Daten "
                                 "aufzubereiten!"),
                  QStringLiteral("kimpexp_1159")});
    }
    const QuilaCall call = quilaArguments(from, to, ctx.fiscalYear, ctx.settings);
    // Quila's statement runs in ctx.transaction, which is not committed here and stays open for
    // the posting import's end step.
    ctx.transaction = std::make_unique<TsTransaction>(ctx.connection);
    try {
        TsStatement st(ctx.connection, quilaStatement());
        bind(st, call.arguments);
        st.Execute(*ctx.transaction);
        copyRows(SiblingProduct::Quila, st, target, mapping);
        st.Close();
    } catch (...) {
        endTransaction(ctx);
        throw;
    }
    // The argument log lines are added only after the rows were read without failure.
    ctx.log << call.logLines;
}

} // namespace

void ReadSibling(SiblingProduct product, const QString& databaseName, TDataSet& target, TMemTable& mapping,
                 int fromMonat, int toMonat, SiblingReadContext& context)
{
    // A product value outside the three cases reads nothing and raises nothing.
    switch (product) {
    case SiblingProduct::Morva:
        readMorva(databaseName, target, mapping, fromMonat, toMonat, context);
        return;
    case SiblingProduct::Teska:
        readTeska(databaseName, target, mapping, fromMonat, toMonat, context);
        return;
    case SiblingProduct::Quila:
        readQuila(databaseName, target, mapping, fromMonat, toMonat, context);
        return;
    }
}

} // namespace vamo::exchange::sibling
