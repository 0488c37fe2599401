#pragma once
// The skin files Design/Skin/*.skn: our own format, windows-1252 text. Name=Value lines first (switches of the
// skin), then a line "[StyleSheet]" and a Qt style sheet that is applied to the main window and the program's
// top-level forms while the skin is on. Keys (regardless of case):
//   Name          the skin's name
//   Preview       a picture of the skin (a file beside the skin file)
//   Background    the picture stretched over the navigation bars (a file beside the skin file)
//   NavBars       "1": navigation bars get the background picture
//   Edits         "1": edits are skinned (the sheet's rules for [vamoSkin="edit"] apply)
//   SpeedButtons  "1": speed buttons are drawn raised (not flat)
// Controls the skin treats are marked with the dynamic property vamoSkin ("bar", "edit", "speedbutton"), so the
// sheet can address them.
#include <QString>
#include <optional>

class QWidget;

namespace vamo::design {

struct SkinFile {
    QString name;
    QString preview;     // full path, empty when none
    QString background;  // full path, empty when none
    bool navBars = false;
    bool edits = false;
    bool speedButtons = false;
    QString styleSheet;
};

// Parses the text of a skin file; `folder` is where its pictures lie.
SkinFile parseSkinFile(const QByteArray& bytes, const QString& folder);
// Reads a skin file; nothing when it cannot be read.
std::optional<SkinFile> readSkinFile(const QString& path);

// The style sheet applied for a skin: its own sheet plus the rule that stretches the background picture over the
// marked navigation bars.
QString effectiveStyleSheet(const SkinFile& skin);

// What the skin does with one control (SK_DesignSkinControl): marks navigation bars (background picture), edits,
// and makes speed buttons raised, each only when the skin's switch for it is on. Other controls are left alone.
void SK_DesignSkinControl(QWidget* control, const SkinFile& skin);
// Takes the marks and the raised speed buttons back.
void unskinControl(QWidget* control);

} // namespace vamo::design
