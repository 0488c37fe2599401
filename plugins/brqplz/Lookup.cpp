/*
 * Reads the lookup lists, which are semicolon-separated windows-1252 files whose first line names
 * the columns, and serves one lookup request. parseLookupRequest reads the call's parameters, and
 * lookupFile locates the list. parseLookupCsv loads it, startRow picks the preselected row, and
 * lookupReply builds the answer from the chosen row and the Return pairs.
 */
#include "plugins/brqplz/Lookup.h"

#include "framework/core/Codec.h"
#include "framework/core/Paths.h"

#include <QPoint>

namespace vamo::lookup {

namespace {

QStringList csvFields(const QString& line)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    // A quote switches quoting on or off anywhere in a field, and a doubled quote inside quotes
    // yields one quote. Semicolons split only outside quotes: a;"b;c";"d""e" gives a, b;c and d"e.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cur += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            out.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.append(cur);
    return out;
}

Pairs pairs(const QString& masked)
{
    Pairs out;
    QString text = vamo::plugin::unmaskSpecial(masked);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        // Names are trimmed and values kept as they are. Lines with nothing before '=' are
        // dropped; order and duplicates are kept.
        if (eq > 0)
            out.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    return out;
}

const QStringList kDialogs{QStringLiteral("POSTLEITZAHLEN"), QStringLiteral("BANKEN"), QString::fromUtf8("LÄNDER"),
                           QStringLiteral("FINANZAMT"), QStringLiteral("ARBEITSAMT")};

} // namespace

int LookupTable::column(const QString& name) const
{
    for (qsizetype i = 0; i < header.size(); ++i)
        if (header[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

LookupTable parseLookupCsv(QByteArrayView bytes)
{
    LookupTable t;
    QString text = vamo::codec::fromWin1252(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    bool first = true;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QStringList f = csvFields(line);
        if (first) {
            for (QString& h : f)
                h = h.trimmed();
            t.header = f;
            first = false;
            continue;
        }
        // Short rows are padded to the header's width; longer rows are kept as they are.
        while (f.size() < t.header.size())
            f.append(QString());
        t.rows.append(f);
    }
    return t;
}

std::optional<LookupRequest> parseLookupRequest(const vamo::plugin::Params& params)
{
    const QString dialog = params.value(QStringLiteral("Dialog")).trimmed().toUpper();
    if (!kDialogs.contains(dialog))
        return std::nullopt;
    LookupRequest r;
    r.dialog = dialog;
    r.start = pairs(params.value(QStringLiteral("Start")));
    r.ret = pairs(params.value(QStringLiteral("Return")));
    bool okLeft = false, okTop = false;
    const int left = params.value(QStringLiteral("Left")).trimmed().toInt(&okLeft);
    const int top = params.value(QStringLiteral("Top")).trimmed().toInt(&okTop);
    // The position is set when either coordinate parses; the other one is then 0.
    if (okLeft || okTop)
        r.position = QPoint(left, top);
    return r;
}

QString lookupFile(const QString& dialog, const QString& clientFolder)
{
    if (!kDialogs.contains(dialog.toUpper()))
        return {};
    QStringList bases;
    if (!clientFolder.isEmpty())
        bases.append(clientFolder);
    // The bases are passed in this order: the client folder when given, then the data root, then
    // the shipped folder.
    bases << vamo::paths::dataRoot() << vamo::paths::shippedDir();
    return vamo::paths::lookup(bases, QStringLiteral("Lexikon/") + dialog.toUpper() + QStringLiteral(".csv"))
        .value_or(QString());
}

int startRow(const LookupTable& table, const Pairs& start)
{
    QList<std::pair<int, QString>> wanted;
    for (const auto& [name, value] : start) {
        const int c = table.column(name);
        // Start pairs that name no column or have a blank value are ignored. If none remain, no
        // row is preselected.
        if (c >= 0 && !value.trimmed().isEmpty())
            wanted.append({c, value.trimmed()});
    }
    if (wanted.isEmpty())
        return -1;
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        bool all = true;
        for (const auto& [c, v] : wanted)
            all = all && table.rows[r].value(c).trimmed().compare(v, Qt::CaseInsensitive) == 0;
        if (all)
            return int(r);
    }
    return -1;
}

QString maskSpecial(const QString& text)
{
    QString s = text;
    // CR LF is replaced first, by two copies of one character, so the text keeps its length. A
    // lone CR or LF stays as it is.
    s.replace(QStringLiteral("\r\n"), QString(2, vamo::codec::win1252Char(0xFF)));
    s.replace(u'\'', vamo::codec::win1252Char(0xFE));
    s.replace(u'"', vamo::codec::win1252Char(0xFB));
    return s;
}

QByteArray lookupReply(const LookupTable& table, int row, const Pairs& ret)
{
    vamo::plugin::Reply reply;
    // An invalid row gives an empty list, and a source naming no column gives an empty value, so
    // every Return pair still yields its line.
    const QStringList& values = table.rows.value(row);
    for (const auto& [target, source] : ret) {
        const int c = table.column(source);
        reply.addLine(target + u'=' + maskSpecial(c < 0 ? QString() : values.value(c)));
    }
    return reply.bytes();
}

} // namespace vamo::lookup
