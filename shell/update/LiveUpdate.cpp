#include "shell/update/LiveUpdate.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/core/WaitCursor.h"
#include "framework/table/Locking.h"
#include "shell/update/HttpGet.h"
#include "shell/update/TInfoThread.h"
#include "shell/update/UpdateSignature.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <filesystem>

namespace vamo::update {

namespace {

void message(const QString& text, const QString& key, const QVariantList& args)
{
    sMessageDlg(QStringLiteral("!O"), ProgTitle(), text, key, args);
}

const QString updateName = QStringLiteral("Update");

// Step 1: the executable's folder must take a file (never the data root: the program lives beside it).
bool writeTest(const QString& folder)
{
    const QString path = vamo::paths::join(folder, updateName);
    QFile file(path);
    QString failure;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("Schreibtest\r\n") < 0 || !file.flush())
        failure = file.errorString();
    file.close();
    if (failure.isEmpty() && !file.remove())
        failure = file.errorString();
    if (failure.isEmpty())
        return true;
    message(QStringLiteral("Sie haben keine Schreibrechte im BRQ-EXE-Verzeichnis!\\n\\nTest mit Datei: %s\\n%s"),
            QStringLiteral("haupt_1185"), {path, failure});
    return false;
}

} // namespace

QStringList otherOperatorSessions(TsDatabase& db, const QString& ownSession)
{
    QStringList lines;
    for (const table::LoggedOnProgram& p : table::loggedOnPrograms(db, ownSession)) {
        const QString when = p.datum.canConvert<QDateTime>() && p.datum.toDateTime().isValid()
            ? p.datum.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
            : p.datum.toString();
        lines << sTranslateFmt(QStringLiteral("\"%s\"%s seit %s an Rechner \"%s\"\\n"), QStringLiteral("Haupt_1201"),
                               {p.bediener, QStringLiteral("\t"), when, p.rechner});
    }
    return lines;
}

QString downloadSignedUpdate(const LiveUpdateContext& c, QString& error, bool& downloadFailed)
{
    downloadFailed = false;
    const QUrl url = downloadUrl(c.settings, c.progName, c.alternativeHost);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        error = QStringLiteral("Das Update-Programm wird nur über https geladen.");
        return {};
    }
    TInfoThread download(url, c.proxy, c.settings.caFile);
    // The program lands in a temporary file beside the executable (same file system: the rename is atomic).
    QTemporaryFile file(vamo::paths::join(c.programFolder, QStringLiteral(".Update-XXXXXX")));
    if (!file.open()) {
        error = file.errorString();
        downloadFailed = true;
        return {};
    }
    if (!download.DownloadUpdate(url, file) || !file.flush()) {
        error = download.ResultText.isEmpty() ? file.errorString() : download.ResultText;
        downloadFailed = true;
        return {};
    }
    const HttpResult manifest =
        httpGet(download.NewRequest(QUrl(url.toString() + QStringLiteral(".manifest")), MaxSignatureSize));
    const HttpResult sig =
        httpGet(download.NewRequest(QUrl(url.toString() + QStringLiteral(".manifest.sig")), MaxSignatureSize));
    QFile keyFile(c.settings.keyFile);
    const QByteArray key = !c.settings.keyFile.isEmpty() && keyFile.open(QIODevice::ReadOnly)
        ? publicKeyBytes(keyFile.read(4096))
        : QByteArray();
    const QByteArray signature = sig.ok() ? signatureBytes(sig.body) : QByteArray();
    if (!manifest.ok() || !sig.ok() || file.size() == 0 || key.isEmpty()
        || !verifySignature(reinterpret_cast<const uchar*>(manifest.body.constData()), manifest.body.size(), signature,
                            key)) {
        error = manifest.ok() && sig.ok() ? QStringLiteral("Die Signatur des Update-Programms ist ungültig.")
                                          : QStringLiteral("Die Signatur des Update-Programms fehlt.");
        return {};
    }
    const QString running = c.programVersion.isEmpty() ? BasisDefs().GetValue(QStringLiteral("PROGVERSION"))
                                                       : c.programVersion;
    error = manifestRefusal(parseUpdateManifest(manifest.body), c.settings.produkt, c.settings.progNr, running,
                            fileSha256(file.fileName()));
    if (!error.isEmpty())
        return {};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString target = vamo::paths::join(c.programFolder, updateName);
    std::error_code ec;
    std::filesystem::rename(file.fileName().toStdString(), target.toStdString(), ec);
    if (ec) {
        error = QString::fromStdString(ec.message());
        return {};
    }
    file.setAutoRemove(false);
    return target;
}

LiveUpdateResult LiveUpdate(const LiveUpdateContext& c, const std::function<bool()>& closeMainWindow)
{
    if (!c.settings.hasHost()) {
        message(QStringLiteral("Für das Live Update ist kein Update-Server eingerichtet."), QStringLiteral("haupt_1180"), {});
        return LiveUpdateResult::NoHost;
    }
    if (!writeTest(c.programFolder))
        return LiveUpdateResult::NotWritable;
    if (c.database) {
        const QStringList others = otherOperatorSessions(*c.database, c.ownSession);
        if (!others.isEmpty()) {
            message(QStringLiteral("Das Liveupdate kann nur durchgeführt werden, wenn Sie der einzige\\nangemeldete "
                                   "Bediener in %s sind.\\n\\nAngemeldete Bediener :\\n\\n%s"),
                    QStringLiteral("haupt_1213"), {ProgTitle(), others.join(QString())});
            return LiveUpdateResult::OtherOperators;
        }
    }
    if (sMessageDlg(QStringLiteral("?JN"), ProgTitle(),
                    QStringLiteral("Wollen Sie das Live Update starten?\\n\\nDas Programm wird dazu beendet und dann die "
                                   "Übertragung gestartet!"),
                    QStringLiteral("haupt_1217"), {})
        != mrYes)
        return LiveUpdateResult::Declined;
    QString program;
    QString error;
    bool downloadFailed = false;
    {
        WaitCursor wait;
        program = downloadSignedUpdate(c, error, downloadFailed);
    }
    if (program.isEmpty()) {
        if (downloadFailed) {
            message(QStringLiteral("Fehler beim download von Update.exe aufgetreten.\\nSystemfehler: %s"),
                    QStringLiteral("haupt_1232"), {error});
            return LiveUpdateResult::DownloadFailed;
        }
        message(QStringLiteral("Das Update-Programm wurde nicht gestartet:\\n%s"), QStringLiteral("haupt_1233"), {error});
        return LiveUpdateResult::Refused;
    }
    if (!closeMainWindow()) {
        QFile::remove(program);
        return LiveUpdateResult::NotClosed;
    }
    if (!QProcess::startDetached(program, {}, c.programFolder)) {
        QFile::remove(program);
        return LiveUpdateResult::StartFailed;
    }
    return LiveUpdateResult::Started;
}

} // namespace vamo::update
