#pragma once
// The overflow of a navigation bar's tool bar: a bar narrower than its buttons hides those that do not fit behind
// the tool bar's extension button "››". Outside a main window Qt's extension does not unfold the tool bar, so the
// button opens a menu of the hidden buttons instead; an entry clicks its button (a disabled button gives a
// disabled entry).
class QToolBar;

namespace vamo::grid {

void installOverflowMenu(QToolBar* bar);

} // namespace vamo::grid
