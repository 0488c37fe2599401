/*
 * Resolves the help page for a request. helpBook turns a stored help file name into a book folder
 * below Hilfe, and helpPage finds a topic's page inside a book. helpTarget combines them: the
 * active child's book, else the window's, with the program's book as replacement, all first with
 * the language suffix and then without.
 */
#include "shell/main/HelpLookup.h"

#include "framework/core/Paths.h"

#include <QFileInfo>

namespace vamo::shell {

std::optional<QString> helpBook(const QString& helpFile, const QString& suffix, const QStringList& roots)
{
    const QString stored = vamo::paths::fromStored(helpFile.trimmed());
    if (stored.isEmpty())
        return std::nullopt;
    // The stored name may carry a folder and an extension of the old help files; the book is named by the rest.
    const QString name = QFileInfo(stored).completeBaseName() + suffix;
    if (!vamo::paths::isSafeFileName(name))
        return std::nullopt;
    const auto book = vamo::paths::lookup(roots, QStringLiteral("Hilfe/") + name);
    // A match that is a file rather than a folder counts as not found.
    if (!book || !QFileInfo(*book).isDir())
        return std::nullopt;
    return book;
}

std::optional<QString> helpPage(const QString& book, const QString& topic)
{
    const QString t = topic.trimmed();
    // A topic that is not a plain file name gives nothing, rather than the contents page.
    if (!t.isEmpty() && !vamo::paths::isSafeFileName(t))
        return std::nullopt;
    const QString stem = t.isEmpty() ? QStringLiteral("index") : t;
    // ".htm" is tried before ".html", so a book holding both shows the .htm page.
    for (const char* ext : {".htm", ".html"})
        if (auto page = vamo::paths::findNoCase(book, stem + QLatin1String(ext)); page && QFileInfo(*page).isFile())
            return page;
    return std::nullopt;
}

std::optional<QString> helpTarget(const HelpRequest& request, const QStringList& roots)
{
    const bool withTopic = !request.topic.trimmed().isEmpty();
    auto holdsTopic = [&](const std::optional<QString>& book) {
        // Without a topic, no book counts as holding it, so the program's book replaces the
        // child's or window's book whenever it exists.
        return book && withTopic && helpPage(*book, request.topic).has_value();
    };
    auto pick = [&](const QString& suffix) {
        std::optional<QString> book = helpBook(request.childHelpFile, suffix, roots);
        if (!book)
            book = helpBook(request.formHelpFile, suffix, roots);
        if (!holdsTopic(book))
            if (auto program = helpBook(request.programHelpFile, suffix, roots))
                book = program;
        return book;
    };
    std::optional<QString> book = pick(QLatin1Char('_') + request.sprache);
    // The pass without suffix runs only when no suffixed book was found at all, not when the
    // suffixed book lacks the topic.
    if (!book)
        book = pick(QString());
    if (!book)
        return std::nullopt;
    // A book found without the topic gives nothing here, even if another book holds it.
    return helpPage(*book, request.topic);
}

} // namespace vamo::shell
