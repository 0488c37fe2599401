/*
 * Runs file dialog components. fileDialogRequest reads the component's properties into a request.
 * ExecuteFileRequest answers it from the seam when one is set, else from a modal QFileDialog.
 * ExecuteFileDialog writes a non-empty answer back to FileName. The seam lives in one
 * function-local static shared by all calls.
 */
#include "framework/forms/FileDialogs.h"

#include "framework/forms/Component.h"
#include "framework/forms/SystemMenu.h"

#include <QFileDialog>

namespace vamo::forms {
namespace {

FileDialogSeam& seam()
{
    static FileDialogSeam instance;
    return instance;
}

QString text(const QObject* o, const char* property)
{
    const std::optional<StreamValue> v = componentProperty(o, QLatin1String(property));
    // A missing or non-string property gives an empty string.
    return v && v->is(StreamValue::String) ? v->toString() : QString();
}

} // namespace

void setFileDialogSeam(FileDialogSeam s) { seam() = std::move(s); }

FileDialogRequest fileDialogRequest(const QObject* dialog)
{
    FileDialogRequest r;
    const ComponentState* state = componentState(dialog);
    // Save mode applies only to classes inheriting TSaveDialog; an object without component state
    // gets an open dialog.
    r.save = state && state->cls && state->cls->inherits(QStringLiteral("TSaveDialog"));
    r.title = text(dialog, "Title");
    r.initialDir = text(dialog, "InitialDir");
    r.filter = text(dialog, "Filter");
    r.defaultExt = text(dialog, "DefaultExt");
    r.fileName = text(dialog, "FileName");
    return r;
}

QString ExecuteFileRequest(const FileDialogRequest& r, QWidget* parent)
{
    if (seam())
        return seam()(r);
    QFileDialog box(parent, r.title, r.initialDir);
    box.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a file that does not exist yet; opening requires an existing one.
    box.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    box.setDefaultSuffix(r.defaultExt);
    if (!r.filter.isEmpty())
        box.setNameFilter(qtFileFilter(r.filter));
    if (!r.fileName.isEmpty())
        box.selectFile(r.fileName);
    if (box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty())
        return box.selectedFiles().constFirst();
    return {};
}

bool ExecuteFileDialog(QObject* dialog, QWidget* parent)
{
    const QString chosen = ExecuteFileRequest(fileDialogRequest(dialog), parent);
    // On cancel, FileName keeps its old value.
    if (chosen.isEmpty())
        return false;
    setComponentProperty(dialog, QStringLiteral("FileName"), StreamValue(chosen));
    return true;
}

} // namespace vamo::forms
