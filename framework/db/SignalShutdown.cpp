#include "framework/db/SignalShutdown.h"

#include <QtGlobal>

#include <ibase.h>

namespace vamo::db::detail {

int signalShutdownAnswer(int reason, const std::function<void()>& onSignal)
{
    if (reason != fb_shutrsn_signal)
        return 0;
    if (onSignal)
        onSignal();
    return 1;
}

} // namespace vamo::db::detail

namespace {

int confirmShutdown(const int reason, const int, void* arg)
{
    return vamo::db::detail::signalShutdownAnswer(reason, *static_cast<std::function<void()>*>(arg));
}

} // namespace

void InstallSignalShutdown(std::function<void()> onSignal)
{
    // The callback stays registered for the life of the process, and so does its argument.
    auto* handler = new std::function<void()>(std::move(onSignal));
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, confirmShutdown, fb_shut_confirmation, handler);
    if (status[0] == 1 && status[1] != 0)
        qWarning("The client library refused the shutdown callback (status %ld).", long(status[1]));
}
