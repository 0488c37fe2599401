#include "shell/main/ToolbarImages.h"

#include "shell/design/ImageStrip.h"

#include <QApplication>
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
    for (QStyle::StandardPixmap p : kBuiltIn)
        icons_.append(style ? style->standardIcon(p) : QIcon());
    builtIn_ = int(icons_.size());
    while (icons_.size() < FirstAdded)
        icons_.append(QIcon());
    if (stripFile.isEmpty())
        return;
    for (const QImage& picture : design::splitImageStrip(QImage(stripFile)))
        icons_.append(QIcon(QPixmap::fromImage(picture)));
}

QIcon ToolbarImages::icon(int index) const
{
    if (index < 0 || index >= icons_.size())
        return {};
    return icons_[index];
}

} // namespace vamo::shell
