// The form designer's clipboard: the selection as component-stream text under our own type, and pasting such
// text through the tolerant reader and the class registry.
#include "framework/designer/FormDesigner.h"

#include "framework/designer/DesignAlgorithms.h"
#include "framework/designer/DesignControls.h"
#include "framework/forms/FormBuilder.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/forms/VclLayout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vamo::designer {

using namespace vamo::forms;

// Copying needs an active designer and at least one movable selected control, so a selection of
// only the designed control itself offers nothing to copy or cut.
bool FormDesigner::canCopy() const { return active_ && !movableSelection().isEmpty(); }

bool FormDesigner::canCut() const { return canCopy(); }

bool FormDesigner::canPaste() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    // Paste is offered only when the clipboard holds the component format; plain text alone does
    // not enable it, even if it looks like a stream.
    return active_ && control_ && mime && mime->hasFormat(QLatin1String(kComponentsMime));
}

// The whole form is dumped once, and each top-level selected control's node is then located in
// that dump by a path of child indices and copied under a root named Clipboard of class TForm.
QByteArray FormDesigner::selectionText() const
{
    const QList<QWidget*> top = movableSelection();
    if (!control_ || top.isEmpty())
        return {};
    const StreamObject all = dumpComponents(control_);
    StreamObject clip;
    clip.name = QStringLiteral("Clipboard");
    clip.className = QStringLiteral("TForm");
    for (QWidget* w : top) {
        // The path from the form to the control, as indices among stream children (the order of the dump).
        QList<qsizetype> path;
        // The walk goes up through the stream parents, not the Qt parents, because the dump is
        // ordered by stream children. A control missing from its stream parent's children yields
        // index -1, which nulls the node below, so that control is skipped.
        for (QObject* o = w; o && o != control_;) {
            QObject* parent = componentState(o)->streamParent;
            path.prepend(streamChildren(control_, parent).indexOf(o));
            o = parent;
        }
        const StreamObject* node = &all;
        for (qsizetype i : std::as_const(path))
            node = i >= 0 && i < qsizetype(node->children.size()) ? &node->children[size_t(i)] : nullptr;
        // An empty path leaves the node at the root; the check keeps the whole form from being
        // copied as one child.
        if (node && node != &all)
            clip.children.push_back(*node);
    }
    return writeStreamBytes(clip);
}

void FormDesigner::copy()
{
    const QByteArray text = selectionText();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (text.isEmpty() || !clipboard)
        return;
    auto* mime = new QMimeData;
    // The component format is what paste reads; the same bytes also go out as plain text for other
    // programs. The clipboard takes ownership of the mime data.
    mime->setData(QLatin1String(kComponentsMime), text);
    mime->setText(QString::fromLatin1(text));
    clipboard->setMimeData(mime);
}

void FormDesigner::cut()
{
    if (!canCut())
        return;
    // The copy must come first, because deleting the selection removes the controls the text is
    // taken from.
    copy();
    deleteSelection();
}

void FormDesigner::paste()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!active_ || !mime || !mime->hasFormat(QLatin1String(kComponentsMime)))
        return;
    pasteText(mime->data(QLatin1String(kComponentsMime)));
}

// The first selected control, or the nearest ancestor of it that accepts controls. For example,
// with a button inside a panel selected, the paste goes into the panel. The designed control is
// used when nothing is selected or no such ancestor lies below it.
QWidget* FormDesigner::pasteContainer() const
{
    const QList<QWidget*> selected = selection();
    QWidget* c = selected.isEmpty() ? control_.data() : selected.constFirst();
    while (c && c != control_ && !acceptsControls(c))
        c = c->parentWidget();
    return c ? c : control_.data();
}

QList<QWidget*> FormDesigner::pasteText(const QByteArray& text)
{
    const ClassInfo* rootClass = componentClasses().find(QStringLiteral("TForm"));
    if (!control_ || !rootClass || text.isEmpty() || text.size() > kMaxPasteBytes)
        return {};
    QWidget* container = pasteContainer();
    StreamObject tree;
    // The stream is built into this temporary widget. Whatever is not moved out below is destroyed
    // with it when the function returns, as is everything when reading throws.
    QWidget scratch;
    try {
        StreamReaderLimits limits;
        limits.maxTextSize = kMaxPasteBytes;
        tree = readStreamBytes(text, limits);
        tree.properties.clear(); // the clipboard's root is no component
        // Tolerant: classes and properties that do not fit are skipped.
        ComponentBuilder builder(componentClasses(), [](const ReaderIssue&) { return true; });
        builder.build(tree, &scratch, *rootClass);
    } catch (const EVamo&) {
        return {};
    }

    QList<QWidget*> pasted;
    QHash<QString, QString> renamed; // old name (upper case) -> new name
    const QList<QObject*> components = ownedComponents(&scratch);
    for (QObject* o : components) {
        ComponentState* s = componentState(o);
        if (s->streamParent == &scratch) {
            if (isDesignControl(o)) {
                auto* w = static_cast<QWidget*>(o);
                // This must be taken before setParent, because reparenting hides a widget.
                // Controls the stream left explicitly hidden therefore stay hidden.
                const bool hidden = w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
                w->setParent(container);
                s->streamParent = container;
                if (!hidden)
                    w->show();
                pasted << w;
            } else {
                o->setParent(control_);
                s->streamParent = control_;
            }
        } else if (o->parent() == &scratch) {
            o->setParent(control_); // a component written inside a pasted control
        }
        // A name counts as taken only if some other component of the form holds it, since the
        // component itself is already in the form.
        const auto taken = [&](const QString& name) {
            QObject* found = findComponent(control_, name);
            return found && found != o;
        };
        const QString old = o->objectName();
        // A free old name is kept. Otherwise the OnGetUniqueName hook is asked, with
        // uniqueComponentName as the fallback when the hook is unset, answers empty, or gives a
        // taken name. For example, pasting Button1 onto a form that already has Button1 records
        // BUTTON1 with its new name.
        if (!old.isEmpty() && !taken(old))
            continue;
        const QString base = designClassName(o);
        QString name = OnGetUniqueName ? OnGetUniqueName(base) : QString();
        if (name.isEmpty() || taken(name))
            name = uniqueComponentName(base, taken);
        o->setObjectName(name);
        if (!old.isEmpty())
            renamed.insert(old.toUpper(), name);
    }
    // References among the pasted components follow their new names.
    for (QObject* o : components) {
        ComponentState* s = componentState(o);
        for (const PropertyInfo& p : s->cls->all) {
            if (p.kind != PropertyKind::Reference)
                continue;
            const auto v = s->value(p.name);
            if (v && v->is(StreamValue::Ident) && renamed.contains(v->identName().toUpper()))
                s->put(p.name, StreamValue::ident(renamed.value(v->identName().toUpper())));
        }
    }
    for (QWidget* w : std::as_const(pasted))
        layoutTree(w);
    alignChildren(container);
    // The glass is raised again so it stays above the new controls and keeps taking the mouse.
    if (glass_)
        glass_->raise();
    // When only non-visual components were pasted, the selection stays as it was and no
    // modification is signalled.
    if (!pasted.isEmpty()) {
        selection_.clear();
        for (QWidget* w : std::as_const(pasted))
            selection_ << w;
        selectionChanged();
        emit modified();
    }
    return pasted;
}

} // namespace vamo::designer
