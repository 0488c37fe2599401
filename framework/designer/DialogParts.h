#pragma once
// The common frame of the designer's code-built dialogs: object name, caption and Arial font, and the OK and
// cancel buttons under the content.
#include <QString>

class QBoxLayout;
class QDialog;

namespace vamo::designer {

void setupDesignDialog(QDialog* dialog, const QString& name, const QString& caption, int fontPixels);
void addDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& ok, const QString& cancel);

} // namespace vamo::designer
