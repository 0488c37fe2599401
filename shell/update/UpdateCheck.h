#pragma once
// The update check of the main window: started at the first logon when the operator wants it and the days since
// the last successful check have passed (LeseLiveUpdate), its end on the main thread (BRQLive_Prog) writing the
// version file Design/<ProgName>_Version.txt of the data root, the desktop's link and short text
// (AnzeigeLiveText) and the click on the link (LA_LinkMouseDown). Closing the window stops a running check.
#include "shell/update/ProxySetup.h"
#include "shell/update/UpdateSettings.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;

namespace vamo::update {

class TInfoThread;

struct UpdateCheckSetup {
    QString dataRoot;        // the version file's folder Design lies there
    QString progName;
    UpdateSettings settings; // from the shipped folder
    std::function<ProxySources()> proxySources;
    std::function<bool(const QUrl&)> openUrl; // the desktop's opener of links and pages
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    UpdateCheck(UpdateCheckSetup setup, QLabel* link, QLabel* text, QObject* parent = nullptr);
    ~UpdateCheck() override;

    QString versionFile() const;

    // Starts the check thread when liveUpdate is "1", an update host is set and a check is due; true when started.
    bool LeseLiveUpdate(const QString& liveUpdate, const QString& liveTage, const QString& programVersion);
    // The end of the check: the answer becomes the version file, or its failure the desktop text.
    void BRQLive_Prog(const QString& programVersion);
    // The desktop's link and text from the version file.
    void AnzeigeLiveText(const QString& programVersion);
    // A click on the link: the page of "VersionInfo.html" (left button) or the link itself.
    void LA_LinkMouseDown(Qt::MouseButton button);

    // The running check, if any.
    TInfoThread* running() const;
    // Cancels a running check and waits for its end at most timeoutMs; true when no check runs any more.
    bool stop(int timeoutMs = 1000);

signals:
    // The check ended and its result is on the desktop.
    void checkEnded();

private:
    UpdateCheckSetup setup_;
    QLabel* link_;
    QLabel* text_;
    QPointer<TInfoThread> thread_;
    QString programVersion_;
};

} // namespace vamo::update
