#include "framework/db/FbClient.h"

#include "framework/core/Codec.h"
#include "framework/db/DatabaseConflict.h"

#include <QStringDecoder>
#include <QStringList>
#include <cstring>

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

QString fromEngineText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return vamo::codec::fromWin1252(bytes);
    return text;
}

namespace {

// The message of an exception that a trigger or procedure raised ("EXCEPTION name 'text'"). The engine reports it
// as "exception <number>", then the exception's name and its message, each a text of its own, then the place it
// was raised ("At trigger ..."); the user is shown the message alone, whole. Empty for any other error.
QString exceptionMessage(const ISC_STATUS* v)
{
    bool inException = false;
    QStringList texts; // the texts following the exception: its name, then its message
    for (const ISC_STATUS* p = v; p && *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        switch (kind) {
        case isc_arg_gds:
        case isc_arg_warning:
            if (*p == isc_except)
                inException = true;
            else if (*p != isc_random)
                inException = false;
            ++p;
            break;
        case isc_arg_cstring: {
            const auto length = qsizetype(p[0]);
            const auto* text = reinterpret_cast<const char*>(p[1]);
            if (inException && text)
                texts << vamo::codec::fromWin1252(QByteArrayView(text, length));
            p += 2;
            break;
        }
        case isc_arg_string:
        case isc_arg_interpreted: {
            const auto* text = reinterpret_cast<const char*>(*p);
            if (inException && text)
                texts << vamo::codec::fromWin1252(QByteArrayView(text, qsizetype(std::strlen(text))));
            ++p;
            break;
        }
        default: // a number, the SQL state, an OS error code
            ++p;
            break;
        }
        if (texts.size() >= 2)
            return texts[1].trimmed();
    }
    return {};
}

// The object a key violation names: the table of a violated key constraint (the violation's second argument), the
// index of a violated unique index (its first); empty for any other error.
QString violatedObject(const ISC_STATUS* v)
{
    int wanted = 0;  // the string argument of the current code that names the object, 0: none
    int strings = 0; // the string arguments of the current code so far
    for (const ISC_STATUS* p = v; p && *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds || kind == isc_arg_warning) {
            wanted = *p == isc_unique_key_violation ? 2 : *p == isc_no_dup ? 1 : 0;
            strings = 0;
            ++p;
        } else if (kind == isc_arg_cstring) {
            p += 2;
        } else if (kind == isc_arg_string || kind == isc_arg_interpreted) {
            const auto* text = reinterpret_cast<const char*>(*p);
            if (wanted && ++strings == wanted && text)
                return vamo::codec::fromWin1252(QByteArrayView(text, qsizetype(std::strlen(text)))).trimmed();
            ++p;
        } else {
            ++p;
        }
    }
    return {};
}

} // namespace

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
    QString msg = exceptionMessage(v);
    if (msg.isEmpty())
        msg = fromEngineText(QByteArrayView(text, qsizetype(std::min<unsigned>(len, sizeof text))));
    // A conflict with another operator's work is worded for the operator; the engine's text becomes its details.
    const QString object = violatedObject(v);
    const EDatabaseError error(msg.trimmed(), sqlCode, codes, {}, object);
    return conflictError(error, {error.hasGdsCode(isc_unique_key_violation) ? object : QString(), {}});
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
