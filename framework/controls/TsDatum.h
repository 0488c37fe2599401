#pragma once
// TsDatum: the modal date picker behind the date button of an edit. A calendar with week numbers above a date
// field; OK (button, Enter, double click on a day) closes with result 1, cancel (button, Escape) with 2.
#include <QDateTime>
#include <QDialog>

class QCalendarWidget;
class QDateEdit;
class QToolButton;

class TsDatum : public QDialog {
    Q_OBJECT
public:
    explicit TsDatum(QWidget* owner = nullptr);

    // An invalid date stands for today (date and time of now).
    void SetDate(const QDateTime& date);
    const QDateTime& Datum() const { return datum_; }

    QCalendarWidget* ED_Kalender = nullptr;
    QDateEdit* ED_Datum = nullptr;
    QToolButton* BT_OK = nullptr;
    QToolButton* BT_Cancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Accept();
    QDateTime datum_;
};
