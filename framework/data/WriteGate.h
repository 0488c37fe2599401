#pragma once
// The rights that govern what a data set's owner may store. A form is the owner of the tables, memory tables and
// statements it uses: its rights level decides whether a record may be inserted, changed or deleted, whatever key,
// paste, editor or handler asks for it. The data sets ask the nearest owner among their parents; one without an
// owner is not restricted.
class QObject;

namespace vamo::data {

// What a write does to the stored data: insert (and copy) a record, change one, delete one.
enum class WriteKind { Insert, Edit, Delete };

class WriteGate {
public:
    virtual ~WriteGate() = default;
    virtual bool allowsWrite(WriteKind kind) const = 0;
};

// The rule of the rights levels (0 all rights … 3 read only, 4 no access): an insert or copy up to level 1, a
// change up to level 2, a delete at level 0 only.
constexpr bool levelAllowsWrite(int level, WriteKind kind)
{
    switch (kind) {
    case WriteKind::Insert:
        return level <= 1;
    case WriteKind::Edit:
        return level <= 2;
    case WriteKind::Delete:
        return level <= 0;
    }
    return false;
}

// The gate of the object itself or of its nearest parent that is one; null when there is none.
const WriteGate* writeGateOf(const QObject* object);
// True when no gate governs the object or its gate allows the kind.
bool writeAllowed(const QObject* object, WriteKind kind);
// Ends a refused write silently (EAbort). The refusal is logged (category "vamo.rights", debug) with the object
// that asked, so that a form whose own loading runs into its level shows up in the tests that open every form.
[[noreturn]] void refuseWrite(const QObject* object, WriteKind kind);

} // namespace vamo::data
