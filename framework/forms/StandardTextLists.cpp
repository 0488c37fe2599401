// The check list box (a list whose lines carry check marks) and the rich-text memo (shown as read-only or
// editable text; its lines are plain text).
#include "framework/forms/StandardClasses.h"
#include "framework/forms/StandardSupport.h"

#include <QListWidget>
#include <QTextEdit>

namespace vamo::forms::std_classes {

void registerTextLists(ComponentRegistry& r)
{
    ClassInfo check;
    check.name = QStringLiteral("TCheckListBox");
    check.baseName = QStringLiteral("TListBox");
    check.visual = true;
    check.create = widgetFactory<QListWidget>(121, 97);
    check.properties = {
        boolProperty(QStringLiteral("AllowGrayed"), false),
        // The lines come unchecked, as a freshly read check list has them.
        stringListProperty(QStringLiteral("Items.Strings"))
            .getter(listWidgetLines)
            .setter([](QObject* o, const StreamValue& v) {
                auto* l = static_cast<QListWidget*>(o);
                // Clearing first makes reading Items.Strings replace the lines instead of adding
                // to them. Each line gets the user-checkable flag so a check box shows, but check
                // states are not kept by this property.
                l->clear();
                for (const QString& text : v.toStringList()) {
                    auto* item = new QListWidgetItem(text, l);
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(Qt::Unchecked);
                }
            }),
        eventProperty(QStringLiteral("OnClickCheck"), signalBinder<QListWidget>("OnClickCheck", &QListWidget::itemChanged)),
    };
    r.add(std::move(check));

    ClassInfo rich;
    rich.name = QStringLiteral("TRichEdit");
    rich.baseName = QStringLiteral("TWinControl");
    rich.visual = true;
    rich.create = [](QObject* parent) -> QObject* {
        auto* e = new QTextEdit(qobject_cast<QWidget*>(parent));
        // With rich-text pasting off, the content stays plain text, which matches Lines.Strings
        // reading and writing toPlainText.
        e->setAcceptRichText(false);
        e->resize(185, 89);
        return e;
    };
    rich.properties = {
        enumProperty(QStringLiteral("Alignment"), ids({"taLeftJustify", "taRightJustify", "taCenter"}), QStringLiteral("taLeftJustify")),
        boolProperty(QStringLiteral("HideSelection"), true),
        intProperty(QStringLiteral("MaxLength"), 0),
        boolProperty(QStringLiteral("PlainText"), false),
        boolProperty(QStringLiteral("ReadOnly"), false).setter([](QObject* o, const StreamValue& v) {
            static_cast<QTextEdit*>(o)->setReadOnly(truthy(v));
        }),
        enumProperty(QStringLiteral("ScrollBars"), ids({"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}), QStringLiteral("ssBoth"))
            .setter([](QObject* o, const StreamValue& v) {
                auto* e = static_cast<QTextEdit*>(o);
                // Each scroll bar is turned on only when named by the identifier. For example,
                // ssVertical gives a vertical bar shown as needed and no horizontal bar, while
                // ssNone, or any other name, turns both off.
                const QString s = v.identName();
                const bool vertical = s == QLatin1String("ssVertical") || s == QLatin1String("ssBoth");
                const bool horizontal = s == QLatin1String("ssHorizontal") || s == QLatin1String("ssBoth");
                e->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
                e->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            }),
    };
    // The shared edit properties follow the rich-edit-specific ones in the property list.
    appendTextEditProperties<QTextEdit>(rich.properties);
    rich.defaults = {{QStringLiteral("Color"), StreamValue(clWindow)}, {QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(rich));
}

} // namespace vamo::forms::std_classes
