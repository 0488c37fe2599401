/*
 * Builds the alignment dialog in code: two group boxes side by side, each with six radio buttons,
 * above the Ok and Abbruch buttons. Each button's id is its index in the list, and the accessors
 * read and set those ids as HAlign and VAlign values.
 */
#include "framework/designer/TsAlignmentForm.h"

#include "framework/designer/DialogParts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vamo::designer {

namespace {

// The button group belongs to the dialog and the radios to the box. Checking the first item means
// a fresh group always has a choice.
QButtonGroup* radioGroup(QWidget* owner, QHBoxLayout* row, const QString& title, const QStringList& items)
{
    auto* box = new QGroupBox(title, owner);
    auto* column = new QVBoxLayout(box);
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], box);
        group->addButton(radio, i);
        column->addWidget(radio);
    }
    group->button(0)->setChecked(true);
    row->addWidget(box);
    return group;
}

} // namespace

TsAlignmentForm::TsAlignmentForm(QWidget* parent) : QDialog(parent)
{
    setupDesignDialog(this, QStringLiteral("TsAlignmentForm"), QStringLiteral("Ausrichtung"), 12);
    resize(321, 220);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    horizontal_ = radioGroup(this, row, QStringLiteral("Horizontal"),
                             {QStringLiteral("Keine Änderung"), QStringLiteral("linke Seite"), QStringLiteral("Zentrieren"),
                              QStringLiteral("Rechte Seite"), QStringLiteral("Gleicher Abstand"),
                              QStringLiteral("Zentriert im Fenster")});
    vertical_ = radioGroup(this, row, QStringLiteral("Vertikal"),
                           {QStringLiteral("Keine Änderung"), QStringLiteral("Oben"), QStringLiteral("Zentrieren"),
                            QStringLiteral("Unten"), QStringLiteral("Gleicher Abstand"),
                            QStringLiteral("Zentriert im Fenster")});
    layout->addLayout(row);
    addDialogButtons(this, layout, QStringLiteral("&Ok"), QStringLiteral("&Abbruch"));
}

// checkedId is -1 when no button is checked; max maps that to 0, the first entry.
HAlign TsAlignmentForm::horizontal() const { return HAlign(std::max(0, horizontal_->checkedId())); }

VAlign TsAlignmentForm::vertical() const { return VAlign(std::max(0, vertical_->checkedId())); }

void TsAlignmentForm::setChoice(HAlign h, VAlign v)
{
    // Both values must lie in 0..5, the ids the groups hold; button() returns null for any other
    // id.
    horizontal_->button(int(h))->setChecked(true);
    vertical_->button(int(v))->setChecked(true);
}

} // namespace vamo::designer
