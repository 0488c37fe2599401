/*
 * Checks the forms registerProgramForms adds to a registry: each name is found with the flag text
 * of the standard table and its factory builds a form with no owner and an empty mask. Each form
 * is deleted by its unique_ptr at the end of its loop pass.
 */
#include "shell/main/ProgramForms.h"

#include "framework/forms/TsForm.h"

#include <gtest/gtest.h>
#include <memory>

using namespace vamo::shell;

// The forms below the shell open from the registry with the flags of the standard table.
TEST(ProgramForms, AdministrationAndLanguageFormsOpenWithTheirStandardFlags)
{
    FormRegistry registry;
    registerProgramForms(registry);
    const struct {
        QString name, flags;
    } cases[] = {{QStringLiteral("TReorg"), QStringLiteral("0,1,1")},
                 {QStringLiteral("TBediener"), QStringLiteral("0,1,1")},
                 {QStringLiteral("TRechte"), QStringLiteral("0,1,1")},
                 {QStringLiteral("TFAddSprachen"), QStringLiteral("0,0,1")},
                 {QStringLiteral("TSystemdaten"), QStringLiteral("0,0,1")},
                 {QStringLiteral("TNummernkreise"), QStringLiteral("0,0,1")}};
    for (const auto& c : cases) {
        const FormClass* fc = registry.find(c.name);
        ASSERT_NE(fc, nullptr) << c.name.toStdString();
        EXPECT_EQ(fc->flags, c.flags) << c.name.toStdString();
        std::unique_ptr<vamo::forms::TsForm> form(fc->create(nullptr, QString()));
        EXPECT_NE(form, nullptr) << c.name.toStdString();
    }
}
