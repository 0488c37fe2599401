#pragma once
// The design file Design/<ProgName>_Design.txt of the data root: Name=Value lines (the list "Design") with the
// look of the workstation installation (desktop colour and logo, logon picture, toolbar strip, program title,
// client list switch) and, per computer, the zoom (ZOOM_<computer>) and the skin (Design_<computer>).
// Several windows and several computers write the file: every writer re-reads it, sets only its own keys and
// replaces the file whole, so that no writer loses another's lines.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vamo::design {

using KeyValues = QList<QPair<QString, QString>>;

// "<ProgName>_Design.txt".
QString designFileName(const QString& progName);
// The writable design file: <data root>/Design/<ProgName>_Design.txt.
QString designFilePath(const QString& dataRoot, const QString& progName);

// The desktop colour as the file keeps it: the identifier when the colour has one (255 gives clRed), a number
// otherwise ("$00BBGGRR"); an identifier stays as written; empty or unreadable text gives clBtnFace.
QString normalisedColorText(const QString& text);

// The list with the defaults the main window fills in: DesktopColor normalised (default clBtnFace), and when empty
// AnmeldeLogo, Mandantenanzeige, ImageList and DESKTOPLOGO. Other lines stay as they are.
QStringList designWithDefaults(QStringList design, const QString& progName);

// The keys whose values differ between two versions of the list (keys regardless of case), with their new values.
KeyValues changedValues(const QStringList& before, const QStringList& after);

// Re-reads the file (a missing file is empty), sets the given keys and writes it when its text changed (atomically).
// Returns the lines of the file as they now are. Throws EFileError when it cannot be written.
QStringList setDesignFileValues(const QString& path, const KeyValues& values);

// The zoom of a computer: the number of ZOOM_<computer>; 100 when missing, 0 or no positive number.
int zoomOf(const QStringList& design, const QString& computer);
QString zoomKey(const QString& computer);

// The skin of a computer: Design_<computer> is the skin file's name, followed by "|0" (or "|AUS") when switched off.
struct SkinChoice {
    QString file;
    bool on = false;
    bool operator==(const SkinChoice&) const = default;
};
SkinChoice skinChoiceOf(const QStringList& design, const QString& computer);
QString skinValue(const QString& file, bool on);
QString skinKey(const QString& computer);

// A picture value: a bare file name lies in the Design folder, a value with a folder part is used as it stands.
QString designPicturePath(const QString& value, const QString& designFolder);

// The value a picture chosen in a dialog is stored as: the bare name when the file lies directly in the Design
// folder (compared regardless of case), else the full path.
QString storedPictureValue(const QString& chosenFile, const QString& designFolder);

} // namespace vamo::design
