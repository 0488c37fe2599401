#include "converter/run/RunProtocolFile.h"

#include "converter/run/TargetPreparation.h"
#include "framework/core/Codec.h"
#include "framework/core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace vamo::converter {

RunProtocolFile::~RunProtocolFile() { file_.close(); }

bool RunProtocolFile::Begin(const QString& clientFolder, const QString& linesSoFar)
{
    file_.close();
    folder_ = clientFolder;
    file_.setFileName(paths::join(clientFolder, RunningProtocolFileName));
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    // The protocol of the run before no longer describes the client once this run changes it: should this run never
    // end, its work file is the protocol the folder holds.
    QFile::remove(paths::join(clientFolder, ProtocolFileName));
    if (!linesSoFar.isEmpty())
        Append(linesSoFar);
    return true;
}

void RunProtocolFile::Append(const QString& line)
{
    if (!file_.isOpen())
        return;
    file_.write(codec::toWin1252(line + QLatin1Char('\n')));
    file_.flush();
}

void RunProtocolFile::Finish()
{
    if (!file_.isOpen())
        return;
    file_.close();
    const QString final = paths::join(folder_, ProtocolFileName);
    // rename replaces the older protocol in one move where the system can; otherwise it is removed first.
    if (std::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(final).constData()) != 0) {
        QFile::remove(final);
        QFile::rename(file_.fileName(), final);
    }
}

void RunProtocolFile::Close() { file_.close(); }

namespace {

// The last line a work protocol got.
QString lastLineOf(QFile& work)
{
    const QStringList lines = codec::fromWin1252(work.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString last;
    for (qsizetype i = lines.size() - 1; i >= 0 && last.isEmpty(); --i)
        last = lines[i].trimmed();
    return last;
}

// The end line of a run that came to its end.
bool isEndLine(const QString& line)
{
    return line == QStringLiteral("Konvertierung erfolgreich beendet.")
        || line.startsWith(QStringLiteral("Konvertierung mit Fehlern beendet ("));
}

} // namespace

QStringList FinishEndedRuns(const QString& mandantenDir)
{
    QStringList finished;
    const QDir dir(mandantenDir);
    for (const QString& folder : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = dir.filePath(folder);
        QFile work(paths::join(path, RunningProtocolFileName));
        if (!work.open(QIODevice::ReadOnly) || !isEndLine(lastLineOf(work)))
            continue;
        work.close();
        const QString final = paths::join(path, ProtocolFileName);
        QFile::remove(final);
        if (QFile::rename(work.fileName(), final))
            finished << folder;
    }
    return finished;
}

std::vector<BrokenRun> BrokenRuns(const QString& mandantenDir)
{
    std::vector<BrokenRun> runs;
    const QDir dir(mandantenDir);
    const QStringList creations = UnfinishedCreations(mandantenDir);
    for (const QString& folder : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // A creation stopped while its client was put in place: named once, as a creation.
        if (creations.contains(folder))
            continue;
        QFile work(paths::join(dir.filePath(folder), RunningProtocolFileName));
        if (!work.open(QIODevice::ReadOnly))
            continue;
        runs.push_back({folder, false, lastLineOf(work)});
    }
    for (const QString& folder : creations)
        runs.push_back({folder, true, {}});
    return runs;
}

QString BrokenRunsText(const std::vector<BrokenRun>& runs)
{
    QStringList parts;
    for (const BrokenRun& r : runs) {
        if (r.creation) {
            parts << QStringLiteral("Die Neuanlage des Mandanten '%1' wurde abgebrochen; der Mandant wurde nicht "
                                    "angelegt. Bitte starten Sie die Konvertierung erneut.")
                         .arg(r.folder);
            continue;
        }
        // A run that wrote its end line is not broken off: only its protocol stayed a work file (the start could
        // not make it the folder's protocol).
        if (isEndLine(r.lastLine)) {
            parts << QStringLiteral("Die Konvertierung des Mandanten '%1' ist zu Ende gelaufen (%2), ihr Protokoll %3 "
                                    "konnte aber nicht zu %4 umbenannt werden. Bitte benennen Sie es um oder "
                                    "konvertieren Sie den Mandanten erneut.")
                         .arg(r.folder, r.lastLine, RunningProtocolFileName, ProtocolFileName);
            continue;
        }
        QString text = QStringLiteral("Die Konvertierung des Mandanten '%1' wurde abgebrochen").arg(r.folder);
        if (!r.lastLine.isEmpty())
            text += QStringLiteral(" (zuletzt: %1)").arg(r.lastLine);
        text += QStringLiteral(". Der Mandant ist unvollständig. Bitte arbeiten Sie nicht mit ihm, sondern "
                               "konvertieren Sie ihn erneut: Ordnername für Mandant '%1' angeben und die "
                               "Konvertierung starten. Das Protokoll des abgebrochenen Laufs steht in %2.")
                    .arg(r.folder, RunningProtocolFileName);
        parts << text;
    }
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace vamo::converter
