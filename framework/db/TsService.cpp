#include "framework/db/TsService.h"

#include "framework/core/Codec.h"
#include "framework/db/ConnectDpb.h"
#include "framework/db/FbClient.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QThread>

using namespace Firebird;
using vamo::db::fb::call;
using vamo::db::fb::Status;

TsService::~TsService()
{
    Detach();
}

void TsService::Attach(const QString& serverName, const QString& user, const QString& password)
{
    Detach();
    vamo::db::fb::Xpb spb(IXpbBuilder::SPB_ATTACH);
    if (!user.isEmpty())
        spb.string(isc_spb_user_name, vamo::codec::toWin1252(user));
    if (!password.isEmpty())
        spb.string(isc_spb_password, vamo::codec::toWin1252(password));
    // The names of the actions' databases and archives are UTF-8 (engineFileName), and so is the server's output.
    spb.tag(isc_spb_utf8_filename);
    const QByteArray name =
        serverName.isEmpty() ? QByteArray("service_mgr") : vamo::codec::toWin1252(serverName) + ":service_mgr";
    svc_ = call([&](Status& st) {
        return vamo::db::fb::provider()->attachServiceManager(&st, name.constData(), spb.length(), spb.buffer());
    });
}

void TsService::Detach()
{
    if (!svc_)
        return;
    IService* s = svc_;
    svc_ = nullptr;
    try {
        Status st;
        s->detach(&st);
        s = nullptr;
    } catch (const FbException&) {
    }
    if (s)
        s->release();
}

QByteArray TsService::query(unsigned char item)
{
    if (!svc_)
        throw EDatabaseError(QStringLiteral("Service nicht aktiv"));
    QByteArray buf(32000, '\0'); // the length travels as a 16-bit number
    call([&](Status& st) {
        svc_->query(&st, 0, nullptr, 1, &item, unsigned(buf.size()), reinterpret_cast<unsigned char*>(buf.data()));
    });
    return buf;
}

namespace {
int word(const QByteArray& b, int at)
{
    return int(quint8(b[at])) | (int(quint8(b[at + 1])) << 8);
}
QString stringItem(const QByteArray& b, unsigned char item)
{
    if (b.isEmpty() || quint8(b[0]) != item)
        return {};
    const int len = word(b, 1);
    return vamo::db::fb::fromEngineText(QByteArrayView(b.constData() + 3, len));
}
} // namespace

QString TsService::SecurityDatabase()
{
    return stringItem(query(isc_info_svc_user_dbpath), isc_info_svc_user_dbpath);
}

QString TsService::ServerVersion()
{
    return stringItem(query(isc_info_svc_server_version), isc_info_svc_server_version);
}

QStringList TsService::AttachedDatabases()
{
    const QByteArray b = query(isc_info_svc_svr_db_info);
    QStringList out;
    if (b.isEmpty() || quint8(b[0]) != isc_info_svc_svr_db_info)
        return out;
    int i = 1;
    while (i < b.size()) {
        const quint8 tag = quint8(b[i++]);
        if (tag == isc_info_flag_end || tag == isc_info_end)
            break;
        if (tag == isc_spb_num_att || tag == isc_spb_num_db) {
            i += 4;
        } else if (tag == isc_spb_dbname) {
            const int len = word(b, i);
            out.append(vamo::db::fb::fromEngineText(QByteArrayView(b.constData() + i + 2, len)));
            i += 2 + len;
        } else {
            break;
        }
    }
    return out;
}

void TsService::runAction(const unsigned char* spb, unsigned length, const char* finished,
                          const ProgressLine& progress)
{
    startAction(spb, length);
    // The next action of this attachment may start only when this one has ended.
    struct Ended {
        TsService& svc;
        ~Ended()
        {
            try {
                svc.waitForAction();
            } catch (...) {
            }
        }
    } ended{*this};
    // The verbose output, line by line, until the server reports no more. A failure may come back as the error of
    // a query, as an "ERROR:" line, or only as a missing last line (a cut archive ends a restore early without
    // either): the action has worked only when its closing line came.
    const unsigned char item = isc_info_svc_line;
    QByteArray buf(8192, '\0');
    QString lastError;
    QString lastLine;
    bool done = false;
    for (;;) {
        call([&](Status& st) {
            svc_->query(&st, 0, nullptr, 1, &item, unsigned(buf.size()), reinterpret_cast<unsigned char*>(buf.data()));
        });
        if (quint8(buf[0]) != isc_info_svc_line)
            break;
        const int len = word(buf, 1);
        if (len == 0)
            break;
        const QString line = vamo::db::fb::fromEngineText(QByteArrayView(buf.constData() + 3, len));
        if (line.contains(QLatin1String("ERROR:")))
            lastError = line;
        if (line.contains(QLatin1String(finished)))
            done = true;
        lastLine = line.trimmed();
        if (progress)
            progress(line);
    }
    if (!lastError.isEmpty())
        throw EDatabaseError(lastError.trimmed());
    if (finished && !done)
        throw EDatabaseError(QStringLiteral("Vorzeitig beendet nach: %1").arg(lastLine));
}

