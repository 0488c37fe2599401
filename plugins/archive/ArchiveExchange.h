#pragma once
// The texts the archive plug-in exchanges with the program: the request lines (the list "Archiv" plus the client's
// standard values) and the reply lines the program reads back into that list.
#include "plugins/archive/ArchiveStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vamo::archive {

struct ArchiveRequest {
    QString pfad;     // the archive folder (below the client folder)
    QString mandPfad; // the client folder
    QString bedname;  // the operator
    int jahr = 0;
    int lfdNr = 0;    // 0: archive a new document
    QString referenz;
    QString fileName; // the file to archive (the program's texts); empty: the operator chooses one
    QString betreff;
    QString stichwort;
    bool nurLesen = false; // "NurLesen=1": the document is shown, subject and keywords stay as they are
};

// Name=Value lines in windows-1252, CR LF or LF separated; names compared without regard to case.
QStringList decodeLines(const QByteArray& bytes);
QString lineValue(const QStringList& lines, const QString& name);

ArchiveRequest parseRequest(const QStringList& lines);
// Empty when the request may be served; else the reason it is refused (an archive folder outside the client
// folder, a year out of range).
QString refusal(const ArchiveRequest& request);

// The reply: LfdNr, Referenz, Betreff, Stichwort, KzArt, FileExt, FileSize, CreateDatum, CreateBed, AendDatum,
// AendBed, in windows-1252 with CR LF after every line.
QByteArray replyBytes(const Document& d);

} // namespace vamo::archive
