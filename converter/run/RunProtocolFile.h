#pragma once
// The protocol file of a client folder, written while the run goes: every line goes at once into the work file
// VamoKonvertProtokoll.laeuft.txt, which the end of the run makes the folder's VamoKonvertProtokoll.txt. A work file
// found at a later start is the protocol of a run that was broken off (the program or the computer stopped): the
// client holds part of a conversion, and the converter says so.
#include "admin/logon/UnfinishedConversion.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::converter {

inline const QString ProtocolFileName = QStringLiteral("VamoKonvertProtokoll.txt");
// The main program knows the work file too: it refuses to log on to a client that holds one.
inline const QString& RunningProtocolFileName = logon::ConversionWorkProtocolName;

class RunProtocolFile {
public:
    RunProtocolFile() = default;
    ~RunProtocolFile();
    RunProtocolFile(const RunProtocolFile&) = delete;
    RunProtocolFile& operator=(const RunProtocolFile&) = delete;

    // Starts the work file of the client folder with the lines the run wrote so far; the protocol of the run before
    // goes (this run changes the client).
    bool Begin(const QString& clientFolder, const QString& linesSoFar);
    bool Active() const { return file_.isOpen(); }
    // One more line, written through at once.
    void Append(const QString& line);
    // The run ended: the work file becomes the folder's protocol, replacing the one of the run before.
    void Finish();
    // The run stopped before its end (cancelled, a step failed): the work file stays and marks the client as one
    // that holds part of a conversion, as after a run that died.
    void Close();
    const QString& Folder() const { return folder_; }

private:
    QFile file_;
    QString folder_;
};

// A run that was broken off: the client folder and the last lines of its protocol.
struct BrokenRun {
    QString folder;     // the client folder's name below Mandanten
    bool creation = false; // the client was being created: nothing of it is there
    QString lastLine;   // the last line its protocol got
};

// Work protocols whose run wrote its end line and was stopped only before the file became the folder's protocol:
// made the folders' protocols. Gives the client folders.
QStringList FinishEndedRuns(const QString& mandantenDir);

// The runs broken off below the Mandanten folder: client folders holding a work protocol, and creations never
// finished (work folders of TargetPreparation).
std::vector<BrokenRun> BrokenRuns(const QString& mandantenDir);

// The message of the converter's start that names them and says what to do.
QString BrokenRunsText(const std::vector<BrokenRun>& runs);

} // namespace vamo::converter
