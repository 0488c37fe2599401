#pragma once
// TInfoThread: the update check on a thread of its own, and the download of the update program on the caller's
// thread. Started, it asks the update server (GET of URL) and takes the answer, a ZIP archive, apart: the text of
// its entry "brq" becomes ResultText and Success true; any failure's message becomes ResultText. The owner learns
// the end through QThread::finished (on its own thread). Never started, it serves DownloadUpdate.
#include "shell/update/HttpGet.h"
#include "shell/update/ProxySetup.h"

#include <QIODevice>
#include <QThread>
#include <QUrl>

namespace vamo::update {

class TInfoThread : public QThread {
    Q_OBJECT
public:
    // The proxy sources are read by the creator (the settings file is not shared between threads).
    TInfoThread(const QUrl& url, ProxySources proxySources, QString caFile, QObject* parent = nullptr);
    ~TInfoThread() override;

    QUrl URL;
    QString ResultText;
    bool Success = false;
    bool RequestTwice = false;

    // The proxy of the requests; sets RequestTwice.
    ProxyConfig SetupProxy();
    // A request through the proxy, trusting the CA file, at most maxSize bytes of answer.
    HttpRequest NewRequest(const QUrl& url, qint64 maxSize);
    // The thread body: the update-information request.
    void Execute();
    // Downloads url into the device on the caller's thread (at most MaxUpdateSize bytes). False after a failure,
    // which is shown ("Download-Fehler: ...") and kept as ResultText.
    bool DownloadUpdate(const QUrl& url, QIODevice& file);
    // The text of the archive entry "brq" (windows-1252) of a ZIP archive in memory, at most MaxAnswerSize bytes.
    bool ExtractText(const QByteArray& archive, QString& text);

protected:
    void run() override { Execute(); }

private:
    ProxySources proxySources_;
    QString caFile_;
};

} // namespace vamo::update
