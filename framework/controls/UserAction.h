#pragma once
// What the data-aware controls do around an action the user started from an event handler (a key, a click,
// the focus moving, a posted list message, a paint): an exception is shown to the user here and never passed
// into the event loop, which would end the program. And the one refusal of changes by the form's rights level
// that typing, the mouse and the list paths share.
#include <QString>
#include <QVariant>
#include <exception>
#include <utility>

class QWidget;
class TsFieldDataLink;

namespace vamo::controls {

// The failure's text for the user: an EVamo's own text, else what().
QString actionErrorText(const std::exception& error);

// Shows the failure of a user action; an aborted action (EAbort) is silent. Every message that shows a caught
// failure goes through here, so the application is told of it first (GuardedApplication::actionFailed). The
// parameters are sMessageDlg's, an empty text showing the failure's own text; answers the button chosen, mrNone
// when silent.
int showActionError(const std::exception& error, const QString& style = QStringLiteral("XO"),
                    const QVariant& caption = {}, const QString& text = {}, const QString& key = {},
                    const QVariantList& args = {});

// Runs the action; when it raises, runs `failed` (for example: take the focus back), then shows the error.
// Answers whether the action completed.
template <class Action, class Failed>
bool runGuarded(Action&& action, Failed&& failed)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const std::exception& error) {
        std::forward<Failed>(failed)();
        showActionError(error);
        return false;
    }
}

template <class Action>
bool runGuarded(Action&& action)
{
    return runGuarded(std::forward<Action>(action), [] {});
}

// A change through this control is refused: the form's rights level is above 2 (read only) and the control is
// not the primary edit, or the control is bound to a data source whose data set is closed.
bool changeRefused(const QWidget* control, const TsFieldDataLink& link);

} // namespace vamo::controls
