/*
 * Builds the price property sheet of a charging definition from plain values, and turns the edited
 * rows back into column writes, an activity selection and activity prices. BuildPriceProperties
 * adds rows through SheetBuilder, which numbers them in the order they are added.
 * WritePriceProperties reads the rows in that order and relies on each activity row coming before
 * its price rows, tracking the current activity as it goes. The activity selection text is rebuilt
 * by mergeActivitySelection and fitted to its column by cutSelection.
 */
#include "allocation/definitions/PriceSheet.h"

#include "allocation/selection/SelectionText.h"
#include "framework/core/Errors.h"
#include "framework/core/TypedNumber.h"
#include "framework/data/FieldValues.h"

#include <algorithm>
#include <functional>

namespace vamo::allocation {

namespace {

// The first row id; SheetBuilder counts up from it, one id per added row.
constexpr int kFirstId = 201;
const QString kYes = QStringLiteral("JA");
const QString kNo = QStringLiteral("NEIN");
const QString kDefinition = QStringLiteral("k_verrech");
const QString kActivity = QStringLiteral("k_leistung");
const QString kActivityKey = QStringLiteral("leistnr=");

// The captions of the six prices on the activity page and on the fixed-value page.
QString priceCaption(int index, bool activityPage)
{
    // In the order of priceColumns(), so caption i belongs to column i; callers keep the index
    // below priceCount, at most 6.
    static const char* const words[] = {"Ist variabel", "Ist fix", "Plan variabel", "Plan fix",
                                        "Alternativ-Plan variabel", "Alternativ-Plan fix"};
    const QString word = QString::fromLatin1(words[index]);
    return activityPage ? QStringLiteral("Preis ") + word : word;
}

// Actual prices only, or (setting "2") actual, plan and alternative-plan prices.
int priceCount(QChar pricing) { return pricing == QLatin1Char('2') ? 6 : 2; }

// Formats with the "0.00" pattern, so every price shows two decimal places.
QString priceText(double value) { return data::formatFloat(QStringLiteral("0.00"), value); }

class SheetBuilder {
public:
    // A value row; its id.
    int value(int parent, const QString& text, const QString& value, const QString& field)
    {
        // Value rows carry no editor button (0) and no list.
        return add(parent, text, value, field, 0, {});
    }
    int choice(const QString& text, const QString& value, const QString& field, int button,
               const QStringList& list = {})
    {
        // Choice rows are always top-level (parent 0); button 1 is the yes/no editor and 2 the
        // choice from `list`.
        return add(0, text, value, field, button, list);
    }
    // The price rows of a definition or an activity type below `parent`.
    void prices(int parent, QChar pricing, bool activityPage, const QString& table,
                const std::function<double(const QString&)>& price)
    {
        // priceCount gives 2 (actual variable and fixed), or 6 for pricing '2'. The field is
        // "table.column", for example "k_verrech.preisistvar", or the bare column when table is
        // empty.
        for (int i = 0; i < priceCount(pricing); ++i) {
            const QString column = priceColumns()[i];
            value(parent, priceCaption(i, activityPage), priceText(price(column)),
                  table.isEmpty() ? column : table + QLatin1Char('.') + column);
        }
    }

