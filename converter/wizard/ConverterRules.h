#pragma once
// The small rules of the converter's wizard: its command line, the client folder name, the next free client
// number, the helpers of the steps.
#include <QString>
#include <QStringList>

namespace vamo::converter {

// "<database>;<user>;<password>;<operator>;<client folder>" with user and password scrambled; fewer than five
// fields are no command line. A database that does not name BRQ.GDB is a folder: BRQ.GDB is appended.
struct ConverterCommandLine {
    bool valid = false;
    QString database;
    QString user;     // unscrambled
    QString password; // unscrambled
    QString operatorName;
    QString clientFolder;
};
ConverterCommandLine ParseConverterCommandLine(const QString& argument);

// A folder name with \ / : * ? " < > | ( ) . as blanks, trimmed.
QString CleanFolderName(const QString& text);
// The client folder name: number, "_" and the name with \ / : * ? " < > | ( ) . as blanks, trimmed.
QString ClientFolderName(const QString& number, const QString& name);
// The first number from `number` on for which no folder below `mandantenDir` begins with it and "_" (the folder of
// client 12 is "12_<name>", which does not take 1).
QString NextFreeClientNumber(const QString& mandantenDir, const QString& number);

// The source folder the wizard opens in: the folder of the last run's old client while it is there, else the data
// root (where old clients are copied to), never the program's own folder unless that is the data root.
QString ConverterStartFolder(const QString& lastFolder, const QString& dataRoot);

// Trimmed, the first "," as ".", "0" for nothing.
QString NormalizeNumberText(const QString& text);

} // namespace vamo::converter
