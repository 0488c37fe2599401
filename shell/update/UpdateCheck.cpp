/*
 * Runs the main window's update check. LeseLiveUpdate decides whether a check is due and starts a
 * TInfoThread, and that thread's finished signal brings control back to this object's thread in
 * BRQLive_Prog. On success the answer becomes the version file, and the labels are refreshed from
 * that file through AnzeigeLiveText; on failure the thread's message goes into the text label.
 * thread_ is set when a check starts and cleared when its end is handled or when stop joins it,
 * and while it is set no second check can start.
 */
#include "shell/update/UpdateCheck.h"

#include "admin/logon/NameValueFile.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "shell/update/LiveVersion.h"
#include "shell/update/TInfoThread.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace vamo::update {

namespace {

// A missing or unreadable file reads as no lines, so the due test and the desktop text treat it
// like an empty version file.
QStringList readLines(const QString& path) { return logon::ReadLinesFile(path).value_or(QStringList()); }

} // namespace

UpdateCheck::UpdateCheck(UpdateCheckSetup setup, QLabel* link, QLabel* text, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), link_(link), text_(text)
{
}

UpdateCheck::~UpdateCheck() { stop(1000); }

TInfoThread* UpdateCheck::running() const { return thread_; }

QString UpdateCheck::versionFile() const
{
    // The file lies in the Design folder below the data root and is named after the program;
    // progName "Kasse" gives Kasse_Version.txt.
    return vamo::paths::join(vamo::paths::join(setup_.dataRoot, QStringLiteral("Design")),
                             setup_.progName + QStringLiteral("_Version.txt"));
}

bool UpdateCheck::LeseLiveUpdate(const QString& liveUpdate, const QString& liveTage, const QString& programVersion)
{
    // Only the exact text "1" enables the check, so "0" and "" are both off; a set thread_ means a
    // check is still running and blocks a second one.
    if (liveUpdate != QLatin1String("1") || !setup_.settings.hasHost() || thread_)
        return false;
    // The version file's lines and the configured days are weighed against today's date;
    // setup_.now lets tests fix that date.
    if (!checkDue(readLines(versionFile()), liveTage, setup_.now().date()))
        return false;
    // Kept in a member because the finished lambda passes it to BRQLive_Prog later.
    programVersion_ = programVersion;
    auto* thread = new TInfoThread(checkUrl(setup_.settings, programVersion),
                                   setup_.proxySources ? setup_.proxySources() : ProxySources{}, setup_.settings.caFile);
    // Set before start so the guard above sees it at once; as a QPointer it turns null by itself
    // if the thread object is destroyed.
    thread_ = thread;
    // The end event first, then the thread frees itself (both queued to this thread in that order).
    connect(thread, &QThread::finished, this, [this] { BRQLive_Prog(programVersion_); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}

void UpdateCheck::BRQLive_Prog(const QString& programVersion)
{
    // Taking and clearing thread_ first means a finished event that arrives after stop, or a
    // second call, finds nothing and returns; the thread object is freed by its deleteLater
    // connection, not here.
    TInfoThread* thread = thread_;
    thread_ = nullptr;
    if (!thread)
        return;
    if (thread->Success) {
        const QStringList lines = versionFileAfterCheck(thread->ResultText, setup_.now());
        try {
            // Creates the Design folder, which a new data root may not have yet.
            QDir().mkpath(QFileInfo(versionFile()).path());
            logon::WriteLinesFileIfChanged(versionFile(), lines);
        } catch (const EVamo& e) {
            if (text_)
                text_->setText(e.text());
            emit checkEnded();
            return;
        }
        AnzeigeLiveText(programVersion);
    } else if (text_) {
        text_->setText(thread->ResultText);
    }
    emit checkEnded();
}

void UpdateCheck::AnzeigeLiveText(const QString& programVersion)
{
    // Both labels come from the file rather than from the answer, so they show whatever the last
    // successful check wrote.
    const DesktopText shown = desktopText(readLines(versionFile()), programVersion);
    if (link_)
        link_->setText(shown.link);
    if (text_)
        text_->setText(shown.text);
}

void UpdateCheck::LA_LinkMouseDown(Qt::MouseButton button)
{
    const QStringList page = versionInfoSection(readLines(versionFile()));
    const QString title = BasisDefs().GetValue(QStringLiteral("ProgTitle"));
    bool opened = false;
    QString key;
    // Falls back to the link when the VersionInfo section is empty or whitespace only, or when any
    // button other than the left one is pressed.
    if (page.join(QString()).trimmed().isEmpty() || button != Qt::LeftButton) {
        key = QStringLiteral("haupt_1372");
        // Only web addresses open from the link text.
        if (const auto url = linkTarget(link_ ? link_->text() : QString()))
            opened = setup_.openUrl && setup_.openUrl(*url);
    } else {
        key = QStringLiteral("haupt_1362");
        // The page sits beside the version file under the same base name;
        // .../Design/Kasse_Version.txt gives .../Design/Kasse_Version.html.
        const QString html = QFileInfo(versionFile()).path() + QLatin1Char('/') + QFileInfo(versionFile()).completeBaseName()
            + QStringLiteral(".html");
        try {
            logon::WriteLinesFileIfChanged(html, page);
            opened = setup_.openUrl && setup_.openUrl(QUrl::fromLocalFile(html));
        } catch (const EVamo&) {
            // A write failure counts as not opened and leads to the message below.
            opened = false;
        }
    }
    if (!opened)
        sMessageDlg(QStringLiteral("!O"), title, QStringLiteral("Internet Explorer kann nicht gestartet werden."), key, {});
}

bool UpdateCheck::stop(int timeoutMs)
{
    TInfoThread* thread = thread_;
    if (!thread)
        return true;
    thread->requestInterruption();
    // On timeout thread_ stays set, so the check still counts as running and its finished event
    // still reaches BRQLive_Prog.
    if (!thread->wait(QDeadlineTimer(timeoutMs)))
        return false;
    // Ended: its end event no longer matters (the window closes).
    thread_ = nullptr;
    disconnect(thread, nullptr, this, nullptr);
    delete thread;
    return true;
}

} // namespace vamo::update
