/*
 * Turns the plug-in's parameter text into an ArchiveRequest and a Document back into reply text.
 * decodeLines and lineValue split windows-1252 Name=Value text and pick out values, and
 * parseRequest fills the request from them. refusal checks the request before any store is
 * touched. replyBytes writes the Document's fields as Name=Value lines in the same code page.
 */
#include "plugins/archive/ArchiveExchange.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vamo::archive {

QStringList decodeLines(const QByteArray& bytes)
{
    QStringDecoder dec("windows-1252");
    QString text = dec.decode(bytes);
    // Only CR LF pairs are folded; a lone CR stays inside its line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(u'\n', Qt::SkipEmptyParts);
}

QString lineValue(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // The first line whose trimmed name matches wins. A line starting with '=' (eq 0) or
        // without '=' is skipped. The value is taken as is, so spaces after '=' are kept.
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

ArchiveRequest parseRequest(const QStringList& lines)
{
    ArchiveRequest r;
    r.pfad = lineValue(lines, QStringLiteral("Pfad"));
    r.mandPfad = lineValue(lines, QStringLiteral("MandPfad"));
    r.bedname = lineValue(lines, QStringLiteral("Bedname"));
    // A missing or non-numeric Jahr or LfdNr becomes 0. LfdNr 0 means a new document; Jahr 0 is
    // refused by refusal.
    r.jahr = lineValue(lines, QStringLiteral("Jahr")).trimmed().toInt();
    r.lfdNr = lineValue(lines, QStringLiteral("LfdNr")).trimmed().toInt();
    r.referenz = lineValue(lines, QStringLiteral("Referenz"));
    r.fileName = lineValue(lines, QStringLiteral("FileName"));
    r.betreff = lineValue(lines, QStringLiteral("Betreff"));
    r.stichwort = lineValue(lines, QStringLiteral("Stichwort"));
    // Only exactly "1" counts; any other text, such as "ja", leaves it false.
    r.nurLesen = lineValue(lines, QStringLiteral("NurLesen")).trimmed() == QLatin1String("1");
    return r;
}

QString refusal(const ArchiveRequest& r)
{
    if (r.pfad.isEmpty() || r.mandPfad.isEmpty() || !isBelow(r.pfad, r.mandPfad))
        return QStringLiteral("Der Archivordner \"%1\" liegt nicht im Mandantenordner.").arg(r.pfad);
    if (r.jahr < 1900 || r.jahr > 9999)
        return QStringLiteral("Ungültiges Archivjahr %1.").arg(r.jahr);
    return {};
}

QByteArray replyBytes(const Document& d)
{
    const auto date = [](const QDateTime& t) {
        return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
    };
    // A value keeps to its line.
    const auto line = [](QString v) { return v.replace(u'\r', u' ').replace(u'\n', u' '); };
    const QStringList lines{
        QStringLiteral("LfdNr=") + QString::number(d.lfdNr),
        QStringLiteral("Referenz=") + line(d.referenz),
        QStringLiteral("Betreff=") + line(d.betreff),
        QStringLiteral("Stichwort=") + line(d.stichwort),
        QStringLiteral("KzArt=") + line(d.kzArt),
        QStringLiteral("FileExt=") + d.fileExt,
        QStringLiteral("FileSize=") + QString::number(d.fileSize),
        QStringLiteral("CreateDatum=") + date(d.createDatum),
        QStringLiteral("CreateBed=") + line(d.createBed),
        QStringLiteral("AendDatum=") + date(d.aendDatum),
        QStringLiteral("AendBed=") + line(d.aendBed),
    };
    QStringEncoder enc("windows-1252");
    QByteArray out;
    for (const QString& l : lines)
        out += enc.encode(l + QStringLiteral("\r\n"));
    return out;
}

} // namespace vamo::archive
