#include "postings/closing/MainCaption.h"

#include "shell/main/TFHaupt.h"

#include <QApplication>

namespace vamo::postings::closing {

void renewMainCaption()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<shell::TFHaupt*>(w))
            main->SetCaption();
}

} // namespace vamo::postings::closing