    std::vector<PriceSheetRow> rows;
    int nextId = kFirstId;

private:
    int add(int parent, const QString& text, const QString& value, const QString& field, int button,
            const QStringList& list)
    {
        PriceSheetRow r;
        r.id = nextId;
        r.parent = parent;
        r.text = text;
        r.value = value;
        r.field = field;
        r.button = button;
        r.list = list;
        rows.push_back(r);
        // Returns the id just used and then advances it, so ids are consecutive in insertion
        // order: 201, 202, and so on.
        return nextId++;
    }
};

// Any flag whose trimmed text starts with 'J' shows as "JA"; everything else, including an empty
// text, shows as "NEIN".
QString yesNo(const QString& flag) { return flag.trimmed().startsWith(QLatin1Char('J')) ? kYes : kNo; }

// The flag columns keep the first letter of the shown "JA" or "NEIN".
bool isFlagColumn(const QString& column)
{
    return column.compare(QLatin1String("kzlartpreise"), Qt::CaseInsensitive) == 0
        || column.compare(QLatin1String("kznurpreise"), Qt::CaseInsensitive) == 0;
}

QString storedValue(const QString& column, const QString& value)
{
    // For example, " ja " in kzlartpreise is stored as "J"; other columns keep the text unchanged.
    return isFlagColumn(column) ? value.trimmed().left(1).toUpper() : value;
}

bool wholeNumber(const QString& text, int& n)
{
    bool ok = false;
    // toInt fails on empty or non-numeric text, so the result is false.
    n = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

const QStringList& priceColumns()
{
    static const QStringList columns{QStringLiteral("preisistvar"),   QStringLiteral("preisistfix"),
                                     QStringLiteral("preisplanvar"),  QStringLiteral("preisplanfix"),
                                     QStringLiteral("preisaplanvar"), QStringLiteral("preisaplanfix")};
    return columns;
}

const QStringList& activityChoices()
{
    static const QStringList choices{QStringLiteral("JA - verwenden"), QStringLiteral("NEIN - nicht verwenden")};
    return choices;
}

int activityOfField(const QString& field)
{
    // "k_leistung.leistnr=42" splits into table "k_leistung" and column "leistnr=42" and gives 42.
    // Another table, another column prefix or a non-numeric number gives 0.
    const QString table = field.section(QLatin1Char('.'), 0, 0).trimmed();
    const QString column = field.section(QLatin1Char('.'), 1).trimmed();
    if (table.compare(kActivity, Qt::CaseInsensitive) != 0 || !column.startsWith(kActivityKey, Qt::CaseInsensitive))
        return 0;
    int n = 0;
    return wholeNumber(column.mid(kActivityKey.size()), n) ? n : 0;
}

std::vector<PriceSheetRow> BuildPriceProperties(QChar kind, QChar pricing, const DefinitionValues& definition,
                                                const std::vector<OfferedActivity>& activities)
{
    SheetBuilder sheet;
    // A missing or unparsable definition price counts as 0.
    const auto definitionPrice = [&](const QString& column) { return data::parseFloat(definition.value(column)).value_or(0); };
    // Pricing '3' means automatic prices: instead of price rows, the sheet offers only the
    // KZNURPREISE flag.
    const bool automatic = pricing == QLatin1Char('3');
    // The fixed-value page uses bare column names and has no activity rows, so it returns here.
    if (kind == QLatin1Char('F')) {
        if (automatic)
            sheet.choice(QStringLiteral("Nur Preise kalkulieren"), yesNo(definition.value(QStringLiteral("kznurpreise"))),
                         QStringLiteral("KZNURPREISE"), 1);
        else
            for (int i = 0; i < priceCount(pricing); ++i)
                sheet.value(200, priceCaption(i, false), priceText(definitionPrice(priceColumns()[i])), priceColumns()[i]);
        return sheet.rows;
    }
    // When one price holds for all activity types, the prices hang below the "all" row and the
    // per-activity price rows are left out.
    const bool onePrice = yesNo(definition.value(QStringLiteral("kzlartpreise"))) == kYes;
    const int all = sheet.choice(QStringLiteral("Preise für alle Leistungen"), onePrice ? kYes : kNo,
                                 QStringLiteral("k_verrech.kzlartpreise"), 1);
    if (automatic)
        sheet.choice(QStringLiteral("Nur Preise kalkulieren"), yesNo(definition.value(QStringLiteral("kznurpreise"))),
                     QStringLiteral("k_verrech.KZNURPREISE"), 1);
    else if (onePrice)
        sheet.prices(all, pricing, true, kDefinition, definitionPrice);
    // Each activity gets a choice row. Its price rows follow with that row as parent, but only for
    // manual prices, an activity in the selection and no common price; a price column the activity
    // lacks shows as 0.
    for (const OfferedActivity& a : activities) {
        const QString number = QString::number(a.leistnr);
        const int row = sheet.choice(QStringLiteral("Leistung ") + number + QLatin1Char(' ') + a.bezeich,
                                     activityChoices()[a.inSelection ? 0 : 1],
                                     QStringLiteral("k_leistung.leistnr=") + number, 2, activityChoices());
        if (!automatic && a.inSelection && !onePrice)
            sheet.prices(row, pricing, true, kActivity, [&](const QString& column) { return a.prices.value(column); });
    }
    return sheet.rows;
}

QString mergeActivitySelection(const QString& oldSelection, const QSet<int>& listed, const QList<int>& chosen)
{
    QStringList items;
    // The chosen activity numbers come first, in the caller's order.
    for (int n : chosen)
        items << QString::number(n);
    for (const QString& raw : oldSelection.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = raw.trimmed();
        QString von, bis;
        splitRangeItem(item, von, bis);
        int lo = 0, hi = 0;
        // An item whose bounds are not whole numbers is kept as written; a single number n is
        // treated as the range n to n.
        if (!wholeNumber(von, lo) || !(item.contains(QLatin1Char('-')) ? wholeNumber(bis, hi) : (hi = lo, true))) {
            if (!item.isEmpty())
                items << item;
            continue;
        }
        // A reversed range such as 9-3 is treated as 3-9.
        if (lo > hi)
            std::swap(lo, hi);
        QList<int> inside;
        for (int n : listed)
            if (n >= lo && n <= hi)
                inside << n;
        // A range holding no listed number keeps its original text.
        if (inside.isEmpty()) {
            items << item;
            continue;
        }
        std::sort(inside.begin(), inside.end());
        int from = lo;
        // Emits the gaps between listed numbers. For range 1-10 with 3 and 4 listed: n=3 emits
        // "1-2" and sets from to 4; n=4 emits nothing and sets from to 5; the tail then adds
        // "5-10".
        for (int n : inside) {
            if (n > from)
                items << (n - 1 == from ? QString::number(from) : QString::number(from) + QLatin1Char('-') + QString::number(n - 1));
            from = n + 1;
        }
        if (from <= hi)
            items << (from == hi ? QString::number(from) : QString::number(from) + QLatin1Char('-') + QString::number(hi));
    }
    return items.join(QLatin1Char(','));
}

QString refusedPriceText(const QString& text)
{
    // An empty price is 0; any other text must be a number as a number cell takes it ("7,5", "7.5", "1.234,50").
    const QString typed = text.trimmed();
    if (typed.isEmpty() || sTypedNumber(typed))
        return {};
    // The refusal words come from the number-cell rules for a float field.
    return data::refusedNumberText(ftFloat, typed);
}

// value_or(0) makes a text that sTypedNumber does not accept count as 0.
double sheetPrice(const QString& text) { return sTypedNumber(text).value_or(0); }

PriceWrite WritePriceProperties(QChar storedKind, QChar storedPricing, const std::vector<PriceSheetRow>& rows,
                                const QString& oldActivitySelection)
{
    PriceWrite out;
    if (storedKind == QLatin1Char('F')) {
        // With automatic pricing, no sheet row is written into the definition.
        if (storedPricing != QLatin1Char('3'))
            for (const PriceSheetRow& r : rows)
                if (!r.field.trimmed().isEmpty())
                    out.definition.append(qMakePair(r.field.trimmed().toLower(), storedValue(r.field.trimmed(), r.value)));
        // The prices of the fixed-value page are the definition's own, the ones a run takes: never the activity
        // types' (a "NEIN" left from the activity page would have the run charge nothing).
        out.definition.append(qMakePair(QStringLiteral("kzlartpreise"), QStringLiteral("J")));
        return out;
    }
    // The activity page: every field is "table.column", and the caller is told to replace
    // REFLEISTNR.
    out.setsActivities = true;
    QSet<int> listed;
    QList<int> chosen;
    // Holds the number of the latest activity row set to "JA - verwenden", or 0, so price rows
    // under an unused activity are dropped.
    int current = 0;
    for (const PriceSheetRow& r : rows) {
        const QString table = r.field.section(QLatin1Char('.'), 0, 0).trimmed();
        const QString column = r.field.section(QLatin1Char('.'), 1).trimmed();
        if (table.compare(kDefinition, Qt::CaseInsensitive) == 0 && !column.isEmpty()) {
            out.definition.append(qMakePair(column.toLower(), storedValue(column, r.value)));
        } else if (const int n = activityOfField(r.field)) {
            listed.insert(n);
            // Compared with the exact text "JA - verwenden"; any other value counts as not used.
            current = r.value == activityChoices()[0] ? n : 0;
            if (current)
                chosen << n;
        } else if (table.compare(kActivity, Qt::CaseInsensitive) == 0 && !column.isEmpty() && current) {
            out.prices.push_back({current, column.toLower(), r.value});
        }
    }
    // list.cut tells the caller that the merged text was shortened to fit.
    const BuiltSelection list = cutSelection(mergeActivitySelection(oldActivitySelection, listed, chosen));
    out.activityList = list.text;
    out.activityListCut = list.cut;
    return out;
}

} // namespace vamo::allocation
