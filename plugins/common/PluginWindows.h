#pragma once
// Whether a plug-in may open windows: only inside a widget application with a real screen. Without one (a
// command-line caller, the offscreen platform of the tests) a plug-in answers without asking anybody.
#include <QApplication>

namespace vamo::plugin {

// A widget application exists (offscreen too): a plug-in may build its windows.
inline bool hasWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

inline bool canShowWindows()
{
    return hasWidgets() && QGuiApplication::platformName() != QLatin1String("offscreen");
}

} // namespace vamo::plugin
