// The saved selections of the closing wizards: the four combos written as Name=Value lines and selected again by
// their texts (the position of the item decides, even where two items begin with the same number).
#include "postings/closing/CarryOver.h"
#include "postings/closing/WizardSelections.h"

#include <QComboBox>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vamo::postings::closing;

TEST(ClosingWizardSelections, WrittenAndSelectedAgainByText)
{
    QWidget page;
    const std::pair<const char*, CarryOverStep> combos[] = {{"ED_KzPlan", CarryOverStep::Plan},
                                                            {"ED_KzAPLAN", CarryOverStep::APlan},
                                                            {"ED_KzAbgrenzung", CarryOverStep::Abgrenzung},
                                                            {"ED_KzLeistung", CarryOverStep::Leistung}};
    for (const auto& [name, step] : combos) {
        auto* combo = new QComboBox(&page);
        combo->setObjectName(QString::fromLatin1(name));
        combo->addItems(carryOverChoices(step));
        combo->setCurrentIndex(-1);
    }
    const auto combo = [&page](const char* name) { return page.findChild<QComboBox*>(QString::fromLatin1(name)); };

    // Nothing saved: every combo on its first item.
    applySelections(page, QString());
    for (const auto& [name, step] : combos)
        EXPECT_EQ(combo(name)->currentIndex(), 0) << name;

    combo("ED_KzAPLAN")->setCurrentIndex(2); // "2 - Statistik ...", the second item beginning with "2 -"
    combo("ED_KzLeistung")->setCurrentIndex(3);
    const QString saved = selectionsText(page);
    EXPECT_EQ(saved, QStringLiteral("ED_KzPlan=1 - Plankosten übernehmen\r\n"
                                    "ED_KzAPLAN=2 - Statistik in Alternativ - Plankosten übernehmen\r\n"
                                    "ED_KzAbgrenzung=1 - Abgrenzungen übernehmen\r\n"
                                    "ED_KzLeistung=4 - keine Übernahme"));

    for (const auto& [name, step] : combos)
        combo(name)->setCurrentIndex(1);
    applySelections(page, saved + QStringLiteral("\r\nED_KzPlan=gibt es nicht"));
    EXPECT_EQ(combo("ED_KzPlan")->currentIndex(), 0);
    EXPECT_EQ(combo("ED_KzAPLAN")->currentIndex(), 2);
    EXPECT_EQ(combo("ED_KzAbgrenzung")->currentIndex(), 0);
    EXPECT_EQ(combo("ED_KzLeistung")->currentIndex(), 3);
}
