#include "shell/main/MdiFormOpener.h"

#include "framework/forms/TsForm.h"
#include "shell/dispatch/CommandText.h"
#include "shell/main/FormRegistry.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <algorithm>

namespace vamo::shell {

namespace {

// Marks a form opened with the main window as its owner: only those are brought to the front.
const char* const OwnedByMain = "vamoOwnedByMainWindow";

QString formNameOf(const QWidget* w)
{
    if (auto* f = qobject_cast<const forms::TsForm*>(w))
        return f->formKey();
    return QString::fromLatin1(w->metaObject()->className()).section(QLatin1String("::"), -1);
}

void setTexts(forms::TsForm* form, const FormOpenRequest& r)
{
    form->StartValue = r.start;
    form->Default = r.deflt;
    form->ReturnValue = r.ret;
    form->Filter = r.filter;
    form->Zusatz = r.zusatz;
    form->Recht = quint8(std::clamp(r.recht, 0, 4));
}

// A window that is neither maximised nor minimised lies whole in the area: smaller when it is larger than the
// area, moved in where it reaches beyond it.
void keepInsideArea(QMdiSubWindow* sub)
{
    QMdiArea* area = sub->mdiArea();
    if (!area || !area->isVisible() || (sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        return;
    const QRect inside = area->viewport()->rect();
    if (inside.isEmpty())
        return;
    QRect r = sub->geometry();
    r.setSize(r.size().boundedTo(inside.size()).expandedTo(sub->minimumSizeHint()));
    r.moveLeft(std::clamp(r.left(), inside.left(), std::max(inside.left(), inside.right() + 1 - r.width())));
    r.moveTop(std::clamp(r.top(), inside.top(), std::max(inside.top(), inside.bottom() + 1 - r.height())));
    if (r != sub->geometry())
        sub->setGeometry(r);
}

} // namespace

MdiFormOpener::MdiFormOpener(QWidget* mainWindow, QMdiArea* area, const FormRegistry& registry,
                             std::function<QString(const QString&)> maskOf)
    : mainWindow_(mainWindow), area_(area), registry_(registry), maskOf_(std::move(maskOf))
{
}

std::optional<FormFlags> MdiFormOpener::registeredForm(const QString& word) const
{
    const FormClass* c = registry_.find(word);
    if (!c)
        return std::nullopt;
    return formFlagsOf(c->flags);
}

bool MdiFormOpener::closeAllChildren()
{
    const QList<QMdiSubWindow*> children = area_->subWindowList();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (QPointer<QMdiSubWindow> sub = *it; sub && !sub->isHidden())
            sub->close();
    QCoreApplication::processEvents();
    const QList<QMdiSubWindow*> left = area_->subWindowList();
    return std::none_of(left.begin(), left.end(), [](QMdiSubWindow* s) { return !s->isHidden(); });
}

bool MdiFormOpener::ActivateOpenForm(const QString& name)
{
    for (QMdiSubWindow* sub : area_->subWindowList()) {
        QWidget* w = sub->widget();
        if (sub->isHidden() || !w || !w->property(OwnedByMain).toBool())
            continue;
        if (formNameOf(w).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        sub->show();
        w->show();
        area_->setActiveSubWindow(sub);
        return true;
    }
    return false;
}

QString MdiFormOpener::openForm(const FormOpenRequest& request)
{
    const FormClass* c = registry_.find(request.className);
    if (!c || !c->create)
        return {};
    QWidget* owner = qobject_cast<QWidget*>(request.owner);
    if (!owner)
        owner = mainWindow_;

    if (!request.modal) {
        // An open instance comes to the front, whoever asks for the form.
        if (ActivateOpenForm(commandWordOf(request.className)))
            return {};
        forms::TsForm* form = c->create(owner, maskOf_ ? maskOf_(c->name) : QString());
        const QSize designSize = form->size();
        setTexts(form, request);
        form->setProperty(OwnedByMain, owner == mainWindow_);
        form->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow* sub = area_->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A form that closes itself (Esc, its own close button) is deleted: its frame goes with it.
        QObject::connect(
            form, &QObject::destroyed, sub, [sub] { sub->close(); }, Qt::QueuedConnection);
        // The design size (the form was sized by its design) with the frame around it; the sub-window alone
        // would take the size hint of a form without layout, its title bar.
        const QMargins frame = sub->contentsMargins();
        sub->resize(designSize + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
        sub->show();                  // restores the operator's size (the base form's first show)
        keepInsideArea(sub);
        area_->setActiveSubWindow(sub);
        return {};
    }

    QPointer<forms::TsForm> form = c->create(owner, {});
    setTexts(form, request);
    const QString result = form->ShowModal();
    delete form.data();
    return result;
}

} // namespace vamo::shell
