// F1 on a master-data form opens the help topic of that form: each form carries its keyword, which the main
// window reads from the focused control up through its parents.
#include "../kostenarten/CostTypeFixture.h"

#include <QWidget>

namespace {

class MasterHelp : public vamo::masterdata::test::MasterDataClient {};

TEST_F(MasterHelp, EachFormCarriesItsHelpKeyword)
{
    const std::pair<const char*, const char*> forms[] = {
        {"TKKostenstellen", "Kostenstellen"},
        {"TKKostentraeger", "Kostenträger"},
        {"TKKostenarten", "Kostenarten-Übersicht"},
        {"TKLeistungsarten", "Leistungsarten-Übersicht"},
        {"TKIdentnummern", "Identnummern"},
        {"TKSaisonfaktoren", "Saisonfaktoren"},
    };
    for (const auto& [form, keyword] : forms) {
        vamo::forms::TsForm* f = create(QString::fromLatin1(form));
        ASSERT_TRUE(f) << form;
        EXPECT_EQ(f->property("HelpKeyword").toString(), QString::fromUtf8(keyword)) << form;
        shown.reset();
    }
}

} // namespace
