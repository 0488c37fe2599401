/*
 * Builds, reads and edits the rows of the calculation tree and the run selection, kept in memory
 * tables whose columns follow ilvFieldNames. defineIlvFields and appendIlvRows fill a table,
 * readIlvRows and writeIlvSelection move rows between a table and a vector by stored position, and
 * ilvRowFromColumns turns one positional column list into a row. The vector functions work on
 * owner and parent links: levels, ancestry and ticking that passes down and up the tree. The last
 * functions build the statement text for the top-level and children tree procedures.
 */
#include "allocation/ilv/IlvTree.h"

#include "framework/data/MemTable.h"
#include "framework/data/Field.h"

#include <QHash>
#include <QRegularExpression>

namespace vamo::allocation {

const QStringList& ilvFieldNames()
{
    // Positions matter: readIlvRows collects values in this order and ilvRowFromColumns reads them
    // by index, so RDETAILINFO must stay at 13 and ebene at 14.
    static const QStringList names = {
        QStringLiteral("owner"),  QStringLiteral("parent"), QStringLiteral("kzberech"), QStringLiteral("funktion"),
        QStringLiteral("nr"),     QStringLiteral("bezeichner"), QStringLiteral("wist"), QStringLiteral("wplan"),
        QStringLiteral("waplan"), QStringLiteral("wstat"),  QStringLiteral("keyval"),   QStringLiteral("kalknr"),
        QStringLiteral("loaded"), QStringLiteral("RDETAILINFO"), QStringLiteral("ebene")};
    return names;
}

void defineIlvFields(TMemTable& table)
{
    // Closing and clearing first lets the same table be redefined on every reload without keeping
    // old fields or records.
    table.Close();
    table.ClearFieldList();
    table.FieldDefs().Clear();
    const auto text = [&](const QString& name, int size) { table.FieldDefs().Add(name, ftString, size); };
    text(QStringLiteral("owner"), 40);
    text(QStringLiteral("parent"), 40);
    text(QStringLiteral("kzberech"), 1);
    text(QStringLiteral("funktion"), 60);
    text(QStringLiteral("nr"), 20);
    text(QStringLiteral("bezeichner"), 60);
    for (const char* amount : {"wist", "wplan", "waplan", "wstat"})
        table.FieldDefs().Add(QString::fromLatin1(amount), ftFloat);
    text(QStringLiteral("keyval"), 60);
    table.FieldDefs().Add(QStringLiteral("kalknr"), ftInteger);
    text(QStringLiteral("loaded"), 1);
    text(QStringLiteral("RDETAILINFO"), 1);
    table.FieldDefs().Add(QStringLiteral("ebene"), ftInteger);
    table.CreateTable();
    table.SetTreeFields(QStringLiteral("owner"), QStringLiteral("parent"));
    table.Open();
}

void appendIlvRows(TMemTable& table, const std::vector<IlvRow>& rows)
{
    // Values are passed by position and must match the field order defined in defineIlvFields.
    for (const IlvRow& r : rows)
        table.AppendRecord({r.owner, r.parent, r.kzberech, r.funktion, r.nr, r.bezeichner, r.wist, r.wplan, r.waplan,
                            r.wstat, r.keyval, r.kalknr, r.loaded, r.detailInfo, r.ebene});
}

std::vector<IlvRow> readIlvRows(TMemTable& table)
{
    std::vector<IlvRow> out;
    // Tree mode is switched off so First/Next visit every stored record, not only the ones the
    // tree shows; the mode and the current record are restored afterwards.
    const bool tree = table.TreeMode();
    const TBookmark mark = table.Bookmark();
    table.SetTreeMode(false);
    table.First();
    while (!table.Eof()) {
        QVariantList v;
        for (const QString& f : ilvFieldNames())
            v << table.FieldByName(f).Value();
        // Table records always carry RDETAILINFO, so the detail-info layout is used.
        out.push_back(ilvRowFromColumns(v, true));
        table.Next();
    }
    table.SetTreeMode(tree);
    // The bookmark is only restored if it still points to a record.
    if (table.BookmarkValid(mark))
        table.GotoBookmark(mark);
    return out;
}

void writeIlvSelection(TMemTable& table, const std::vector<IlvRow>& rows)
{
    const bool tree = table.TreeMode();
    const TBookmark mark = table.Bookmark();
    table.SetTreeMode(false);
    table.First();
    // Rows and records are paired by position, stopping at whichever runs out first, so rows must
    // be in the stored order that readIlvRows returns.
    for (size_t i = 0; i < rows.size() && !table.Eof(); ++i, table.Next()) {
        TField& f = table.FieldByName(QStringLiteral("kzberech"));
        // The comparison uses the trimmed field, and unchanged records are skipped, so only real
        // changes are edited and posted.
        if (f.AsString().trimmed() == rows[i].kzberech)
            continue;
        table.Edit();
        f.SetAsString(rows[i].kzberech);
        table.Post();
    }
    table.SetTreeMode(tree);
    if (table.BookmarkValid(mark))
        table.GotoBookmark(mark);
}

IlvRow ilvRowFromColumns(const QVariantList& c, bool withDetailInfo)
{
    const auto text = [&](int i) { return c.value(i).toString().trimmed(); };
    IlvRow r;
    r.owner = text(0);
    r.parent = text(1);
    r.kzberech = text(2);
    r.funktion = text(3);
    r.nr = text(4);
    r.bezeichner = text(5);
    r.wist = c.value(6).toDouble();
    r.wplan = c.value(7).toDouble();
    r.waplan = c.value(8).toDouble();
    r.wstat = c.value(9).toDouble();
    r.keyval = text(10);
    r.kalknr = c.value(11).toInt();
    r.loaded = text(12);
    // Without RDETAILINFO, ebene moves up one place. For example, a 14-column children result has
    // ebene at index 13.
    if (withDetailInfo) {
        r.detailInfo = text(13);
        r.ebene = c.value(14).toInt();
    } else {
        r.ebene = c.value(13).toInt();
    }
    return r;
}

std::vector<IlvRow> foldDetailRows(const std::vector<IlvRow>& rows)
{
    std::vector<IlvRow> out;
    out.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // The first row is never folded. When several flagged rows follow each other, each one
        // overwrites the same kept row, so the last one wins. Example: funktion "Kostenart", nr
        // "4000" gives "Kostenart 4000", and removing "Kostenart " leaves "4000".
        if (i > 0 && rows[i].detailInfo == QLatin1String("1") && !out.empty()) {
            QString text = rows[i].funktion + QLatin1Char(' ') + rows[i].nr;
            out.back().bezeichner = text.remove(QStringLiteral("Kostenart ")).trimmed();
            continue;
        }
        IlvRow r = rows[i];
        // Kept rows start unticked, whatever the procedure returned.
        r.kzberech.clear();
        out.push_back(std::move(r));
    }
    return out;
}

