/*
 * Turns a QTextDocument into text with one line per block. dump walks the blocks and their
 * fragments, asks runFormat for a format key per fragment, and merges consecutive fragments with
 * equal keys into one quoted run. Family, size, weight and slant that a fragment does not set are
 * taken from the document's default font, so two documents compare equal whenever their effective
 * values agree.
 */
#pragma once
// A readable one-line-per-paragraph picture of a document's text and formats, for comparing documents in tests.
// Paragraph: alignment letter (L, C, R, J), then the runs as  family/points[/b][/i][/u][/#rrggbb]"text",
// neighbouring fragments of equal format merged.
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

namespace vamo::text::test {

inline QString runFormat(const QTextCharFormat& f, const QFont& def)
{
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    QString s = families.isEmpty() ? def.family() : families.first();
    // QString::number drops a zero fraction: 10 gives "10" and 8.5 gives "8.5".
    s += u'/' + QString::number(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : def.pointSizeF());
    if (f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold : def.bold())
        s += QLatin1String("/b");
    if (f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : def.italic())
        s += QLatin1String("/i");
    // Underline and colour have no fallback to the default font; a colour appears only when the
    // format sets a foreground brush.
    if (f.fontUnderline())
        s += QLatin1String("/u");
    if (f.foreground().style() != Qt::NoBrush)
        s += u'/' + f.foreground().color().name();
    return s;
}

inline QString dump(const QTextDocument& doc)
{
    QStringList paragraphs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment a = block.blockFormat().alignment();
        QString p = (a & Qt::AlignHCenter) ? QStringLiteral("C")
            : (a & Qt::AlignJustify)       ? QStringLiteral("J")
            : (a & Qt::AlignRight)         ? QStringLiteral("R")
                                           : QStringLiteral("L");
        QString lastFormat, text;
        auto flush = [&] {
            // Empty runs are skipped, so an empty paragraph dumps as its alignment letter alone,
            // e.g. "L".
            if (!text.isEmpty())
                p += u' ' + lastFormat + u'"' + text + u'"';
            text.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString f = runFormat(it.fragment().charFormat(), doc.defaultFont());
            if (f != lastFormat)
                flush();
            lastFormat = f;
            text += it.fragment().text();
        }
        flush();
        paragraphs << p;
    }
    return paragraphs.join(u'\n');
}

} // namespace vamo::text::test
