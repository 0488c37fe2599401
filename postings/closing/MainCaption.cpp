/*
 * Renews the main window's caption when a main window exists; otherwise nothing happens.
 */
#include "postings/closing/MainCaption.h"

#include "shell/main/TFHaupt.h"

namespace vamo::postings::closing {

void renewMainCaption()
{
    if (auto* main = shell::TFHaupt::find())
        main->SetCaption();
}

} // namespace vamo::postings::closing
