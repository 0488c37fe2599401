#pragma once
// Running the file dialog components of a form (TOpenDialog, TSaveDialog): the dialog shows the component's
// Title, InitialDir, Filter ("Text (*.x)|*.x"), DefaultExt and FileName; a confirmed choice becomes its FileName.
// Tests and batch runs answer through a seam instead of a window.
#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace vamo::forms {

struct FileDialogRequest {
    bool save = false; // a TSaveDialog (else an open dialog)
    QString title;
    QString initialDir;
    QString filter;
    QString defaultExt;
    QString fileName;
};

// When set, answers every file dialog: the chosen file, or empty for cancel.
using FileDialogSeam = std::function<QString(const FileDialogRequest&)>;
void setFileDialogSeam(FileDialogSeam seam);

// The request a dialog component would show.
FileDialogRequest fileDialogRequest(const QObject* dialog);
// Shows a dialog for the request (or asks the seam); the chosen file, empty when cancelled.
QString ExecuteFileRequest(const FileDialogRequest& request, QWidget* parent);
// Shows the dialog; true when a file was chosen (then the component's FileName holds it).
bool ExecuteFileDialog(QObject* dialog, QWidget* parent);

} // namespace vamo::forms
