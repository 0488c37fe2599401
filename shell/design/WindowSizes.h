#pragma once
// The window sizes of an operator (USERTABLE.BILDSCHIRM of the program and operator): one line per form,
// key=left,top,width,height with the client size converted to zoom 100; 0,0,0,0 means maximised. A form with a
// dialog border or none keeps no line. Only while the operator's switches SaveWindowSize (forms) and
// SaveMainWindowSize (the main window) are "1" and the database is connected; failures are ignored.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QWidget;
class TsDatabase;

namespace vamo::design {

struct StoredBounds {
    int left = 0, top = 0, width = 0, height = 0;
    bool maximised() const { return left == 0 && top == 0 && width == 0 && height == 0; }
    bool operator==(const StoredBounds&) const = default;
};

// "l,t,w,h" (four integers); nothing for anything else.
std::optional<StoredBounds> parseBounds(const QString& value);

// Where a stored line puts a form: maximised, or position and client size at the zoom (the width and height
// scaled from 100). A top whose frame would be above the frame's top (top plus the non-client height below 9), or
// that lies less than 9 pixels above the frame's bottom, gives top 0; a left beyond the frame's right edge (left + 20) or a form ending left
// of it (left + width at most 20) gives left 0.
struct RestorePlacement {
    bool maximise = false;
    QPoint position;
    QSize clientSize;
    bool operator==(const RestorePlacement&) const = default;
};
RestorePlacement restorePlacement(const StoredBounds& stored, int zoom, const QRect& frame, int nonClientHeight);

// The value saved for a form: 0,0,0,0 when it is not in normal state, else left, top and the client size
// converted from the zoom to 100.
QString savedBoundsValue(bool normalState, const QPoint& position, const QSize& clientSize, int zoom);

// The zoom of the setting "Zoom": 0, missing or no positive number counts as 100.
int currentZoom();

// The key of a form: the lookup-list form's list file name (without folder), a base form's name, else its class.
QString windowKey(const QWidget* form);

// What the hooks need besides the form.
struct WindowSizeContext {
    TsDatabase* db = nullptr;
    QWidget* mainWindow = nullptr;
};

// FormShowHook: puts a form where the operator left it (see above).
void RestoreWindowSize(QWidget* form, const WindowSizeContext& context);
// FormDestroyHook: remembers where the form is.
void SaveWindowSize(QWidget* form, const WindowSizeContext& context);

} // namespace vamo::design
