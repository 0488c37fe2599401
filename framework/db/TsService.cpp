#include "framework/db/TsService.h"

#include "framework/core/Codec.h"
#include "framework/db/FbClient.h"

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
    return vamo::codec::fromWin1252(QByteArrayView(b.constData() + 3, len));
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
            out.append(vamo::codec::fromWin1252(QByteArrayView(b.constData() + i + 2, len)));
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
    if (!svc_)
        throw EDatabaseError(QStringLiteral("Service nicht aktiv"));
    call([&](Status& st) { svc_->start(&st, length, spb); });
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
        const QString line = vamo::codec::fromWin1252(QByteArrayView(buf.constData() + 3, len));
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
    if (!done)
        throw EDatabaseError(QStringLiteral("Vorzeitig beendet nach: %1").arg(lastLine));
}

void TsService::Backup(const QString& database, const QString& archive, const ProgressLine& progress)
{
    vamo::db::fb::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_backup);
    spb.string(isc_spb_dbname, vamo::codec::toWin1252(database));
    spb.string(isc_spb_bkp_file, vamo::codec::toWin1252(archive));
    spb.tag(isc_spb_verbose);
    runAction(spb.buffer(), spb.length(), "closing file, committing, and finishing", progress);
}

void TsService::Restore(const QString& archive, const QString& database, const ProgressLine& progress)
{
    vamo::db::fb::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_restore);
    spb.string(isc_spb_bkp_file, vamo::codec::toWin1252(archive));
    spb.string(isc_spb_dbname, vamo::codec::toWin1252(database));
    spb.integer(isc_spb_options, isc_spb_res_replace);
    spb.tag(isc_spb_verbose);
    runAction(spb.buffer(), spb.length(), "finishing, closing, and going home", progress);
}
