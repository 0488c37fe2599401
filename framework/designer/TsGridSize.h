#pragma once
// TsGridSize: the grid-size dialog ("Gittergröße"), built in code: the X and Y steps of the snap grid.
#include <QDialog>

class QLineEdit;

namespace vamo::designer {

class TsGridSize : public QDialog {
    Q_OBJECT
public:
    explicit TsGridSize(QWidget* parent = nullptr);

    QLineEdit* xEdit() const { return x_; }
    QLineEdit* yEdit() const { return y_; }
    // The steps as entered: what does not parse gives 0 or its valid leading digits.
    QPoint step() const;
    void setStep(QPoint step);

private:
    QLineEdit* x_ = nullptr;
    QLineEdit* y_ = nullptr;
};

} // namespace vamo::designer
