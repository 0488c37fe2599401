/*
 * Turns a skin file's bytes into a SkinFile and applies it to widgets through dynamic properties.
 * parseSkinFile decodes windows-1252 and reads Name=Value switches until the "[StyleSheet]" line;
 * everything after that line is the sheet. effectiveStyleSheet adds the background rule for
 * navigation bars. SK_DesignSkinControl marks a control and remembers a tool button's autoRaise,
 * and unskinControl uses both properties to undo that.
 */
#include "shell/design/SkinFile.h"

#include "framework/core/Codec.h"
#include "framework/core/Paths.h"
#include "framework/controls/TsEdit.h"
#include "framework/grid/TsNavBar.h"

#include <QFile>
#include <QFileInfo>
#include <QToolBar>
#include <QToolButton>

namespace vamo::design {

namespace {

// The property that the sheet's [vamoSkin="..."] selectors match.
const char* const kMark = "vamoSkin";
// Holds a button's autoRaise from before skinning, so unskinControl can put it back.
const char* const kWasAutoRaise = "vamoSkinAutoRaise";

QString picture(const QString& value, const QString& folder)
{
    const QString name = value.trimmed();
    // Names rejected by isSafeFileName give an empty path, i.e. no picture.
    if (!vamo::paths::isSafeFileName(name))
        return {};
    // The file is looked up in the skin's folder regardless of case; if it is not found, the path
    // is empty.
    return vamo::paths::findNoCase(folder, name).value_or(QString());
}

} // namespace

SkinFile parseSkinFile(const QByteArray& bytes, const QString& folder)
{
    SkinFile skin;
    const QString text = vamo::codec::fromWin1252(bytes);
    QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    int i = 0;
    for (; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // The header is matched regardless of case. Without a header, i ends at lines.size() and
        // the sheet stays empty.
        if (line.compare(QLatin1String("[StyleSheet]"), Qt::CaseInsensitive) == 0) {
            ++i;
            break;
        }
        // Blank lines, ';' comment lines and lines without '=' are skipped; unknown keys fall
        // through without effect.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || !line.contains(QLatin1Char('=')))
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        // The value is everything after the first '=', so "Name=a=b" gives the name "a=b".
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("name"))
            skin.name = value;
        else if (key == QLatin1String("preview"))
            skin.preview = picture(value, folder);
        else if (key == QLatin1String("background"))
            skin.background = picture(value, folder);
        else if (key == QLatin1String("navbars"))
            skin.navBars = value == QLatin1String("1");
        else if (key == QLatin1String("edits"))
            skin.edits = value == QLatin1String("1");
        else if (key == QLatin1String("speedbuttons"))
            skin.speedButtons = value == QLatin1String("1");
    }
    // Only lines after the header form the sheet, joined with LF and trimmed.
    skin.styleSheet = lines.mid(i).join(QLatin1Char('\n')).trimmed();
    return skin;
}

std::optional<SkinFile> readSkinFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 1 MiB is read, so longer files are cut off. The pictures are looked for in the skin
    // file's own folder.
    return parseSkinFile(f.read(1 << 20), QFileInfo(path).absolutePath());
}

QString effectiveStyleSheet(const SkinFile& skin)
{
    QString sheet = skin.styleSheet;
    if (skin.navBars && !skin.background.isEmpty()) {
        QString url = skin.background;
        // Double quotes are removed because the path sits inside url("...").
        url.replace(QLatin1Char('"'), QString());
        // The rule is added after the skin's own rules, and only when NavBars is on and a
        // background was found.
        sheet += QStringLiteral("\n*[vamoSkin=\"bar\"] { border-image: url(\"%1\") 0 0 0 0 stretch stretch; }").arg(url);
    }
    return sheet;
}

void SK_DesignSkinControl(QWidget* control, const SkinFile& skin)
{
    if (!control)
        return;
    // A switch that is off adds no mark but also leaves an earlier mark in place; unskinControl
    // removes marks.
    if (qobject_cast<grid::TsNavBar*>(control)) {
        if (skin.navBars)
            control->setProperty(kMark, QStringLiteral("bar"));
    } else if (qobject_cast<TsEdit*>(control)) {
        if (skin.edits)
            control->setProperty(kMark, QStringLiteral("edit"));
    } else if (auto* button = qobject_cast<QToolButton*>(control)) {
        // Speed buttons of forms; the buttons of the main window's toolbar stay as they are.
        if (skin.speedButtons && !qobject_cast<QToolBar*>(button->parentWidget())) {
            // Only the first skinning stores the state, so skinning twice does not record the
            // forced false as the original.
            if (!button->property(kWasAutoRaise).isValid())
                button->setProperty(kWasAutoRaise, button->autoRaise());
            button->setAutoRaise(false);
            button->setProperty(kMark, QStringLiteral("speedbutton"));
        }
    }
}

void unskinControl(QWidget* control)
{
    // Controls without a mark are left untouched.
    if (!control || !control->property(kMark).isValid())
        return;
    control->setProperty(kMark, QVariant());
    if (auto* button = qobject_cast<QToolButton*>(control); button && button->property(kWasAutoRaise).isValid()) {
        button->setAutoRaise(button->property(kWasAutoRaise).toBool());
        button->setProperty(kWasAutoRaise, QVariant());
    }
}

} // namespace vamo::design
