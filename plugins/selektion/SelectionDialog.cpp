/*
 * Builds the selection form: a name line edit, then one editor per field in file order. editors_
 * and values() therefore line up index by index with the file's fields and with what evaluate
 * expects. OK runs the check function through takeValues; only when it returns a result does the
 * dialog close, and a SelectionError keeps it open with the message stored in lastError_.
 */
#include "plugins/selektion/SelectionDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace vamo::selection {

SelectionDialog::SelectionDialog(const SelectionFile& file, Check check, QWidget* parent)
    : QDialog(parent), file_(file), check_(std::move(check))
{
    setWindowTitle(file_.title.isEmpty() ? QStringLiteral("Selektion") : file_.title);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    bezeichnung_ = new QLineEdit(file_.title, this);
    form->addRow(QStringLiteral("Bezeichnung"), bezeichnung_);
    for (const SelectionField& f : file_.fields) {
        QWidget* editor = nullptr;
        switch (f.type) {
        case FieldType::JaNein: {
            auto* box = new QCheckBox(this);
            // The default goes through normalisedValue, so "J", "ja" or "1" tick the box.
            box->setChecked(normalisedValue(f, f.defaultValue) == QLatin1String("JA"));
            editor = box;
            break;
        }
        case FieldType::Auswahl:
        case FieldType::Periode: {
            auto* combo = new QComboBox(this);
            // Periode is always editable so any label can be typed. Auswahl is editable only when
            // it has no list.
            combo->setEditable(f.type == FieldType::Periode || f.list.isEmpty());
            combo->addItems(f.list);
            if (combo->isEditable())
                combo->setEditText(f.defaultValue);
            else
                combo->setCurrentIndex(std::max<int>(0, int(f.list.indexOf(f.defaultValue))));
            editor = combo;
            break;
        }
        default: {
            auto* line = new QLineEdit(f.defaultValue, this);
            if (f.type == FieldType::Datum)
                line->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
            editor = line;
            break;
        }
        }
        editor->setObjectName(f.name);
        form->addRow(f.caption, editor);
        editors_.append(editor);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accepted is not wired to accept directly, so the window closes only when the check passes.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { takeValues(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QStringList SelectionDialog::values() const
{
    QStringList out;
    for (QWidget* w : editors_) {
        // A check box already gives the stored JA/NEIN, which normalisedValue maps back to itself.
        if (auto* box = qobject_cast<QCheckBox*>(w))
            out.append(box->isChecked() ? QStringLiteral("JA") : QStringLiteral("NEIN"));
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            out.append(combo->currentText());
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            out.append(line->text());
    }
    return out;
}

bool SelectionDialog::takeValues()
{
    try {
        // result_ changes only when the check succeeds. After a refusal it keeps the previous
        // result.
        result_ = check_(bezeichnung_->text(), values());
    } catch (const SelectionError& e) {
        lastError_ = e.text();
        // The offscreen platform shows no box, so an unattended run does not block; the message
        // stays in lastError_.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QMessageBox::warning(this, windowTitle(), e.text());
        return false;
    }
    accept();
    return true;
}

} // namespace vamo::selection
