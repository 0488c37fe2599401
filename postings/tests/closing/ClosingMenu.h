/*
 * Builds the main window over a form registry shared by the whole test process, and answers
 * archive plug-in requests itself. Each request's file is read into `archived`, and the reply is a
 * numbered document record built from the request's own keys.
 */
#pragma once
// The program's main window on a test client for the closing wizards: the form registry of the program (the
// subsystems up to the postings) and the shipped menu (tests/MenuWindow.h). The archive plug-in is answered here:
// it numbers the documents and keeps what it was given.
#include "masterdata/MasterDataForms.h"
#include "postings/PostingsForms.h"
#include "shell/main/ProgramForms.h"
#include "tests/MenuWindow.h"

#include <QHash>
#include <QStringDecoder>
#include <vector>

namespace vamo::test {

struct ArchivedProtocol {
    QString subject;
    QString keyword;
    QString reference;
    QStringList lines;
};

class ClosingMenu : public MenuWindow {
public:
    explicit ClosingMenu(const QStringList& menu = shippedMenu()) : MenuWindow(registry(), menu)
    {
        // Only a command named zqArchiv.dll (any letter case) is answered; for any other name the
        // function returns false.
        answer = [this](const CommandRequest& r, QString& result) {
            if (r.Name.compare(QStringLiteral("zqArchiv.dll"), Qt::CaseInsensitive) != 0)
                return false;
            archive(r, result);
            return true;
        };
    }

    std::vector<ArchivedProtocol> archived;

private:
    // The static registry and the static lambda run once per process, so every ClosingMenu shares
    // one registry that is filled once.
    static shell::FormRegistry& registry()
    {
        static shell::FormRegistry r;
        static const bool filled = [] {
            masterdata::registerMasterDataForms();
            postings::registerPostingsForms();
            shell::registerProgramForms(r);
            return true;
        }();
        (void)filled;
        return r;
    }

    void archive(const CommandRequest& r, QString& result)
    {
        QHash<QString, QString> in;
        // Start holds CRLF-separated "key=value" lines, split at the first '='. A repeated key
        // keeps its last value.
        for (const QString& line : r.Start.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            in.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
        QFile file(in.value(QStringLiteral("FileName")));
        // An unreadable file archives nothing and leaves result untouched, yet the request still
        // counts as answered.
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QString text = QStringDecoder("windows-1252").decode(file.readAll());
        // Only the pieces before the last CRLF are kept: "a\r\nb\r\n" gives a and b, while
        // "a\r\nb" gives only a.
        archived.push_back({in.value(QStringLiteral("Betreff")), in.value(QStringLiteral("Stichwort")),
                            in.value(QStringLiteral("Referenz")),
                            text.split(QStringLiteral("\r\n")).mid(0, text.count(QStringLiteral("\r\n")))});
        // LfdNr is the count after the push, so the first archived document gets 1, the second 2.
        // The date and operator are fixed.
        result = QStringLiteral("LfdNr=%1\r\nReferenz=%2\r\nBetreff=%3\r\nStichwort=%4\r\nKzArt=T\r\n"
                                "FileExt=txt\r\nFileSize=%5\r\nCreateDatum=03.02.2025 10:11:12\r\nCreateBed=ADMIN")
                     .arg(archived.size())
                     .arg(in.value(QStringLiteral("Referenz")), in.value(QStringLiteral("Betreff")),
                          in.value(QStringLiteral("Stichwort")))
                     .arg(file.size());
    }

};

} // namespace vamo::test
