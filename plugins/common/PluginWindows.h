#pragma once
// Whether a plug-in may open windows: only inside a widget application with a real screen. Without one (a
// command-line caller, the offscreen platform of the tests) a plug-in answers without asking anybody.
#include "plugins/PluginApi.h"
#include "plugins/common/PluginText.h"

#include <QApplication>
#include <optional>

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

// The exports of a plug-in that works through windows: `serve(QWidget* owner, const Params&)` gives the reply, or
// nothing when the operator cancelled. Without a widget application the plug-in answers nothing.
#define VAMO_WINDOW_PLUGIN(serve)                                                                                \
    namespace {                                                                                                \
    vamo::plugin::ReplyBuffer windowPluginReply;                                                               \
    }                                                                                                          \
    VAMO_PLUGIN_EXPORT const char* showform(void* parent, const char* params)                                 \
    {                                                                                                          \
        if (!vamo::plugin::hasWidgets())                                                                       \
            return windowPluginReply.none();                                                                   \
        const std::optional<QByteArray> r =                                                                    \
            serve(static_cast<QWidget*>(parent), vamo::plugin::Params::fromBytes(params ? params : ""));       \
        return r ? windowPluginReply.keep(*r) : windowPluginReply.none();                                     \
    }                                                                                                          \
    VAMO_PLUGIN_REPLY_SIZE(windowPluginReply)