namespace {

// Linear search that returns the first row with that owner; callers walk chains with it, so their
// cost grows with rows times depth.
int indexOfOwner(const std::vector<IlvRow>& rows, const QString& owner)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].owner == owner)
            return int(i);
    return -1;
}

} // namespace

int ilvLevel(const std::vector<IlvRow>& rows, int index)
{
    int level = 1;
    QString parent = rows[size_t(index)].parent;
    // Parent "0" marks a root, and an owner that is not found also ends the walk; the guard of 100
    // stops cycles. Example: A (parent "0"), B (parent A), C (parent B) gives C level 3.
    for (int guard = 0; guard < 100 && parent != QLatin1String("0"); ++guard) {
        const int p = indexOfOwner(rows, parent);
        if (p < 0)
            break;
        ++level;
        parent = rows[size_t(p)].parent;
    }
    return level;
}

bool isDescendantOf(const std::vector<IlvRow>& rows, int index, int ancestor)
{
    const QString& owner = rows[size_t(ancestor)].owner;
    QString parent = rows[size_t(index)].parent;
    for (int guard = 0; guard < 100; ++guard) {
        if (parent == owner)
            return true;
        const int p = indexOfOwner(rows, parent);
        // Reaching the row itself again means a cycle, so the answer is false instead of looping
        // until the guard runs out.
        if (p < 0 || p == index)
            return false;
        parent = rows[size_t(p)].parent;
    }
    return false;
}

void toggleSelection(std::vector<IlvRow>& rows, int index)
{
    IlvRow& row = rows[size_t(index)];
    // Ticking flips between "1" and empty; the new value is the same for every row this call
    // changes.
    const QString value = row.kzberech == QLatin1String("1") ? QString() : QStringLiteral("1");
    row.kzberech = value;
    const int level = ilvLevel(rows, index);
    if (level <= 2) {
        // Breadth-first over the owners changed so far; the contains check keeps each owner from
        // being queued twice, even when parent links repeat or loop.
        QStringList changed{row.owner};
        for (qsizetype k = 0; k < changed.size(); ++k)
            for (IlvRow& r : rows)
                if (r.parent == changed[k] && !changed.contains(r.owner)) {
                    r.kzberech = value;
                    changed << r.owner;
                }
    }
    // Ancestors change only when ticking at levels 2 or 3; unticking leaves them ticked. The walk
    // stops at the first parent that no row owns, usually the root's "0".
    if ((level == 2 || level == 3) && value == QLatin1String("1")) {
        QString parent = row.parent;
        for (int guard = 0; guard < 100; ++guard) {
            const int p = indexOfOwner(rows, parent);
            if (p < 0)
                break;
            rows[size_t(p)].kzberech = value;
            parent = rows[size_t(p)].parent;
        }
    }
}

