/*
 * Asks for one line of text with a translated caption and prompt, either through the installed
 * seam or through the standard input dialog.
 */
#include "allocation/ilv/IlvInputQuery.h"

#include "framework/core/Translation.h"

#include <QInputDialog>

namespace vamo::allocation {

namespace {

InputQuerySeam& seam()
{
    // A function-local static, so the seam exists on first use even when none was ever set.
    static InputQuerySeam s;
    return s;
}

} // namespace

void setInputQuerySeam(InputQuerySeam s) { seam() = std::move(s); }

bool sInputQuery(QWidget* parent, const QString& caption, const QString& captionKey, const QString& prompt,
                 const QString& promptKey, QString& value)
{
    const InputQueryRequest request{sTranslate(caption, captionKey), sTranslate(prompt, promptKey), value};
    if (seam()) {
        // The seam works on a copy, so a refusal leaves the caller's value untouched.
        QString entered = value;
        if (!seam()(request, entered))
            return false;
        value = entered;
        return true;
    }
    bool ok = false;
    const QString entered =
        QInputDialog::getText(parent, request.caption, request.prompt, QLineEdit::Normal, request.value, &ok);
    if (ok)
        value = entered;
    return ok;
}

} // namespace vamo::allocation
