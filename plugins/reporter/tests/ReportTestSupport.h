#pragma once
// Helpers of the report tests: parameter texts, definitions on disk and the text of a PDF (pdftotext).
#include "framework/core/Codec.h"
#include "plugins/common/PluginText.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace vamo::report::test {

inline vamo::plugin::Params params(const QStringList& lines)
{
    return vamo::plugin::Params(lines);
}

inline void writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(vamo::codec::toWin1252(text));
}

// The text of a PDF laid out as on the page; empty when pdftotext is missing (the test then fails on content).
inline QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The lines of a text with runs of blanks folded to one, for comparing table rows.
inline QStringList foldedLines(const QString& text)
{
    QStringList out;
    for (const QString& l : text.split(u'\n'))
        if (!l.trimmed().isEmpty())
            out.append(l.simplified());
    return out;
}

} // namespace vamo::report::test
