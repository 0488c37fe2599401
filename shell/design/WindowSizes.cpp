/*
 * Stores and restores form geometry as one Name=Value line per form key in the operator's
 * USERTABLE.BILDSCHIRM memo. RestoreWindowSize reads the line, parses it and computes a placement
 * against the MDI viewport or the screen. It then moves and resizes the frame window.
 * SaveWindowSize builds the value from the frame position and the form's client size, or removes
 * the line for forms that keep none. Both do nothing unless the operator's switch is "1" and the
 * database is connected, and both ignore std::exception.
 */
#include "shell/design/WindowSizes.h"

#include "framework/core/BasisDefs.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/Component.h"
#include "framework/forms/TsForm.h"
#include "framework/lookup/GridButton.h"
#include "shell/design/MemoLines.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStringList>

namespace vamo::design {

namespace {

// Rounds to the nearest integer by adding half the divisor, with the value's sign, before dividing
// in 64 bits. mulDiv(801, 125, 100) = (100125 + 50) / 100 = 1001 and mulDiv(-3, 1, 2) = -2; a
// divisor of 0 returns the value unchanged.
int mulDiv(int value, int mul, int div) { return div == 0 ? value : int((qint64(value) * mul + (value >= 0 ? div / 2 : -div / 2)) / div); }

MemoRow screenRow()
{
    TBasisDefs& defs = BasisDefs();
    // The row of this program and operator; the operator name is compared upper-cased.
    return {QStringLiteral("USERTABLE"), QStringLiteral("BILDSCHIRM"), QStringLiteral("PROGRAMM"),
            defs.GetValue(QStringLiteral("Progname")), QStringLiteral("BEDIENERNR"),
            defs.GetValue(QStringLiteral("Bedname")), true};
}

bool switchedOn(const QWidget* form, const WindowSizeContext& c)
{
    if (!c.db || !c.db->Connected())
        return false;
    // The main window has its own switch; both must be exactly "1".
    const QString key = form == c.mainWindow ? QStringLiteral("SaveMainWindowSize") : QStringLiteral("SaveWindowSize");
    return BasisDefs().GetListValue(QStringLiteral("Bediener"), key) == QLatin1String("1");
}

// The window that carries the frame: an MDI child's sub-window, else the form itself.
QWidget* frameWindow(QWidget* form)
{
    // An MDI child's parent is its QMdiSubWindow, which owns the title bar and position.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        return sub;
    return form;
}

// A form without border or with a dialog border keeps no line.
bool keepsSizeLine(const QWidget* form)
{
    // Frameless windows keep no line, whatever their stored BorderStyle.
    if (form->window()->windowFlags() & Qt::FramelessWindowHint)
        return false;
    const QString style = forms::storedIdent(form, QStringLiteral("BorderStyle"));
    return style != QLatin1String("bsDialog") && style != QLatin1String("bsNone");
}

} // namespace

std::optional<StoredBounds> parseBounds(const QString& value)
{
    // Exactly four comma-separated integers, spaces allowed: "10, 20,300,200" parses, while
    // "10,20,300" or "a,b,c,d" gives nothing.
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return StoredBounds{n[0], n[1], n[2], n[3]};
}

RestorePlacement restorePlacement(const StoredBounds& stored, int zoom, const QRect& frame, int nonClientHeight)
{
    RestorePlacement p;
    if (stored.maximised()) {
        p.maximise = true;
        return p;
    }
    // The size is scaled from zoom 100: a stored width of 400 at zoom 125 gives 500.
    const int width = mulDiv(stored.width, zoom, 100);
    const int height = mulDiv(stored.height, zoom, 100);
    int left = stored.left;
    int top = stored.top;
    // With a frame bottom of 700, a top of 695 gives 700 - 695 = 5 < 9, so top becomes 0. Likewise
    // a top of -30 with a non-client height of 25 gives -5 < 9.
    if (top + nonClientHeight < 9 || frame.bottom() - top < 9)
        top = 0;
    // With a frame right of 1000, left 990 gives 1010 > 1000, so left becomes 0. Left -290 with
    // the scaled width 300 gives 10 <= 20, which also resets it.
    if (left + 20 > frame.right() || left + width <= 20)
        left = 0;
    p.position = QPoint(left, top);
    p.clientSize = QSize(width, height);
    return p;
}

QString savedBoundsValue(bool normalState, const QPoint& position, const QSize& clientSize, int zoom)
{
    // Any state other than normal, including minimised, is stored as maximised.
    if (!normalState)
        return QStringLiteral("0,0,0,0");
    // A zoom of 0 or below counts as 100, which keeps mulDiv from dividing by zero; a client width
    // of 500 at zoom 125 is stored as 400.
    if (zoom <= 0)
        zoom = 100;
    return QStringLiteral("%1,%2,%3,%4")
        .arg(position.x())
        .arg(position.y())
        .arg(mulDiv(clientSize.width(), 100, zoom))
        .arg(mulDiv(clientSize.height(), 100, zoom));
}

int currentZoom()
{
    const int zoom = BasisDefs().GetInt(QStringLiteral("Zoom"));
    return zoom > 0 ? zoom : 100;
}

QString windowKey(const QWidget* form)
{
    if (auto* list = qobject_cast<const lookup::TFGridButton*>(form))
        return QFileInfo(list->maskFile()).fileName();
    if (auto* f = qobject_cast<const forms::TsForm*>(form))
        return f->formKey();
    // Otherwise the class name with its namespaces stripped, e.g. "vamo::design::TFDesign" gives
    // "TFDesign".
    return QString::fromLatin1(form->metaObject()->className()).section(QLatin1String("::"), -1);
}

void RestoreWindowSize(QWidget* form, const WindowSizeContext& context)
{
    if (!form || !switchedOn(form, context))
        return;
    std::optional<QString> value;
    try {
        if (const auto lines = readMemoLines(*context.db, screenRow())) {
            const int i = indexOfName(*lines, windowKey(form));
            if (i >= 0)
                value = (*lines)[i].mid((*lines)[i].indexOf(QLatin1Char('=')) + 1);
        }
    } catch (const std::exception&) {
        // A database failure leaves the form where it is.
        return;
    }
    const auto stored = value ? parseBounds(*value) : std::nullopt;
    if (!stored)
        return;
    QWidget* window = frameWindow(form);
    QRect frame;
    // An MDI child is checked against its area's viewport, a top-level window against its screen's
    // available area (the primary screen if it has none).
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window); sub && sub->mdiArea())
        frame = sub->mdiArea()->viewport()->rect();
    else if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        frame = screen->availableGeometry();
    // The height taken by the title bar and border: the frame window's full height minus the
    // form's client height.
    const int nonClient = window->frameGeometry().height() - form->height();
    const RestorePlacement p = restorePlacement(*stored, currentZoom(), frame, nonClient);
    if (p.maximise) {
        window->showMaximized();
        return;
    }
    // A maximised main window is made normal first, so the move and resize take effect.
    if (form == context.mainWindow && form->isMaximized())
        form->showNormal();
    // The lookup list keeps the place its opener gave it.
    if (!qobject_cast<lookup::TFGridButton*>(form))
        window->move(p.position);
    // The border is measured before resizing, so the sub-window grows by the same border around
    // the new client size.
    const QSize extra = window->size() - form->size();
    form->resize(p.clientSize);
    if (window != form)
        window->resize(p.clientSize + extra);
}

void SaveWindowSize(QWidget* form, const WindowSizeContext& context)
{
    if (!form || !switchedOn(form, context))
        return;
    QWidget* window = frameWindow(form);
    std::optional<QString> value;
    // Forms that keep no line save nothing, so writeMemoLine removes any line left for them.
    if (keepsSizeLine(form)) {
        const bool normal = !(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
        // The position is the frame window's, while the size is the form's client size, the same
        // pair that RestoreWindowSize applies.
        value = savedBoundsValue(normal, window->pos(), form->size(), currentZoom());
    }
    try {
        // A missing row (false) and database errors are both ignored.
        writeMemoLine(*context.db, screenRow(), windowKey(form), value);
    } catch (const std::exception&) {
    }
}

} // namespace vamo::design