void TsService::startAction(const unsigned char* spb, unsigned length)
{
    if (!svc_)
        throw EDatabaseError(QStringLiteral("Service nicht aktiv"));
    // Once an action has failed, every query of the attachment answers with its error, so the end of the action
    // cannot be awaited there; its thread may still be winding down when the next action starts, which the server
    // refuses ("service is currently busy"). This attachment runs one action at a time, so it is ours: wait for it.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            call([&](Status& st) { svc_->start(&st, length, spb); });
            return;
        } catch (const EDatabaseError& e) {
            if (!e.hasGdsCode(isc_svc_in_use) || waited.elapsed() >= 60000)
                throw;
        }
        QThread::msleep(5);
    }
}

void TsService::waitForAction()
{
    // An action without output (a property change) can still run when its output has ended; a start meanwhile
    // is refused ("service is currently busy").
    const unsigned char item = isc_info_svc_running;
    QByteArray buf(16, '\0');
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        try {
            call([&](Status& st) {
                svc_->query(&st, 0, nullptr, 1, &item, unsigned(buf.size()), reinterpret_cast<unsigned char*>(buf.data()));
            });
        } catch (const EDatabaseError&) {
            return; // the action has failed (reported by its own query); the next start waits for its end
        }
        if (quint8(buf[0]) != isc_info_svc_running || (word(buf, 1) | (word(buf, 3) << 16)) == 0)
            return;
        QThread::msleep(5);
    }
}

void TsService::ShutDown(const QString& database, Shutdown mode, Others others)
{
    vamo::db::fb::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_properties);
    spb.string(isc_spb_dbname, vamo::db::fb::engineFileName(database));
    spb.byte(isc_spb_prp_shutdown_mode, mode == Shutdown::Full ? isc_spb_prp_sm_full : isc_spb_prp_sm_single);
    // Without waiting: forced, the others' attachments end; refused, the shutdown fails while one is there.
    spb.integer(others == Others::End ? isc_spb_prp_force_shutdown : isc_spb_prp_attachments_shutdown, 0);
    runAction(spb.buffer(), spb.length(), nullptr, {});
}

bool TsService::BringOnline(const QString& database)
{
    vamo::db::fb::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_properties);
    spb.string(isc_spb_dbname, vamo::db::fb::engineFileName(database));
    spb.byte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
    try {
        runAction(spb.buffer(), spb.length(), nullptr, {});
    } catch (const EDatabaseError& e) {
        if (e.hasGdsCode(isc_bad_shutdown_mode)) // the database is online: there is no mode to leave
            return false;
        throw;
    }
    return true;
}

bool TsService::RefusedWhileInUse(const EDatabaseError& e)
{
    return e.hasGdsCode(isc_shutfail) || e.hasGdsCode(isc_shutdown) || e.hasGdsCode(isc_shutinprog)
           || e.hasGdsCode(isc_lock_timeout);
}

void TsService::Backup(const QString& database, const QString& archive, const ProgressLine& progress)
{
    vamo::db::fb::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_backup);
    spb.string(isc_spb_dbname, vamo::db::fb::engineFileName(database));
    spb.string(isc_spb_bkp_file, vamo::db::fb::engineFileName(archive));
    spb.tag(isc_spb_verbose);
    runAction(spb.buffer(), spb.length(), "closing file, committing, and finishing", progress);
}

void TsService::Restore(const QString& archive, const QString& database, const ProgressLine& progress)
{
    vamo::db::fb::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_restore);
    spb.string(isc_spb_bkp_file, vamo::db::fb::engineFileName(archive));
    spb.string(isc_spb_dbname, vamo::db::fb::engineFileName(database));
    spb.integer(isc_spb_options, isc_spb_res_replace);
    spb.tag(isc_spb_verbose);
    runAction(spb.buffer(), spb.length(), "finishing, closing, and going home", progress);
}

namespace {

// What one answer of a streaming query held: data of the archive, a verbose line, and how many bytes of the
// archive the server asks for next.
struct StreamAnswer {
    QByteArray data;
    QString line;
    bool gotLine = false;
    qint64 stdinRequest = 0;
    bool notReady = false;
    bool truncated = false;
};

qint64 int32At(const QByteArray& b, int at)
{
    return qint64(quint32(quint8(b[at])) | (quint32(quint8(b[at + 1])) << 8) | (quint32(quint8(b[at + 2])) << 16) |
                  (quint32(quint8(b[at + 3])) << 24));
}

StreamAnswer parseStreamAnswer(const QByteArray& b)
{
    StreamAnswer a;
    int i = 0;
    while (i < b.size()) {
        const quint8 tag = quint8(b[i++]);
        switch (tag) {
        case isc_info_svc_to_eof:
        case isc_info_svc_line: {
            if (i + 2 > b.size())
                return a;
            const int len = word(b, i);
            i += 2;
            if (i + len > b.size())
                return a;
            if (tag == isc_info_svc_to_eof) {
                a.data.append(b.constData() + i, len);
            } else {
                a.gotLine = true;
                a.line = vamo::db::fb::fromEngineText(QByteArrayView(b.constData() + i, len));
            }
            i += len;
            break;
        }
        case isc_info_svc_stdin:
            if (i + 4 > b.size())
                return a;
            a.stdinRequest = int32At(b, i);
            i += 4;
            break;
        case isc_info_data_not_ready:
            a.notReady = true;
            break;
        case isc_info_truncated:
            a.truncated = true;
            break;
        case isc_info_end:
        default:
            return a;
        }
    }
    return a;
}

} // namespace

