#pragma once
// The entry to the Firebird client library (OO API): the master interface, the dispatcher, and the translation of
// an engine status into EDatabaseError. Only the files of the access layer include this header.
#include "framework/db/DatabaseError.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QByteArray>
#include <utility>

namespace vamo::db::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();
// The dispatcher: embedded engine for names without host, remote protocol for "host[/port]:path".
Firebird::IProvider* provider();

// The error for a failed status (engine text decoded with fromEngineText).
EDatabaseError toError(const Firebird::IStatus* status);

// A text of the engine's messages or a service's output: file names in it are UTF-8 (the names are handed over so),
// texts of the database windows-1252; bytes that are no valid UTF-8 are read as windows-1252.
QString fromEngineText(QByteArrayView bytes);

// A throwing status wrapper that disposes its status object.
class Status : public Firebird::ThrowStatusWrapper {
public:
    Status() : Firebird::ThrowStatusWrapper(master()->getStatus()) {}
    ~Status() { dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
};

// Runs f(status) and turns an engine failure into EDatabaseError.
template <class F>
auto call(F&& f) -> decltype(f(std::declval<Status&>()))
{
    Status status;
    try {
        return f(status);
    } catch (const Firebird::FbException& e) {
        throw toError(e.getStatus());
    }
}

// Releases a reference-counted interface (attachments, statements, result sets, ...).
template <class T>
struct Releaser {
    void operator()(T* p) const
    {
        if (p)
            p->release();
    }
};

// A parameter block built with the client's own builder.
class Xpb {
public:
    explicit Xpb(unsigned kind);
    ~Xpb();
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;
    Xpb& tag(unsigned char t);
    Xpb& integer(unsigned char t, int value);
    Xpb& string(unsigned char t, const QByteArray& value);
    Xpb& byte(unsigned char t, unsigned char value);
    unsigned length() const;
    const unsigned char* buffer() const;

private:
    Firebird::IXpbBuilder* builder_ = nullptr;
};

} // namespace vamo::db::fb
