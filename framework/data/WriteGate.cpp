/*
 * Finds the write gate over an object by walking up its parents, answers whether a write kind is
 * allowed, and ends a refused write with a logged abort.
 */
#include "framework/data/WriteGate.h"

#include "framework/data/DataTypes.h"

#include <QLoggingCategory>
#include <QObject>

namespace vamo::data {

const WriteGate* writeGateOf(const QObject* object)
{
    // The object itself is checked first, and the nearest gate wins over any higher up.
    for (const QObject* o = object; o; o = o->parent())
        if (auto* gate = dynamic_cast<const WriteGate*>(o))
            return gate;
    return nullptr;
}

// With QtWarningMsg as the default threshold, the debug refusal lines show only when this category
// is enabled.
Q_LOGGING_CATEGORY(rightsLog, "vamo.rights", QtWarningMsg)

bool writeAllowed(const QObject* object, WriteKind kind)
{
    const WriteGate* gate = writeGateOf(object);
    return !gate || gate->allowsWrite(kind);
}

void refuseWrite(const QObject* object, WriteKind kind)
{
    // Indexed by the WriteKind value, so this order must match Insert, Edit, Delete.
    static const char* const kinds[] = {"insert", "edit", "delete"};
    qCDebug(rightsLog).nospace() << "write refused: " << kinds[int(kind)] << " of "
                                 << (object ? object->metaObject()->className() : "?") << " '"
                                 << (object ? object->objectName() : QString()) << "'";
    Abort();
}

} // namespace vamo::data
