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

    // Appends the pictures of a bitmap file (squares of its height from the left, its bottom-left pixel's colour
    // see-through); answers how many. An unreadable file throws EFileError and adds nothing.
    int appendFile(const QString& file);
    // Removes an added picture (index from FirstAdded on); the later ones move up by one.
    void remove(int index);
    // Writes the added pictures as the strip file (atomically); false when it cannot be written.
    bool writeStrip(const QString& file) const;

    static constexpr int FirstAdded = 101;

private:
    QList<QIcon> icons_;
    QList<QImage> added_;
    int builtIn_ = 0;
};

} // namespace vamo::shell
