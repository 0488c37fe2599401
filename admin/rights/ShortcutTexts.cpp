/*
 * Builds, once on the first call, the list of shortcut texts the menu-entry sheet offers, each
 * written by QKeySequence in its portable form.
 */
#include "admin/rights/ShortcutTexts.h"

#include <QKeySequence>

namespace vamo::rights {

const QStringList& shortcutTexts()
{
    static const QStringList texts = [] {
        // The leading empty text lets an entry have no shortcut; with 26 letters, 4 times 12
        // function keys, 6 Insert/Delete forms and 2 Backspace forms the list holds 1 + 26 + 48 +
        // 6 + 2 = 83 texts.
        QStringList out{QString()};
        const auto add = [&out](QKeyCombination key) { out << QKeySequence(key).toString(QKeySequence::PortableText); };
        for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k)
            add(Qt::ControlModifier | Qt::Key(k));
        for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier),
                                                 Qt::KeyboardModifiers(Qt::ShiftModifier),
                                                 Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)})
            for (int k = Qt::Key_F1; k <= Qt::Key_F12; ++k)
                add(QKeyCombination(mods, Qt::Key(k)));
        for (const Qt::Key k : {Qt::Key_Insert, Qt::Key_Delete})
            for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                                     Qt::KeyboardModifiers(Qt::ControlModifier)})
                add(QKeyCombination(mods, k));
        add(Qt::AltModifier | Qt::Key_Backspace);
        add(Qt::ShiftModifier | Qt::AltModifier | Qt::Key_Backspace);
        return out;
    }();
    return texts;
}

} // namespace vamo::rights
