#pragma once
// The help of the program: HTML pages below the folder Hilfe. A help book is a folder Hilfe/<name><suffix>
// (the name without its extension, so a form's stored help file "Kosten.chm" names the book "Kosten"; the
// suffix "_" + Sprache picks the book of the language), holding one page <topic>.htm or .html per topic and its
// contents page index.html (or index.htm). Books are looked up in the data root first, then among the shipped
// files; names without regard to case.
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::shell {

struct HelpRequest {
    QString childHelpFile;   // HelpFile of the active MDI child (empty: none)
    QString formHelpFile;    // HelpFile of the active window
    QString programHelpFile; // the program's: ProgName + ".chm"
    QString sprache;         // setting "Sprache"
    QString topic;           // empty: the contents page
};

// The folder of the book a help file name and a suffix name; nothing when it does not exist or the name is no
// plain file name.
std::optional<QString> helpBook(const QString& helpFile, const QString& suffix, const QStringList& roots);

// The page of a topic in a book (nothing when the book does not hold it); an empty topic gives the contents page.
std::optional<QString> helpPage(const QString& book, const QString& topic);

// The page to show (TFHaupt.ShowHelp): the active child's book, else the active window's; the program's book
// replaces it when it lacks the topic; all this with the language's suffix, then without. A topic its book does
// not hold shows nothing.
std::optional<QString> helpTarget(const HelpRequest& request, const QStringList& roots);

} // namespace vamo::shell
