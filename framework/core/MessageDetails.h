#pragma once
// Details that a failure's message keeps out of its text (the database engine's own wording of a conflict with
// another operator): the layer that words the message keeps them here, and the message dialog shows them under
// "Details" and writes them to the log when it shows a text that holds the message. Thread-safe; only the latest
// few messages are kept.
#include <QString>

namespace vamo::messages {

void keepDetails(const QString& message, const QString& details);

// The details of the latest kept message that `shownText` holds; empty when it holds none.
QString detailsFor(const QString& shownText);

} // namespace vamo::messages
