/*
 * Keeps a short, mutex-guarded list of message and details pairs: keepDetails appends a pair and
 * drops the oldest once more than sixteen are held, and detailsFor searches from the newest pair
 * back for a kept message that the shown text contains.
 */
#include "framework/core/MessageDetails.h"

#include <QMutex>
#include <QMutexLocker>
#include <deque>
#include <utility>

namespace vamo::messages {

namespace {

constexpr std::size_t kept = 16;

struct Store {
    QMutex mutex;
    std::deque<std::pair<QString, QString>> entries; // message, details; the latest last
};

Store& store()
{
    static Store s;
    return s;
}

} // namespace

void keepDetails(const QString& message, const QString& details)
{
    // A pair with an empty part is never kept, since an empty message would be contained in every
    // shown text.
    if (message.isEmpty() || details.isEmpty())
        return;
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.entries.emplace_back(message, details);
    if (s.entries.size() > kept)
        s.entries.pop_front();
}

QString detailsFor(const QString& shownText)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    for (auto it = s.entries.rbegin(); it != s.entries.rend(); ++it)
        if (shownText.contains(it->first))
            return it->second;
    return {};
}

} // namespace vamo::messages
