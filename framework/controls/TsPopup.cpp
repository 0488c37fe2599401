/*
 * A drop-down list window that stays attached to its edit. Typed characters feed an incremental,
 * case-insensitive search that selects the first matching line. Shortcut handling is swallowed so
 * forwarded keys reach the list. Each left-button release reports whether it happened inside the
 * list, and the owning edit uses that to apply or discard the current line.
 */
#include "framework/controls/TsPopup.h"

#include <QKeyEvent>
#include <QMouseEvent>

TsPopup::TsPopup(QWidget* owner) : QListWidget(owner)
{
    // A window of its own, but the edit's child: a modal dialog's edit gets the clicks in its list, which a
    // parentless window would lose to the dialog's modality.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // No focus: the edit keeps the keyboard and forwards keys here.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setSelectionMode(QAbstractItemView::SingleSelection);
    if (owner) {
        setFont(owner->font());
        setPalette(owner->palette());
    }
}

bool TsPopup::TypeChar(QChar c)
{
    if (c == QLatin1Char('\b') || c == QChar(27)) {
        search_.clear();
        return true;
    }
    // Control characters are not consumed, and the caller may handle them.
    if (c.unicode() < 32)
        return false;
    // The timer is invalid before the first key, so the first character never clears the search.
    if (lastKey_.isValid() && lastKey_.elapsed() > 2000)
        search_.clear();
    lastKey_.start();
    // From the 33rd character on, characters are dropped but the search still runs.
    if (search_.size() < 32)
        search_ += c;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().startsWith(search_, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            break;
        }
    }
    return true;
}

bool TsPopup::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    return QListWidget::event(e);
}

void TsPopup::keyPressEvent(QKeyEvent* e)
{
    const QString text = e->text();
    // Backspace and Escape only reset the search; they neither close the list nor change its line.
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Escape) {
        search_.clear();
        return;
    }
    if (!text.isEmpty() && text[0].unicode() >= 32) {
        TypeChar(text[0]);
        return;
    }
    QListWidget::keyPressEvent(e);
}

void TsPopup::mouseReleaseEvent(QMouseEvent* e)
{
    QListWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        emit released(rect().contains(e->position().toPoint()));
}
