#pragma once
// The overflow of a navigation bar's tool bar: a bar narrower than its buttons hides those that do not fit behind
// the tool bar's extension button "››". Outside a main window Qt gives that button a menu of the hidden actions,
// but the bar's buttons are widgets, which no menu can hold, so Qt leaves the button disabled and its menu empty.
// installOverflowMenu keeps the button enabled while the bar is, and fills its menu with one entry per hidden
// button (its picture and hint); an entry clicks its button, a disabled button gives a disabled entry.
class QToolBar;

namespace vamo::grid {

void installOverflowMenu(QToolBar* bar);

} // namespace vamo::grid
