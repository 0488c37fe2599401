/*
 * Connects to the target database, keeps one shared transaction and three channels, and converts
 * old-format records or staging rows into statement parameters. Each channel holds a layout
 * section, its generated insert, select and modify statements, and cached parameter plans. A
 * record usually passes through PrepareTable, which loads the section and builds SQL from the
 * table's key fields, then RecordExists, then FillParamsFromRecord or MemTableToParams, and
 * finally ExecInsert or ExecUpdate. Channel numbers 1 and 2 pick their own channel, and every
 * other number picks the third. The public steps catch their exceptions, log them through LogError
 * and report failure as false or as an empty result.
 */
#include "converter/data/TDataModule1.h"

#include "framework/core/Codec.h"
#include "framework/data/Field.h"
#include "framework/db/TableCatalog.h"

#include <QRegularExpression>

namespace vamo::converter {

using exchange::LayoutEntry;
using exchange::LayoutSection;
using exchange::OldFieldKind;

namespace {

// Table and column names reach SQL as identifiers: only plain names are accepted.
void checkIdentifier(const QString& name)
{
    // A name must start with a letter and be at most 63 characters long: "K_BASIS" passes, while
    // "1ABC" or "A B" raise EVamo. PrepareTable depends on this check because it puts these names
    // straight into the SQL text.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw EVamo(QStringLiteral("Ungültiger Name \"%1\"").arg(name));
}

QString messageOf(const std::exception& e)
{
    // An EVamo carries its own text; any other exception falls back to what(), decoded from the
    // local 8-bit encoding.
    if (const auto* v = dynamic_cast<const EVamo*>(&e))
        return v->text();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// size must point to an int. It is reset to 0 and set only for string kinds: to the field width
// for Char and Mfe, and to a fixed 13 for KstKtr.
TFieldType stagingFieldType(const exchange::OldFieldType& type, int* size)
{
    *size = 0;
    switch (type.kind) {
    case OldFieldKind::Char:
    case OldFieldKind::Mfe:
        *size = type.width;
        return ftString;
    case OldFieldKind::KstKtr:
        *size = 13;
        return ftString;
    case OldFieldKind::Short:
    case OldFieldKind::Long:
    case OldFieldKind::LfdDat:
        return ftInteger;
    case OldFieldKind::Float:
        return ftFloat;
    case OldFieldKind::Date:
        return ftDate;
    default:
        return ftUnknown;
    }
}

QByteArray OemToAnsiText(const QByteArray& text) { return codec::OemToAnsi(text); }

namespace {

// The base record's months after the fiscal year's end (characters 136-140): "settled up to" (W3) at 141-145 and
// "postings deleted up to" (W4 of KO1, BUCHUNGENAB of K_BASIS) at 146-150, "MM.JJ" each. Entries of the layout
// text that still place them one character earlier (overlapping the year's end) are read at these places.
QStringList withBaseMonthPlaces(QStringList lines)
{
    // Each pair replaces a line prefix. In section KO1, "W3=CHAR16,140,144,rest" becomes
    // "W3=CHAR16,141,145,rest". Matching ignores case, and the replaced line is the trimmed text
    // with the fixed spelling in front.
    const std::pair<const char*, const char*> moved[] = {{"W3=CHAR16,140,144,", "W3=CHAR16,141,145,"},
                                                         {"W4=CHAR16,145,149,", "W4=CHAR16,146,150,"},
                                                         {"BUCHUNGENAB=BRQ_DATE,145,149,", "BUCHUNGENAB=BRQ_DATE,146,150,"}};
    QString section;
    for (QString& line : lines) {
        const QString t = line.trimmed();
        // A header "[KO1.Beginn]" (12 characters) yields mid(1, 3) = "KO1": the 9 dropped
        // characters are '[' and ".Beginn]". The section stays in force until the next header.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QStringLiteral(".Beginn]"), Qt::CaseInsensitive))
            section = t.mid(1, t.size() - 9).toUpper();
        if (section != QLatin1String("KO1") && section != QLatin1String("K_BASIS"))
            continue;
        for (const auto& [from, to] : moved)
            if (t.startsWith(QLatin1String(from), Qt::CaseInsensitive))
                line = QLatin1String(to) + t.mid(int(qstrlen(from)));
    }
    return lines;
}

} // namespace

// The corrected layout is in place before any section is loaded, so every later LoadSection reads
// the moved places.
TDataModule1::TDataModule1() : LayoutLines(withBaseMonthPlaces(exchange::OldFileLayoutLines()))
{
    try {
        buildActivityTable(TA_Zuord, true);
        buildActivityTable(TA_Leistung, false);
    } catch (const std::exception&) {
        // Without them only the activity-type reassignment is missing; the run reports that step's failure.
    }
}

// Closing also rolls back an open transaction and releases the prepared statements before the
// connection goes.
TDataModule1::~TDataModule1() { ForceClose(); }

void TDataModule1::buildActivityTable(TMemTable& table, bool assignment)
{
    // Loading K_LEISTUNG also leaves it as channel 1's section. The extra columns are then
    // appended after the layout's fields.
    BuildMemTableFields(table, QStringLiteral("K_LEISTUNG"));
    // BuildMemTableFields leaves the table open, and the field definitions are changed here only
    // after it is closed.
    table.Close();
    if (assignment) {
        table.FieldDefs().Add(QStringLiteral("LFDNR"), ftAutoInc);
        table.FieldDefs().Add(QStringLiteral("NRAKT"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("NRNEU"), ftInteger);
    }
    table.FieldDefs().Add(QStringLiteral("KZKT"), ftString, 1);
    table.FieldDefs().Add(QStringLiteral("KST"), ftFloat);
    table.FieldDefs().Add(QStringLiteral("KTR"), ftString, 12);
    table.FieldDefs().Add(QStringLiteral("VERRECH"), ftFloat);
    table.ClearFieldList();
    table.CreateTable();
    table.Open();
}

void TDataModule1::ResetActivityTables()
{
    for (TMemTable* t : {&TA_Zuord, &TA_Leistung}) {
        // A row still being inserted or edited is discarded before emptying; an inactive table is
        // left untouched.
        if (t->State() == dsInsert || t->State() == dsEdit)
            t->Cancel();
        if (t->Active())
            t->EmptyTable();
    }
}

// --- connection and transactions

void TDataModule1::Connect()
{
    if (!IBDB.Connected()) {
        // Statements prepared on an earlier connection are dropped before reopening, so none stays
        // bound to a closed connection.
        releaseStatements();
        IBDB.Open(DatabaseName, ConnectParams);
    }
}

void TDataModule1::releaseStatements()
{
    for (Channel& c : channels_)
        for (ChannelStatement* s : {&c.insert, &c.select, &c.modify})
            s->Release();
}

void TDataModule1::ForceClose()
{
    // A failed rollback is ignored so that the close always goes ahead.
    if (IBTR && IBTR->Active()) {
        try {
            IBTR->Rollback();
        } catch (const std::exception&) {
        }
    }
    // The transaction object and the prepared statements are dropped before the connection itself
    // closes.
    IBTR.reset();
    inStep_ = false;
    releaseStatements();
    IBDB.Close();
}

TsTransaction& TDataModule1::Transaction()
{
    Connect();
    // The transaction is created once and reused. Start is called only when it is inactive, so
    // repeated calls join the running transaction.
    if (!IBTR)
        IBTR = std::make_unique<TsTransaction>(IBDB, TsTransactionOptions::readCommittedWrite(), false);
    if (!IBTR->Active())
        IBTR->Start();
    return *IBTR;
}

bool TDataModule1::InTransaction() const { return IBTR && IBTR->Active(); }

void TDataModule1::Commit()
{
    if (InTransaction())
        IBTR->Commit();
}

void TDataModule1::Rollback()
{
    if (InTransaction())
        IBTR->Rollback();
}

void TDataModule1::BeginStep()
{
    Transaction();
    inStep_ = true;
}

void TDataModule1::EndStep(bool success)
{
    // inStep_ is cleared before committing, so the module is out of the step even when Commit or
    // Rollback throws.
    inStep_ = false;
    if (success)
        Commit();
    else
        Rollback();
}

// --- protocol

void TDataModule1::Log(const QString& line)
{
    if (Protocol)
        Protocol(line);
    else
        Lines << line;
}

void TDataModule1::LogError(const QString& line)
{
    ++errors_;
    Log(line);
}

// --- channels and sections

TDataModule1::Channel& TDataModule1::channel(int n) { return channels_[n >= 1 && n <= 2 ? n - 1 : 2]; }
// Channels 1 and 2 map to indexes 0 and 1; every other number, including 0 and 3, maps to index 2.
const TDataModule1::Channel& TDataModule1::channel(int n) const { return channels_[n >= 1 && n <= 2 ? n - 1 : 2]; }

void TDataModule1::SelectChannel(int n)
{
    // The section list follows the selected channel, so a later LoadSection with channel 0 fills
    // this channel.
    current_ = n >= 1 && n <= 2 ? n - 1 : 2;
    sectionChannel_ = current_;
}

void TDataModule1::LoadSection(const QString& section, int n)
{
    // Other numbers, including 0, keep the previously chosen list.
    if (n >= 1 && n <= 3)
        sectionChannel_ = n - 1;
    channels_[sectionChannel_].section = LayoutSection::load(section, LayoutLines);
    // A new generation is started because cached plans point at entries of the section that was
    // just replaced.
    ++planGeneration_;
}

const LayoutSection& TDataModule1::CurrentSection() const { return channels_[sectionChannel_].section; }
const LayoutSection& TDataModule1::Section(int n) const { return channel(n).section; }

void TDataModule1::BuildMemTableFields(TMemTable& table, const QString& section)
{
    LoadSection(section, 1);
    if (table.State() == dsInsert || table.State() == dsEdit)
        table.Cancel();
    table.Close();
    table.FieldDefs().Clear();
    // Only channel 1's list is read here. Entries whose type has no staging field are skipped, and
    // so is a repeated name, so the first entry of a name decides its field.
    for (const LayoutEntry& e : channels_[0].section.entries()) {
        int size = 0;
        const TFieldType type = stagingFieldType(exchange::oldFieldType(e.type), &size);
        if (type != ftUnknown && table.FieldDefs().IndexOf(e.name) < 0)
            table.FieldDefs().Add(e.name, type, size);
    }
    table.ClearFieldList();
    table.CreateTable();
    table.Open();
}

ChannelStatement& TDataModule1::InsertStatement(int n) { return channel(n).insert; }
ChannelStatement& TDataModule1::SelectStatement(int n) { return channel(n).select; }
ChannelStatement& TDataModule1::ModifyStatement(int n) { return channel(n).modify; }
QStringList TDataModule1::KeyColumns(int n) const { return channel(n).keys; }

const std::vector<TDataModule1::ParamPlan>& TDataModule1::plan(Channel& c, const ChannelStatement& statement)
{
    // Plans of an older generation are dropped on each call, because their entry pointers may
    // refer to a section that has since been replaced.
    std::erase_if(c.plans, [this](const StatementPlan& p) { return p.generation != planGeneration_; });
    for (const StatementPlan& p : c.plans)
        if (p.statement == &statement)
            return p.params;
    // For select parameters KEY1 and W3, the plan holds indexes 0 and 1 with the section's entries
    // of those names. The entry is nullptr where the section has no such name, and type and preset
    // are then left at their defaults.
    StatementPlan p{&statement, planGeneration_, {}};
    const QStringList& names = statement.Params();
    for (int i = 0; i < names.size(); ++i) {
        ParamPlan param;
        param.index = i;
        param.entry = c.section.find(names[i]);
        if (param.entry) {
            param.type = exchange::oldFieldType(param.entry->type);
            param.preset = exchange::oldFieldPreset(param.type);
        }
        p.params.push_back(std::move(param));
    }
    c.plans.push_back(std::move(p));
    // The reference stays valid only until the next plan call on this channel, which may erase
    // from or grow c.plans.
    return c.plans.back().params;
}

ChannelStatement& TDataModule1::statementFor(Channel& c, int mode)
{
    // Mode 0 picks insert and mode 1 picks modify. Any other mode keeps the previously chosen
    // statement, or insert when none was chosen yet.
    if (mode == 0)
        currentStatement_ = &c.insert;
    else if (mode == 1)
        currentStatement_ = &c.modify;
    else if (!currentStatement_)
        currentStatement_ = &c.insert;
    return *currentStatement_;
}

// --- statement generation

bool TDataModule1::PrepareTable(const QString& table, int n, const QString& section)
{
    try {
        SelectChannel(n);
        LoadSection(section.isEmpty() ? table : section, n);
        Channel& c = channel(n);
        checkIdentifier(table);
        Connect();
        // The key fields come from the database catalogue for the table, and each one is checked
        // before it is placed in the SQL text.
        const QStringList keys = db::tableKeyFields(IBDB, table);
        QStringList keyTerms;
        for (const QString& k : keys) {
            checkIdentifier(k);
            // A key column the record leaves empty is NULL on both sides: the lookup finds the row it inserted.
            keyTerms << k + QStringLiteral(" is not distinct from :") + k;
        }
        const QString where = keyTerms.join(QStringLiteral(" and "));
        QStringList columns, values, sets;
        for (const LayoutEntry& e : c.section.entries()) {
            checkIdentifier(e.name);
            columns << e.name;
            values << QLatin1Char(':') + e.name;
            // Key columns, compared case-insensitively, are left out of the update's set list.
            if (!keys.contains(e.name, Qt::CaseInsensitive))
                sets << e.name + QStringLiteral(" = :") + e.name;
        }
        // A section without entries yields no statements and leaves the channel's earlier SQL and
        // keys unchanged.
        if (columns.isEmpty())
            return false;
        ++planGeneration_;
        c.table = table;
        c.keys = keys;
        c.insert.SetSql(QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        // A table without keys gets only the insert, and false tells the caller that lookup and
        // update are not available.
        if (keys.isEmpty()) {
            c.select.Clear();
            c.modify.Clear();
            return false;
        }
        c.select.SetSql(QStringLiteral("select * from %1 where %2").arg(table, where));
        if (sets.isEmpty()) {
            // When every column is a key, the update sets the first entry to its own parameter so
            // that the SQL stays valid. For example, keys A and B with entries A and B give
            // "update T set A = :A where ...".
            const QString first = c.section.entries().front().name;
            c.modify.SetSql(QStringLiteral("update %1 set %2 = :%3  where %4 ").arg(table, first, first, where));
        } else {
            c.modify.SetSql(QStringLiteral("update %1 set %2 where %3 ").arg(table, sets.join(QStringLiteral(", ")), where));
        }
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("SQL Generierungsfehler: ") + messageOf(e));
        return false;
    }
}

// --- records

bool TDataModule1::RecordExists(const QByteArray& record, int n)
{
    try {
        SelectChannel(n);
        Channel& c = channel(n);
        // A channel without a select, because its table has no keys, counts as not found.
        if (c.select.IsEmpty())
            return false;
        for (const ParamPlan& p : plan(c, c.select)) {
            const QString& name = c.select.Params()[p.index];
            // Entries with a length are read from the record. Otherwise the insert's assigned
            // value is used, and failing that the type preset, which is invalid when the section
            // has no entry.
            if (p.entry && p.entry->length > 0) {
                c.select.SetParamAt(p.index, exchange::oldFieldParam(record, *p.entry, p.type).value);
            } else if (c.insert.IsAssigned(name)) {
                // A key column that no record fills: the value the insert would write.
                c.select.SetParamAt(p.index, c.insert.Param(name));
            } else {
                c.select.SetParamAt(p.index, p.preset);
            }
        }
        TsTransaction& tr = Transaction();
        TsStatement& select = c.select.Prepared(IBDB);
        select.Execute(tr);
        // Only whether a first row exists matters, so the cursor is closed right after fetching
        // it.
        const bool found = select.Next();
        select.Close();
        return found;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("SQL Selectfehler: ") + messageOf(e));
        return false;
    }
}

bool TDataModule1::fillParams(int n, int mode, bool fromRecord, const ParamValue& value)
{
    try {
        SelectChannel(n);
        Channel& c = channel(n);
        ChannelStatement& s = statementFor(c, mode);
        for (const ParamPlan& p : plan(c, s)) {
            // Parameters with no layout entry keep whatever value they held before.
            if (!p.entry)
                continue;
            // The preset is written before the source is consulted, so an entry the source cannot
            // fill still gets its type's default.
            if (p.preset.isValid())
                s.SetParamAt(p.index, p.preset);
            // A record fills entries with a position and a length; a staging row every entry with a start.
            if (fromRecord ? !p.entry->positioned() : !p.entry->hasStart())
                continue;
            const exchange::OldParam v = value(*p.entry, p.type);
            s.SetParamAt(p.index, v.value);
            // A conversion warning is logged as a plain line and does not raise ErrorCount.
            if (!v.warning.isEmpty())
                Log(v.warning);
        }
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("SQL Konvertfehler 2: ") + messageOf(e));
        return false;
    }
}

bool TDataModule1::FillParamsFromRecord(const QByteArray& record, int n, int mode)
{
    return fillParams(n, mode, true, [&](const LayoutEntry& e, const exchange::OldFieldType& type) {
        return exchange::oldFieldParam(record, e, type);
    });
}

bool TDataModule1::execute(int n, ChannelStatement& statement, bool commit, const QString& failure)
{
    try {
        SelectChannel(n);
        // The statement becomes current before it runs, so CurrentStatement names it even when
        // Execute throws.
        currentStatement_ = &statement;
        TsTransaction& tr = Transaction();
        statement.Execute(IBDB, tr);
        // Inside a step the commit is left to EndStep.
        if (commit && !inStep_)
            Commit();
        return true;
    } catch (const std::exception& e) {
        LogError(failure + messageOf(e));
        return false;
    }
}

bool TDataModule1::ExecInsert(int n, bool commit)
{
    return execute(n, channel(n).insert, commit, QStringLiteral("SQL Insertfehler: "));
}

bool TDataModule1::ExecUpdate(int n, bool commit)
{
    return execute(n, channel(n).modify, commit, QStringLiteral("SQL Updatesfehler: "));
}

void TDataModule1::RecordKeyText(const QByteArray& record, const QString& names, QString& text)
{
    text.clear();
    try {
        QStringList parts;
        for (const LayoutEntry& e : CurrentSection().entries())
            if (e.length > 0 && names.contains(e.name))
                parts << e.name + QLatin1Char('=') + exchange::oldFieldKeyText(record, e);
        text = parts.join(QStringLiteral(", "));
    } catch (const std::exception& e) {
        // Any partly built text is dropped on failure.
        text.clear();
        LogError(QStringLiteral("Fehler: ") + messageOf(e));
    }
}

void TDataModule1::RecordToMemTable(const QByteArray& record, TMemTable& table, int n)
{
    try {
        SelectChannel(n);
        for (const LayoutEntry& e : channel(n).section.entries()) {
            // Entries of zero length have no characters in the record and are not written.
            if (e.length <= 0)
                continue;
            // The row is appended at the first entry that is written, so a section with no
            // positioned entry adds no row.
            if (table.State() != dsInsert && table.State() != dsEdit)
                table.Append();
            table.FieldByName(e.name).SetValue(exchange::oldFieldStagingValue(record, e));
        }
        // The row is posted once, after all of its fields are set.
        if (table.State() == dsInsert || table.State() == dsEdit)
            table.Post();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Fehler: ") + messageOf(e));
    }
}

bool TDataModule1::MemTableToParams(TMemTable& table, int n, int mode)
{
    return fillParams(n, mode, false, [&](const LayoutEntry& e, const exchange::OldFieldType&) {
        return exchange::stagingToParam(table.FieldByName(e.name).Value(), e);
    });
}

QString TDataModule1::ParamAssignText() const
{
    // The select comes from the channel last set by SelectChannel, and values that were never set
    // print as empty text.
    const ChannelStatement& s = channels_[current_].select;
    QString text;
    for (const QString& name : s.Params())
        text += QLatin1Char(' ') + name + QLatin1Char('=') + s.Param(name).toString();
    return text;
}

} // namespace vamo::converter
