/*
 * Two helpers that the code-built designer dialogs share: one sets the object name, the caption
 * and an Arial font of the given pixel size, and the other appends an OK/Cancel button box to the
 * given layout.
 */
#include "framework/designer/DialogParts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace vamo::designer {

void setupDesignDialog(QDialog* dialog, const QString& name, const QString& caption, int fontPixels)
{
    dialog->setObjectName(name);
    dialog->setWindowTitle(caption);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(fontPixels);
    dialog->setFont(font);
}

void addDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& ok, const QString& cancel)
{
    auto* buttons = new QDialogButtonBox(dialog);
    // OK is the default button, so Enter accepts. Both buttons are wired to accept and reject, so
    // exec returns Accepted or Rejected.
    buttons->addButton(ok, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace vamo::designer
