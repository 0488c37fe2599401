#pragma once
// The toolbar as the symbol designer edits it: one row per position, each running a menu item, a command of its
// own (a button bound to no menu item) or nothing (a separator). Rows are moved, inserted and removed here; the
// form only shows them.
#include "admin/menu/ToolbarSection.h"

#include <QAction>
#include <QPointer>
#include <optional>
#include <vector>

namespace vamo::shell::symbols {

// A toolbar button bound to no menu item: its command text, hint and picture.
struct TButtonInfo {
    QString command;
    QString hint;
    int image = -1;
};

struct DesignRow {
    int image = -1;
    QString caption;
    QPointer<QAction> item;          // the menu item the button runs
    std::optional<TButtonInfo> info; // or a button of its own

    static DesignRow separator() { return DesignRow{-1, QStringLiteral("---"), nullptr, std::nullopt}; }
};

// The line a row is saved as: a caption beginning with "-" a separator; a button of its own with its hint, command
// and picture (the row's when it has none); a menu item with its caption, command text and picture (the row's when
// the item has none); anything else a position without data.
menu::ToolbarRow toolbarRowOf(const DesignRow& row);

// Whether a menu item runs something: its command text up to the first "|" is not empty.
bool hasCommand(const QAction* item);

class ToolbarDesign {
public:
    std::vector<DesignRow> rows;

    void moveUp(int row);
    void moveDown(int row);
    // Moves a row to another's place, the rows between shifting by one.
    void moveTo(int from, int to);
    // Inserts rows before `before` (at the end when it is outside the list); answers the first new row's index.
    int insert(int before, std::vector<DesignRow> added);
    // Removes the rows of the indexes (any order, duplicates ignored).
    void remove(std::vector<int> indexes);
    QList<menu::ToolbarRow> toolbarRows() const;
};

} // namespace vamo::shell::symbols
