#include "framework/db/FbClient.h"

#include "framework/core/Codec.h"

namespace vamo::db::fb {

using namespace Firebird;

IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util()
{
    static IUtil* u = master()->getUtilInterface();
    return u;
}

IProvider* provider()
{
    // Kept for the life of the process; the client library shuts itself down at exit.
    static IProvider* p = master()->getDispatcher();
    return p;
}

EDatabaseError toError(const IStatus* status)
{
    IStatus* st = const_cast<IStatus*>(status);
    char text[2048];
    const unsigned len = util()->formatStatus(text, sizeof text, st);
    const ISC_STATUS* v = st->getErrors();
    const int sqlCode = int(isc_sqlcode(v));
    QList<long> codes;
    for (const ISC_STATUS* p = v; p && *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_cstring) {
            p += 2;
            continue;
        }
        if (kind == isc_arg_gds)
            codes.append(long(*p));
        ++p;
    }
    QString msg = vamo::codec::fromWin1252(QByteArrayView(text, qsizetype(std::min<unsigned>(len, sizeof text))));
    return EDatabaseError(msg.trimmed(), sqlCode, codes);
}

Xpb::Xpb(unsigned kind)
{
    call([&](Status& st) { builder_ = util()->getXpbBuilder(&st, kind, nullptr, 0); });
}

Xpb::~Xpb()
{
    if (builder_)
        builder_->dispose();
}

Xpb& Xpb::tag(unsigned char t)
{
    call([&](Status& st) { builder_->insertTag(&st, t); });
    return *this;
}

Xpb& Xpb::integer(unsigned char t, int value)
{
    call([&](Status& st) { builder_->insertInt(&st, t, value); });
    return *this;
}

Xpb& Xpb::string(unsigned char t, const QByteArray& value)
{
    call([&](Status& st) { builder_->insertBytes(&st, t, value.constData(), unsigned(value.size())); });
    return *this;
}

Xpb& Xpb::byte(unsigned char t, unsigned char value)
{
    call([&](Status& st) { builder_->insertBytes(&st, t, &value, 1); });
    return *this;
}

unsigned Xpb::length() const
{
    return call([&](Status& st) { return builder_->getBufferLength(&st); });
}

const unsigned char* Xpb::buffer() const
{
    return call([&](Status& st) { return builder_->getBuffer(&st); });
}

} // namespace vamo::db::fb
