/*
 * A modal date-picking dialog: the constructor builds OK and cancel buttons, a calendar and a date
 * edit, and wires them so the calendar and the edit always show the same day. SetDate seeds both
 * widgets before the dialog is shown. Accept takes the calendar's day and closes with 1, while
 * cancel closes with 2. One event filter, installed on the calendar, its child widgets and the
 * edit, turns Enter, Escape and a double click on a day into those closings.
 */
#include "framework/controls/TsDatum.h"

#include "framework/core/BasisDefs.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

TsDatum::TsDatum(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TsDatum"));
    setWindowTitle(QStringLiteral("Datum"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QHBoxLayout;
    BT_OK = new QToolButton(this);
    BT_OK->setObjectName(QStringLiteral("BT_OK"));
    BT_OK->setText(QStringLiteral("\u2714"));
    BT_OK->setToolTip(QStringLiteral("OK"));
    BT_OK->setAutoRaise(true);
    BT_Cancel = new QToolButton(this);
    BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));
    BT_Cancel->setText(QStringLiteral("\u2716"));
    BT_Cancel->setToolTip(QStringLiteral("Abbruch"));
    BT_Cancel->setAutoRaise(true);
    panel->addWidget(BT_OK);
    panel->addWidget(BT_Cancel);
    panel->addStretch();
    layout->addLayout(panel);
    ED_Kalender = new QCalendarWidget(this);
    ED_Kalender->setObjectName(QStringLiteral("ED_Kalender"));
    ED_Kalender->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    layout->addWidget(ED_Kalender);
    ED_Datum = new QDateEdit(this);
    ED_Datum->setObjectName(QStringLiteral("ED_Datum"));
    ED_Datum->setDisplayFormat(BasisDefs().formats().ShortDateFormat);
    QFont bold = ED_Datum->font();
    bold.setBold(true);
    ED_Datum->setFont(bold);
    layout->addWidget(ED_Datum);
    resize(201, 232);

    // Two-way sync: each widget's change sets the other, and the loop ends because setting the
    // date already shown emits no further change.
    connect(ED_Datum, &QDateEdit::dateChanged, ED_Kalender, &QCalendarWidget::setSelectedDate);
    connect(ED_Kalender, &QCalendarWidget::clicked, ED_Datum, &QDateEdit::setDate);
    connect(ED_Kalender, &QCalendarWidget::selectionChanged, this,
            [this] { ED_Datum->setDate(ED_Kalender->selectedDate()); });
    connect(BT_OK, &QToolButton::clicked, this, &TsDatum::Accept);
    connect(BT_Cancel, &QToolButton::clicked, this, [this] { done(2); });
    ED_Kalender->installEventFilter(this);
    ED_Datum->installEventFilter(this);
    // The calendar's inner children receive the actual keys and clicks, so each gets the filter
    // too; only children existing at this point are covered.
    for (QWidget* child : ED_Kalender->findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TsDatum::SetDate(const QDateTime& date)
{
    // An invalid date falls back to now, so both widgets always start on a real day.
    datum_ = date.isValid() ? date : QDateTime::currentDateTime();
    ED_Datum->setDate(datum_.date());
    ED_Kalender->setSelectedDate(datum_.date());
}

void TsDatum::Accept()
{
    // The calendar's day wins and the time is dropped: a date of some day at 14:30, confirmed,
    // comes back as that day at 00:00.
    datum_ = ED_Kalender->selectedDate().startOfDay();
    done(1);
}

bool TsDatum::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Accept();
            // Consuming the key keeps the focused edit or calendar from also acting on it.
            return true;
        }
        if (key == Qt::Key_Escape) {
            done(2);
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == ED_Kalender || ED_Kalender->isAncestorOf(w))) {
            // The watched widget may be an inner child, so its point is mapped into calendar
            // coordinates before the range test.
            const QPoint p = w->mapTo(ED_Kalender, static_cast<QMouseEvent*>(e)->position().toPoint());
            // Only the day area closes; the title row does not.
            if (p.y() >= 50 && p.y() <= 150) {
                Accept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}
