/*
 * Keeps the toolbar pictures in one indexed list, icons_, and the added ones again as images in
 * added_, so writeStrip can join them back into the strip file; an added picture at icon index i
 * sits in added_ at i minus FirstAdded, and remove keeps both lists in step.
 */
#include "shell/main/ToolbarImages.h"

#include "shell/design/ImageStrip.h"

#include "framework/core/Errors.h"

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QImage>
#include <QPixmap>
#include <QStyle>

namespace vamo::shell {

namespace {

// The built-in pictures: the style's standard symbols, in a fixed order (their indices are stored in menus).
constexpr QStyle::StandardPixmap kBuiltIn[] = {
    QStyle::SP_FileIcon,           QStyle::SP_DirIcon,          QStyle::SP_DialogSaveButton,
    QStyle::SP_DialogOpenButton,   QStyle::SP_FileDialogDetailedView, QStyle::SP_ComputerIcon,
    QStyle::SP_DriveHDIcon,        QStyle::SP_TrashIcon,        QStyle::SP_BrowserReload,
    QStyle::SP_DialogHelpButton,   QStyle::SP_MessageBoxInformation, QStyle::SP_ArrowLeft,
    QStyle::SP_ArrowRight,         QStyle::SP_ArrowUp,          QStyle::SP_ArrowDown,
    QStyle::SP_MediaPlay,          QStyle::SP_DialogApplyButton, QStyle::SP_DialogCancelButton,
    QStyle::SP_FileDialogNewFolder, QStyle::SP_DesktopIcon,
};

} // namespace

ToolbarImages::ToolbarImages(const QString& stripFile)
{
    QStyle* style = QApplication::style();
    // Without a style each place still gets a null icon, so the built-in indices do not shift.
    for (QStyle::StandardPixmap p : kBuiltIn)
        icons_.append(style ? style->standardIcon(p) : QIcon());
    builtIn_ = int(icons_.size());
    // With the 20 built-ins, 81 blank places fill indices 20 to 100 and the first strip picture
    // lands at 101.
    while (icons_.size() < FirstAdded)
        icons_.append(QIcon());
    if (stripFile.isEmpty())
        return;
    for (const QImage& picture : design::splitImageStrip(QImage(stripFile))) {
        added_.append(picture);
        icons_.append(QIcon(QPixmap::fromImage(picture)));
    }
}

int ToolbarImages::appendFile(const QString& file)
{
    const QImage bitmap(file);
    // The height check comes first because the bottom-left pixel read below needs at least one
    // row.
    if (bitmap.isNull() || bitmap.height() <= 0)
        throw EFileError(QStringLiteral("Die Bilddatei \"%1\" kann nicht gelesen werden.").arg(file));
    const QList<QImage> pictures = design::splitImageStrip(bitmap, bitmap.pixelColor(0, bitmap.height() - 1));
    for (const QImage& picture : pictures) {
        added_.append(picture);
        icons_.append(QIcon(QPixmap::fromImage(picture)));
    }
    return int(pictures.size());
}

void ToolbarImages::remove(int index)
{
    // Built-in and blank places, and indices beyond the list, are left alone.
    if (index < FirstAdded || index >= icons_.size())
        return;
    icons_.removeAt(index);
    added_.removeAt(index - FirstAdded);
}

bool ToolbarImages::writeStrip(const QString& file) const
{
    // No added pictures: no strip (a bitmap cannot be empty).
    if (added_.isEmpty())
        return !QFile::exists(file) || QFile::remove(file);
    // The first picture's height is the size every picture is joined at.
    const int size = added_.first().height();
    // QSaveFile writes aside and replaces the file only on commit, so a failed save leaves the old
    // strip as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!design::joinImageStrip(added_, size).save(&out, "BMP")) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QIcon ToolbarImages::icon(int index) const
{
    if (index < 0 || index >= icons_.size())
        return {};
    return icons_[index];
}

} // namespace vamo::shell
