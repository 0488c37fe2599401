#pragma once
// The cost allocation sheet client behind the program's main window and the shipped menu: the line form is opened
// by its menu line, modal dialogs are driven while they show (`whenShown`), the list grid and the tabs are worked
// by keys and mouse.
#include "BabClient.h"

#include "../AllocationMenu.h"

#include "framework/grid/TsNavBar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QPointer>
#include <QTimer>

namespace vamo::allocation::test {

// The entry of a navigation bar's printer menu whose caption, without its "&", is `caption`; null when none.
inline QAction* printerEntry(grid::TsNavBar& bar, const QString& caption)
{
    auto* printer = qobject_cast<QToolButton*>(bar.Button(QStringLiteral("PRINTER")));
    if (!printer || !printer->menu())
        return nullptr;
    for (QAction* a : printer->menu()->actions())
        if (QString(a->text()).remove(u'&') == caption)
            return a;
    return nullptr;
}

class BabMenu : public AllocationMenu<BabClient> {
protected:
    // Runs `drive` once a form of the class shows (inside its modal loop), then closes it when still open.
    struct Watch : QObject {
        QString formClass;
        std::function<void(forms::TsForm&)> drive;
        bool seen = false;
        Watch(const QString& c, std::function<void(forms::TsForm&)> d) : formClass(c), drive(std::move(d))
        {
            qApp->installEventFilter(this);
        }
        ~Watch() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() != QEvent::Show || seen)
                return false;
            auto* form = qobject_cast<forms::TsForm*>(o);
            if (!form || QString::fromLatin1(form->metaObject()->className()).section(QStringLiteral("::"), -1) != formClass)
                return false;
            seen = true;
            QPointer<forms::TsForm> guarded(form);
            QTimer::singleShot(0, form, [this, guarded] {
                settle(3);
                if (guarded && guarded->isVisible())
                    drive(*guarded);
                settle(3);
                if (guarded && guarded->isVisible())
                    guarded->close();
            });
            return false;
        }
    };
    template <class F>
    std::unique_ptr<Watch> whenShown(const QString& formClass, const std::function<void(F&)>& drive)
    {
        return std::make_unique<Watch>(formClass, [drive](forms::TsForm& f) {
            auto* typed = qobject_cast<F*>(&f);
            ASSERT_NE(typed, nullptr);
            drive(*typed);
        });
    }
};

} // namespace vamo::allocation::test
