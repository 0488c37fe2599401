/*
 * Defines the fixed property-sheet rows of a surcharge definition and maps stored codes to the
 * lines they show. sheetRow fills one row from its id, parent, caption, field and editor kind,
 * giving choice rows their list of lines, and group makes a read-only caption row under the root
 * 200. surchargeShownValue turns a stored code into the list line it begins, and
 * surchargeSelectionKind maps a field name to the account kind its selection editor opens.
 */
#include "allocation/definitions/SurchargeSheet.h"

namespace vamo::allocation {

namespace {

// Editor kinds as stored in a row's button; surchargeShownValue compares the button it receives
// against YesNo and List, so these numbers must match the stored buttons.
enum Kind { Value = 0, YesNo = 1, List = 2, Selection = 5 };

DefinitionSheetRow sheetRow(int id, int parent, const char* text, const char* field, Kind kind,
                            const char* preset = "")
{
    // The cost-share lines of a List row; the first begins with a blank, the others with F and V,
    // and surchargeShownValue matches a stored code against these beginnings.
    static const QStringList shares{QStringLiteral(" - fixe/variable - Kostenanteile"),
                                    QStringLiteral("F - nur fixe Kostenanteile"),
                                    QStringLiteral("V - nur variable Kostenanteile")};
    DefinitionSheetRow r;
    r.id = id;
    r.parent = parent;
    r.text = QString::fromUtf8(text);
    r.field = QString::fromLatin1(field);
    r.button = kind;
    // Only YesNo and List rows get lines; Value and Selection rows carry an empty list.
    r.list = kind == List ? shares : kind == YesNo ? QStringList{QStringLiteral("JA"), QStringLiteral("NEIN")} : QStringList();
    r.preset = QString::fromLatin1(preset);
    return r;
}

DefinitionSheetRow group(int id, const char* text)
{
    // Group rows hang directly under the root 200, carry no field and cannot be edited.
    DefinitionSheetRow r = sheetRow(id, 200, text, "", Value);
    r.readOnly = true;
    return r;
}

} // namespace

// Built once on the first call and shared afterwards; field names keep the case written here, and
// surchargeSelectionKind lowercases before it compares.
const std::vector<DefinitionSheetRow>& surchargeSheetRows()
{
    // An empty "only percentages" flag calculates the surcharge as well: it shows "NEIN".
    static const std::vector<DefinitionSheetRow> rows{
        sheetRow(201, 200, "Nur Prozentsätze kalkulieren", "KZNURZUSATZ", YesNo, "NEIN"),
        sheetRow(202, 200, "Ist variabel (%)", "PROZISTVAR", Value),
        sheetRow(203, 200, "Ist fix (%)", "PROZISTFIX", Value),
        sheetRow(204, 200, "Plan variabel (%)", "prozplanvar", Value),
        sheetRow(205, 200, "Plan fix (%)", "prozplanfix", Value),
        sheetRow(206, 200, "Alternativ-Plan variabel (%)", "prozaplanvar", Value),
        sheetRow(207, 200, "Alternativ-Plan fix (%)", "prozaplanfix", Value),
        group(208, "Gemeinkostendefinition"),
        sheetRow(209, 208, "Berücksichtigt", "KZZUORD1", List),
        sheetRow(210, 208, "Kostenarten", "REFKOART1", Selection),
        sheetRow(211, 208, "Kostenstellen", "refkst1", Selection),
        sheetRow(212, 208, "inklusive / exklusive", "KZREFKST1", YesNo, "JA"),
        sheetRow(213, 208, "Kostenträger", "refktr1", Selection),
        sheetRow(214, 208, "Kostenträger inklusive/exklusive", "KZREFKTR1", YesNo, "JA"),
        group(215, "Einzelkostendefinition"),
        sheetRow(216, 215, "Berücksichtigt", "KZZUORD2", List),
        sheetRow(217, 215, "Kostenarten", "REFKOART2", Selection),
        sheetRow(218, 215, "Kostenstellen", "refkst2", Selection),
        sheetRow(219, 215, "Kostenstellen inklusive/exklusive", "KZREFKST2", YesNo, "JA"),
        sheetRow(220, 215, "Kostenträger", "refktr2", Selection),
        sheetRow(221, 215, "Kostenträger inklusive/exklusive", "KZREFKTR2", YesNo, "JA"),
    };
    return rows;
}

QString surchargeShownValue(int button, const QStringList& list, const QString& preset, const QString& stored)
{
    // Value and Selection rows show the stored text unchanged.
    if (button != YesNo && button != List)
        return stored;
    // A YesNo row ignores the passed list and always uses JA and NEIN.
    const QStringList lines = button == YesNo ? QStringList{QStringLiteral("JA"), QStringLiteral("NEIN")} : list;
    // Stored N on a YesNo row shows NEIN; an empty value with preset JA shows JA; an empty value
    // with an empty preset matches the first line, as every string begins with an empty one;
    // stored F on a List row shows "F - nur fixe Kostenanteile".
    const QString start = stored.isEmpty() ? preset : stored;
    for (const QString& line : lines)
        if (line.startsWith(start))
            return line;
    // A value that begins no line, such as X on a YesNo row, shows empty.
    return {};
}

QChar surchargeSelectionKind(const QString& field)
{
    // Compared trimmed and in lower case, so REFKOART1 as written in the sheet rows matches.
    const QString f = field.trimmed().toLower();
    if (f == QLatin1String("sendekoart") || f == QLatin1String("refkoart1") || f == QLatin1String("refkoart2"))
        return QLatin1Char('A');
    if (f == QLatin1String("refkst1") || f == QLatin1String("refkst2"))
        return QLatin1Char('K');
    if (f == QLatin1String("refktr1") || f == QLatin1String("refktr2"))
        return QLatin1Char('T');
    // A null QChar tells the caller the field opens no selection editor.
    return {};
}

} // namespace vamo::allocation
