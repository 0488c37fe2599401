#pragma once
// The selection window: a name for the selection and one edit per field of the file (line edit, check box or
// choice list by type). OK checks the values through `check`; a refusal is shown and the window stays open.
#include "plugins/selektion/Selection.h"

#include <QDialog>
#include <functional>

class QLineEdit;

namespace vamo::selection {

class SelectionDialog : public QDialog {
    Q_OBJECT
public:
    using Check = std::function<SelectionResult(const QString& bezeichnung, const QStringList& values)>;
    SelectionDialog(const SelectionFile& file, Check check, QWidget* parent = nullptr);

    QLineEdit* bezeichnung() const { return bezeichnung_; }
    const QList<QWidget*>& editors() const { return editors_; }
    QStringList values() const;
    // Checks and, when the values are taken, accepts; false (with the message shown) otherwise.
    bool takeValues();
    const SelectionResult& result() const { return result_; }
    // The last refusal (also when no window could show it).
    const QString& lastError() const { return lastError_; }

private:
    SelectionFile file_;
    Check check_;
    QLineEdit* bezeichnung_ = nullptr;
    QList<QWidget*> editors_;
    SelectionResult result_;
    QString lastError_;
};

} // namespace vamo::selection
