#pragma once
// Fixtures of the control tests: a base form on screen with a memory table, and keystrokes sent to a widget
// the way the keyboard would.
#include "framework/core/BasisDefs.h"
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <memory>

namespace vamo::test {

inline void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QCoreApplication::sendEvent(w, &release);
}

inline int keyOfChar(QChar c)
{
    const QChar u = c.toUpper();
    if ((u >= QLatin1Char('A') && u <= QLatin1Char('Z')) || (u >= QLatin1Char('0') && u <= QLatin1Char('9')))
        return u.unicode();
    return c == QLatin1Char('.') ? Qt::Key_Period : c == QLatin1Char(',') ? Qt::Key_Comma : Qt::Key_unknown;
}

inline void type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        key(w, keyOfChar(c), Qt::NoModifier, QString(c));
}

inline void enter(QWidget* w) { key(w, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }
inline void escape(QWidget* w) { key(w, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27))); }

// A base form with a table (ID integer, NAME string 20, DATUM date, KENN string 1, BETRAG float) and its data
// source; the form is shown and active so that focus moves for real.
struct FormFixture {
    std::unique_ptr<vamo::forms::TsForm> form;
    TMemTable* table = nullptr;
    TDataSource* source = nullptr;

    explicit FormFixture(int recht = 0)
    {
        BasisDefs();
        form = std::make_unique<vamo::forms::TsForm>();
        form->Recht = quint8(recht);
        form->resize(400, 300);
        table = new TMemTable(form.get());
        table->FieldDefs().Add("ID", ftInteger);
        table->FieldDefs().Add("NAME", ftString, 20);
        table->FieldDefs().Add("DATUM", ftDate);
        table->FieldDefs().Add("KENN", ftString, 1);
        table->FieldDefs().Add("BETRAG", ftFloat);
        table->CreateTable();
        table->Open();
        source = new TDataSource(form.get());
        source->SetDataSet(table);
    }

    void show()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
    }
};

} // namespace vamo::test
