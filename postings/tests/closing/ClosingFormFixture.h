#pragma once
// The closing wizards on the closing client, opened from the shipped menu of the main window: settings of an
// operator "ADMIN" of session "ME-VAMO", the data module registered, the messages answered with Yes and kept.
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "ClosingClient.h"
#include "ClosingKill.h"
#include "ClosingMenu.h"

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace vamo::test {

class ClosingFormFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillClosingClient(client);
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("MandPfad"), folder.path() + QLatin1Char('/'));
        defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
        defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ME-VAMO"));
        defs.SetValue(QStringLiteral("ProgTitle"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("Mandname"), QStringLiteral("Muster GmbH"));
        defs.SetValue(QStringLiteral("Progversion"), QString());
        defs.SetValue(QStringLiteral("AKTPER"), QString());
        // The client is opened again after a year-end: no first-use form, no news page.
        dm.FormAvailable = [](const QString&) { return false; };
        dm.LoadClientSettings();
        setMessageSeam([this](const MessageRequest& m) {
            messages << m.key + u'|' + m.text;
            return int(mrYes);
        });
        menu = std::make_unique<ClosingMenu>();
    }
    void TearDown() override
    {
        menu.reset();
        setMessageSeam({});
        BasisDefs().Database = nullptr;
    }

    QVariant value(const char* sql) { return client.value(QString::fromLatin1(sql)); }
    QString text(const char* sql) { return value(sql).toString().trimmed(); }

    // A left click into the middle of a widget.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

    ClientDb client;
    QTemporaryDir folder;
    datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    datamodule::DM_VamoRegistration registration{dm};
    std::unique_ptr<ClosingMenu> menu;
    QStringList messages;
};

} // namespace vamo::test
