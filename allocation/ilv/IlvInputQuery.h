#pragma once
// The input dialog of the calculation tree: a caption, a prompt and one line of text, translated by their keys.
// Tests and batch runs answer it through a seam, as they answer the message dialog.
#include <QString>
#include <functional>

class QWidget;

namespace vamo::allocation {

struct InputQueryRequest {
    QString caption; // translated
    QString prompt;  // translated
    QString value;   // the initial text
};

// Gives true with the entered text in `value` on OK, false (value unchanged) on Cancel.
bool sInputQuery(QWidget* parent, const QString& caption, const QString& captionKey, const QString& prompt,
                 const QString& promptKey, QString& value);

// When set, sInputQuery hands the request to this function instead of showing the dialog.
using InputQuerySeam = std::function<bool(const InputQueryRequest& request, QString& value)>;
void setInputQuerySeam(InputQuerySeam seam);

} // namespace vamo::allocation
