/*
 * Reads and sets a database's forced-writes mode through a short attachment of its own. The
 * parameter block is built from the connect parameters and the embedded configuration.
 * SetForcedWrites sends isc_dpb_force_write with the attach; ForcedWrites attaches without that
 * tag and asks the header through getInfo.
 */
#include "framework/db/ForcedWrites.h"

#include "framework/core/Codec.h"
#include "framework/db/ConnectDpb.h"

#include <memory>

using namespace Firebird;
using vamo::db::fb::call;
using vamo::db::fb::Status;

namespace {

std::unique_ptr<IAttachment, vamo::db::fb::Releaser<IAttachment>> attach(const QString& database,
                                                                          const TsConnectParams& params,
                                                                          int forcedWrites)
{
    vamo::db::fb::Xpb dpb(IXpbBuilder::DPB);
    vamo::db::fb::fillConnectDpb(dpb, params);
    vamo::db::fb::fillEmbeddedConfig(dpb, database);
    // -1 leaves the mode untouched; 0 or 1 changes it as part of the attach itself.
    if (forcedWrites >= 0)
        dpb.integer(isc_dpb_force_write, forcedWrites);
    const QByteArray file = vamo::db::fb::engineFileName(database);
    return std::unique_ptr<IAttachment, vamo::db::fb::Releaser<IAttachment>>(call([&](Status& st) {
        return vamo::db::fb::provider()->attachDatabase(&st, file.constData(), dpb.length(), dpb.buffer());
    }));
}

void detach(std::unique_ptr<IAttachment, vamo::db::fb::Releaser<IAttachment>>& att)
{
    call([&](Status& st) { att->detach(&st); });
    // Letting go without release stops Releaser from releasing a second time. If detach throws,
    // att still owns the interface and releases it.
    att.release(); // detach released the interface
}

} // namespace

void SetForcedWrites(const QString& database, const TsConnectParams& params, bool on)
{
    auto att = attach(database, params, on ? 1 : 0);
    detach(att);
}

bool ForcedWrites(const QString& database, const TsConnectParams& params)
{
    auto att = attach(database, params, -1);
    const unsigned char items[] = {isc_info_forced_writes, isc_info_end};
    unsigned char buf[32] = {};
    call([&](Status& st) { att->getInfo(&st, sizeof(items), items, sizeof(buf), buf); });
    bool on = false;
    // The reply holds the item, a two-byte little-endian length and then the value. For example,
    // {isc_info_forced_writes, 4, 0, 1, …} gives a length of 4 and on. A reply that starts with
    // any other item leaves the result false.
    if (buf[0] == isc_info_forced_writes) {
        const int len = buf[1] | (buf[2] << 8);
        on = len > 0 && buf[3] != 0;
    }
    detach(att);
    return on;
}
