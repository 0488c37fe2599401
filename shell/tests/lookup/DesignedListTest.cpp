// A lookup list designed with the grid-button designer over a client database shows the rows its select reads.
#include "framework/core/BasisDefs.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/tests/lookup/DesignModeWindow.h"
#include "framework/controls/TsCheck.h"
#include "framework/lookup/GridBtnDesigner.h"
#include "shell/tests/lookup/LookupFixture.h"

#include <functional>

using namespace vamo::test;
using vamo::lookup::TFGridButton;
using vamo::lookup::TFGridBtnDesigner;

using DesignedList = LookupFixture;

TEST_F(DesignedList, ShowsTheRowsItsSelectReads)
{
    using namespace vamo::forms;
    // The share folder, exe path and client path are pointed into the temporary folder, so the
    // designer's files and the KST list written below come from there; the saved share value is
    // put back at the end.
    const QByteArray share = qgetenv("VAMO_SHARE");
    qputenv("VAMO_SHARE", dir.file(QStringLiteral("share")).toLocal8Bit());
    BasisDefs().SetValue(QStringLiteral("ExePath"), dir.file(QStringLiteral("root")) + QLatin1Char('/'));
    BasisDefs().SetValue(QStringLiteral("MandPfad"), dir.file(QStringLiteral("client")) + QLatin1Char('/'));
    dir.write(QStringLiteral("client/Grids/KST.GBTN"),
              lookupListText(QStringLiteral("Kostenstellen"), QStringLiteral("select KSTNR, BEZEICH1 from KST order by KSTNR"),
                             {QStringLiteral("KSTNR"), QStringLiteral("BEZEICH1")}));
    // The main window's part: on the switch-on the rows the list shows are counted, then it is closed.
    DesignModeWindow main;
    QStringList shown;
    // Runs when a form is switched into design; forms other than the lookup list are left alone.
    main.onDesign = [&](DesignModeEvent* e) {
        auto* list = qobject_cast<TFGridButton*>(e->form);
        if (!list)
            return;
        // With the table inactive, shown stays empty and the expectation on the rows fails.
        if (list->TA_1->Active())
            shown = column(list->TA_1, QStringLiteral("KSTNR"));
        list->close();
    };

    std::unique_ptr<TFGridBtnDesigner> designer(TsForm::create<TFGridBtnDesigner>(nullptr));
    designer->Fill();
    // Places the file table on the KST-DB entry; when it is missing, ASSERT ends the test before
    // DesignList.
    ASSERT_TRUE(designer->TA_Files->Locate(QStringLiteral("DATEI"), QStringLiteral("KST-DB")));
    designer->CH_SpracheLaden->setChecked(false);
    designer->DesignList();
    // The rows follow the select's order by KSTNR, numerically ascending.
    EXPECT_EQ(shown, (QStringList{"100", "1000", "1010", "2100", "4711"}));
    designer->TA_Files->Cancel();

    // The paths are reset to empty, not to their earlier values.
    BasisDefs().SetValue(QStringLiteral("ExePath"), QString());
    BasisDefs().SetValue(QStringLiteral("MandPfad"), QString());
    qputenv("VAMO_SHARE", share);
}