std::optional<int> verrtabnrOf(const QString& keyval)
{
    // The pattern is anchored and case-insensitive, and at most nine digits keeps toInt within
    // int. Example: " VERRTABNR=42 " gives 42, while "verrtabnr=42;x" gives nothing.
    static const QRegularExpression re(QStringLiteral("^verrtabnr=(\\d{1,9})$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(keyval.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

ChildrenCall childrenCall(const QString& kzverrech, const QString& kzverteil)
{
    const QString kind = kzverrech.trimmed().toUpper();
    const QString sub = kzverteil.trimmed().toUpper();
    const QStringList tail = {QStringLiteral("kalknr"), QStringLiteral("parent"), QStringLiteral("keyval"),
                              QStringLiteral("vonmonat"), QStringLiteral("bismonat"), QStringLiteral("bedienernr")};
    // An empty sub-kind means no children for every kind except "A", so "Z" also needs a non-empty
    // sub-kind to get past this check.
    if (sub.isEmpty() && kind != QLatin1String("A"))
        return {};
    if (kind == QLatin1String("Z"))
        return {QStringLiteral("brq_vamo_load_ilv_zuschlag"), QStringList{QStringLiteral("verrechnr")} + tail};
    const QStringList account = {QStringLiteral("verrechnr"), QStringLiteral("ktnr"), QStringLiteral("koartnr")};
    if (kind == QLatin1String("A"))
        return {QStringLiteral("brq_vamo_load_ilv_abgrenz"), account + tail};
    if (kind == QLatin1String("R"))
        return {QStringLiteral("BRQ_VA_LOAD_ILV_VERRECH"), account + tail};
    // Kinds not handled above are chosen by sub-kind alone.
    if (sub == QLatin1String("F") || sub == QLatin1String("P"))
        return {QStringLiteral("brq_vamo_load_ilv_verteil"),
                QStringList{QStringLiteral("kzverteil"), QStringLiteral("verteilnr")} + tail};
    if (sub == QLatin1String("L") || sub == QLatin1String("T"))
        return {QStringLiteral("brq_vamo_load_ilv_leistung"),
                QStringList{QStringLiteral("ktnr"), QStringLiteral("refleistnr")} + tail};
    if (sub == QLatin1String("B"))
        return {QStringLiteral("brq_vamo_load_ilv_refber"),
                QStringList{QStringLiteral("kzverteil"), QStringLiteral("verrechnr")} + tail};
    if (sub == QLatin1String("K"))
        return {QStringLiteral("brq_vamo_load_ilv_reftab"),
                QStringList{QStringLiteral("kzverteil"), QStringLiteral("verrechnr")} + tail};
    // An unknown sub-kind returns an empty procedure, which loadChildren treats as having no
    // children.
    return {};
}

QString childrenCallText(const ChildrenCall& call)
{
    QStringList params;
    // Each name becomes a named parameter, for example ":kzverteil,:verteilnr,:kalknr,…", in the
    // order that childrenCall gives.
    for (const QString& p : call.parameters)
        params << QLatin1Char(':') + p;
    return QStringLiteral("select rowner as owner, rparent as parent, rkzberech as kzberech, rfunktion as funktion, "
                          "rnr as nr, rbezeichner as bezeichner, rist as wist, rplan as wplan, raplan as waplan, "
                          "rstat as wstat, rkeyval as keyval, rkalknr as kalknr, rloaded as loaded, rebene as ebene "
                          "from %1(%2)")
        .arg(call.procedure, params.join(QLatin1Char(',')));
}

QString topLevelCallText()
{
    // Unlike the children text, this one selects RDETAILINFO, which is why its rows are read with
    // withDetailInfo true.
    return QStringLiteral("select rowner as owner, rparent as parent,  rkzberech as kzberech, rfunktion as funktion, "
                          "rnr as nr,  rbezeichner as bezeichner,rist as wist, rplan as wplan,  raplan as waplan, "
                          "rstat as wstat, rkeyval as keyval, rkalknr as kalknr,  rloaded as loaded, RDETAILINFO, "
                          "rebene as ebene  from brq_vamo_load_ilv(:von,:bis,\"0\",:BedienerNr) ");
}

} // namespace vamo::allocation
