#pragma once
// TsAlignmentForm: the alignment dialog ("Ausrichtung"), built in code: a horizontal and a vertical radio group
// and the buttons "&Ok" and "&Abbruch".
#include "framework/designer/DesignAlgorithms.h"

#include <QDialog>

class QButtonGroup;

namespace vamo::designer {

class TsAlignmentForm : public QDialog {
    Q_OBJECT
public:
    explicit TsAlignmentForm(QWidget* parent = nullptr);

    HAlign horizontal() const;
    VAlign vertical() const;
    void setChoice(HAlign h, VAlign v);

private:
    QButtonGroup* horizontal_ = nullptr;
    QButtonGroup* vertical_ = nullptr;
};

} // namespace vamo::designer
