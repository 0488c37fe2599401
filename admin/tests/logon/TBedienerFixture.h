#pragma once
// The operator settings form over a client database of the shipped structure (USERTABLE, LOCKING and the lock
// procedure): a data root with the operator file and language files, the session settings of an operator MAI of
// the program VAMO, the messages and commands the form sends, and a scripted colour dialog.
#include "admin/logon/TBediener.h"
#include "framework/core/BasisDefs.h"
#include "tests/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class TsDatabase;

namespace vamo::logon::test {

class TBedienerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An operator row of a program with the name Maier, the group CHEF and the password's hash (an empty
    // password stores none).
    void addOperator(const QString& program, const QString& number, const QString& password);
    // Writes the operator file Bediener/VAMO_MAI.txt.
    void writeOperatorFile(const QByteArray& text);
    // Opens the form through the form registry at the rights level the dispatcher gives it and runs its
    // initialisation as the first show does.
    void openForm(int recht = 0);

    // The row of MAI (any case) of a program: BEDIENERNR, BEDIENERNAME, PASSWORT, AENDBED.
    QVariantList row(const char* program = "VAMO");
    QStringList operatorFile();
    // Types the text into an edit key by key, as the keyboard would.
    static void type(QWidget* edit, const QString& text);
    static void backspace(QWidget* edit);
    // Clicks a button of the navigation bar (its errors are shown, as a click's are).
    void click(const char* word);

    vamo::test::TempDir root;
    QString dataRoot;
    std::unique_ptr<TsDatabase> session;
    std::unique_ptr<TBediener> form;
    QStringList shownKeys;
    QList<int> answers;                  // answers to the messages, in turn; Yes when none is left
    QList<CommandRequest> commands;      // the commands sent through BasisDefs().ExecuteCommand
    std::optional<QColor> colorAnswer;   // what the colour dialog answers
    QColor colorPreset;                  // what it was preset with
    int colorDialogs = 0;                // how often it opened

private:
    QStringList savedSettings_;
    QStringList savedBediener_;
};

} // namespace vamo::logon::test
