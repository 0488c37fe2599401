#include "framework/data/WriteGate.h"

#include <QObject>

namespace vamo::data {

const WriteGate* writeGateOf(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent())
        if (auto* gate = dynamic_cast<const WriteGate*>(o))
            return gate;
    return nullptr;
}

bool writeAllowed(const QObject* object, WriteKind kind)
{
    const WriteGate* gate = writeGateOf(object);
    return !gate || gate->allowsWrite(kind);
}

} // namespace vamo::data