void TsService::BackupToDevice(const QString& database, QIODevice& archive, const ProgressLine& progress)
{
    if (!svc_)
        throw EDatabaseError(QStringLiteral("Service nicht aktiv"));
    vamo::db::fb::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_backup);
    spb.string(isc_spb_dbname, vamo::db::fb::engineFileName(database));
    // "stdout": the archive comes back through the service connection instead of into a file on the server. Verbose
    // lines would travel in the same stream, so there are none.
    spb.string(isc_spb_bkp_file, QByteArrayLiteral("stdout"));
    startAction(spb.buffer(), spb.length());

    const unsigned char item = isc_info_svc_to_eof;
    QByteArray buf(32000, '\0'); // the length of an answer travels as a 16-bit number
    qint64 received = 0;
    qint64 reported = 0;
    for (;;) {
        call([&](Status& st) {
            svc_->query(&st, 0, nullptr, 1, &item, unsigned(buf.size()), reinterpret_cast<unsigned char*>(buf.data()));
        });
        const StreamAnswer a = parseStreamAnswer(buf);
        if (!a.data.isEmpty()) {
            if (archive.write(a.data) != a.data.size())
                throw EDatabaseError(QStringLiteral("Die Archivdatei kann nicht geschrieben werden: %1")
                                         .arg(archive.errorString()));
            received += a.data.size();
            if (progress && received - reported >= 4 * 1024 * 1024) {
                reported = received;
                progress(QStringLiteral("%1 MB empfangen").arg(received / (1024 * 1024)));
            }
            continue;
        }
        if (a.notReady || a.truncated)
            continue;
        break;
    }
    // A backup of a readable database is never empty; nothing at all means the server gave up.
    if (received == 0)
        throw EDatabaseError(QStringLiteral("Der Server hat kein Archiv gesendet."));
    if (progress)
        progress(QStringLiteral("%1 Bytes empfangen").arg(received));
}

void TsService::RestoreFromDevice(QIODevice& archive, const QString& database, const ProgressLine& progress,
                                  Existing existing)
{
    if (!svc_)
        throw EDatabaseError(QStringLiteral("Service nicht aktiv"));
    vamo::db::fb::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_restore);
    // "stdin": the server asks for the archive through the service connection, piece by piece.
    spb.string(isc_spb_bkp_file, QByteArrayLiteral("stdin"));
    spb.string(isc_spb_dbname, vamo::db::fb::engineFileName(database));
    spb.integer(isc_spb_options, existing == Existing::Replace ? isc_spb_res_replace : isc_spb_res_create);
    spb.tag(isc_spb_verbose);
    startAction(spb.buffer(), spb.length());

    const unsigned char items[] = {isc_info_svc_stdin, isc_info_svc_line};
    QByteArray buf(32000, '\0');
    QByteArray send;
    qint64 request = 0;
    QString lastError;
    QString lastLine;
    bool done = false;
    int emptyPieces = 0;
    for (;;) {
        send.clear();
        if (request > 0) {
            // An archive that ends early is sent as an empty piece; a server that keeps asking after that is not
            // waited for.
            if (archive.atEnd() && ++emptyPieces > 3)
                break;
            // The piece goes as a line item: tag, 16-bit length, bytes.
            const QByteArray piece = archive.read(qMin<qint64>(request, 30000));
            send.append(char(isc_info_svc_line));
            send.append(char(piece.size() & 0xFF));
            send.append(char((piece.size() >> 8) & 0xFF));
            send.append(piece);
        }
        call([&](Status& st) {
            svc_->query(&st, unsigned(send.size()), reinterpret_cast<const unsigned char*>(send.constData()),
                        unsigned(sizeof items), items, unsigned(buf.size()), reinterpret_cast<unsigned char*>(buf.data()));
        });
        const StreamAnswer a = parseStreamAnswer(buf);
        request = a.stdinRequest;
        if (a.gotLine && !a.line.isEmpty()) {
            if (a.line.contains(QLatin1String("ERROR:")))
                lastError = a.line;
            if (a.line.contains(QLatin1String("finishing, closing, and going home")))
                done = true;
            lastLine = a.line.trimmed();
            if (progress)
                progress(a.line);
            continue;
        }
        if (request > 0 || a.notReady || a.truncated)
            continue;
        break;
    }
    if (!lastError.isEmpty())
        throw EDatabaseError(lastError.trimmed());
    if (!done)
        throw EDatabaseError(QStringLiteral("Vorzeitig beendet nach: %1").arg(lastLine));
}
