#pragma once
// The image list of the main window's toolbar: the built-in pictures first, blank places up to index 100, then the
// pictures of the strip file that the toolbar symbol tools add (side by side, one picture width each, on a fuchsia
// background) from index 101 on. Menu lines and toolbar lines name their picture by this index.
#include <QIcon>
#include <QList>
#include <QString>

namespace vamo::shell {

class ToolbarImages {
public:
    // The built-in pictures, and the strip's when the file can be read.
    explicit ToolbarImages(const QString& stripFile = {});

    // The picture of an index; a null icon for -1, a blank place or an index beyond the list.
    QIcon icon(int index) const;
    int builtInCount() const { return builtIn_; }
    int count() const { return int(icons_.size()); }

    static constexpr int FirstAdded = 101;

private:
    QList<QIcon> icons_;
    int builtIn_ = 0;
};

} // namespace vamo::shell
