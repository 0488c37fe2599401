#pragma once
// The Firebird client library answers SIGINT and SIGTERM itself: it shuts every connection down and the program
// goes on without them. Here that shutdown is refused and the program is asked to close the normal way instead
// (the logout then releases the session's locks and saves the operator file).
#include <functional>

// Called once at program start; `onSignal` runs on the client library's shutdown thread, so it may only post
// work to the program's own thread (a queued call).
void InstallSignalShutdown(std::function<void()> onSignal);

namespace vamo::db::detail {
// The answer to the client library's shutdown question: non-zero refuses it (a signal), after calling onSignal.
int signalShutdownAnswer(int reason, const std::function<void()>& onSignal);
} // namespace vamo::db::detail
