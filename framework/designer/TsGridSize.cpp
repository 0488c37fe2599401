/*
 * Builds the fixed-size grid-size dialog in code: line edits for the X and Y steps above OK and
 * Abbrechen. setStep writes both numbers as decimal text, and step reads them back through
 * sStrToInt.
 */
#include "framework/designer/TsGridSize.h"

#include "framework/core/Helpers.h"
#include "framework/designer/DialogParts.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vamo::designer {

TsGridSize::TsGridSize(QWidget* parent) : QDialog(parent)
{
    setupDesignDialog(this, QStringLiteral("TsGridSize"), QStringLiteral("Gittergröße"), 11);
    setFixedSize(192, 172);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    x_ = new QLineEdit(this);
    y_ = new QLineEdit(this);
    fields->addRow(QStringLiteral("X-Position"), x_);
    fields->addRow(QStringLiteral("Y-Position"), y_);
    layout->addLayout(fields);
    addDialogButtons(this, layout, QStringLiteral("OK"), QStringLiteral("Abbrechen"));
}

// The edits are not validated, so a step of 0 or below reaches the caller as entered.
QPoint TsGridSize::step() const { return QPoint(sStrToInt(x_->text()), sStrToInt(y_->text())); }

void TsGridSize::setStep(QPoint step)
{
    x_->setText(QString::number(step.x()));
    y_->setText(QString::number(step.y()));
}

} // namespace vamo::designer
