/*
 * Maps numbered value kinds and plan kinds to SQL column expressions over the alias b and to
 * translated captions, and maps program codes to translated names. Kinds 1..18 come from one table
 * indexed by kind − 1, so the order of kKinds decides which code names which column. Kinds 19 and
 * 20 combine two expressions or captions the caller supplies. Any code outside the known ones
 * yields the empty text.
 */
#include "shell/datamodule/ValueKinds.h"

#include "framework/core/Translation.h"

#include <array>

namespace vamo::datamodule {

namespace {

// One value kind: the column suffix placed after "b." + prefix, the untranslated caption, and the
// number that forms the translation key "ktools" + key.
struct Kind {
    const char* column;
    const char* caption;
    int key;
};

// Entry i holds kind i + 1, the same numbering as the "1-Ist" … "18-Statistik variabel" texts of
// K_AUTOBUCH.WERTE, so inserting or reordering entries renumbers every later kind.
constexpr std::array<Kind, 18> kKinds = {{
    {"ISTGES", "Ist ges.", 2129},      {"ISTFIX", "Ist fix", 2130},       {"ISTVAR", "Ist var.", 2131},
    {"PLANGES", "Plan ges.", 2132},    {"PLANFIX", "Plan fix", 2133},     {"PLANVAR", "Plan var.", 2134},
    {"SOLLGES", "Soll ges.", 2135},    {"SOLLFIX", "Soll fix", 2136},     {"SOLLVAR", "Soll var.", 2137},
    {"APLANGES", "A-Plan ges.", 2138}, {"APLANFIX", "A-Plan fix", 2139},  {"APLANVAR", "A-Plan var.", 2140},
    {"ASOLLGES", "A-Soll ges.", 2141}, {"ASOLLFIX", "A-Soll fix", 2142},  {"ASOLLVAR", "A-Soll var.", 2143},
    {"STATGES", "Stat. ges.", 2144},   {"STATFIX", "Stat. fix", 2145},    {"STATVAR", "Stat. var.", 2146},
}};

const Kind* kindOf(int kind)
{
    // The range check comes before indexing: kind 3 gives kKinds[2] (ISTVAR), while 0, 19 or a
    // negative kind gives nullptr, which lets callers fall through to the 19/20 cases.
    return kind >= 1 && kind <= int(kKinds.size()) ? &kKinds[kind - 1] : nullptr;
}

QString caption18(int kind)
{
    const Kind* k = kindOf(kind);
    // For example, kind 1 becomes sTranslate("Ist ges.", "ktools2129"); a kind outside 1..18 gives
    // empty text, so a 19/20 caption with a bad kindA still shows its head and " / ".
    return k ? sTranslate(QString::fromUtf8(k->caption), QStringLiteral("ktools%1").arg(k->key)) : QString();
}

} // namespace

// With prefix "K", kind 5 gives "b.KPLANFIX", and exprA and exprB are ignored; kind 19 with "x"
// and "y" gives " (x + y) ", whose spaces and parentheses let it sit inside a larger SQL
// expression.
QString ValueColumnExpr(const QString& prefix, int kind, const QString& exprA, const QString& exprB)
{
    if (const Kind* k = kindOf(kind))
        return QStringLiteral("b.") + prefix + QString::fromLatin1(k->column);
    if (kind == 19)
        return QStringLiteral(" (") + exprA + QStringLiteral(" + ") + exprB + QStringLiteral(") ");
    if (kind == 20)
        return QStringLiteral(" (") + exprA + QStringLiteral(" - ") + exprB + QStringLiteral(") ");
    return {};
}

QString ValueColumnCaption(int kind, int kindA, int kindB)
{
    if (kindOf(kind))
        return caption18(kind);
    if (kind == 19 || kind == 20) {
        // Each head ends in a space, so kind 20 with kindA 1 and kindB 4 gives "Abw. Ist ges. /
        // Plan ges." in translated form.
        const QString head = kind == 19 ? sTranslate(QStringLiteral("Sum. "), QStringLiteral("ktools2147"))
                                        : sTranslate(QStringLiteral("Abw. "), QStringLiteral("ktools2148"));
        return head + caption18(kindA) + QStringLiteral(" / ") + caption18(kindB);
    }
    return {};
}

// Kinds 1 and 2 answer var, fix and total columns; kind 3 answers plan total, actual total and
// their difference. With prefix "K", its c is " (b.KPLANGES - b.KISTGES) ".
PlanColumns PlanColumnExprs(const QString& prefix, int planKind)
{
    const QString b = QStringLiteral("b.") + prefix;
    switch (planKind) {
    case 1:
        return {b + QStringLiteral("PLANVAR"), b + QStringLiteral("PLANFIX"), b + QStringLiteral("PLANGES")};
    case 2:
        return {b + QStringLiteral("APLANVAR"), b + QStringLiteral("APLANFIX"), b + QStringLiteral("APLANGES")};
    case 3:
        return {b + QStringLiteral("PLANGES"), b + QStringLiteral("ISTGES"),
                QStringLiteral(" (") + b + QStringLiteral("PLANGES - ") + b + QStringLiteral("ISTGES) ")};
    default:
        return {};
    }
}

// Captions line up field for field with PlanColumnExprs for the same planKind.
PlanColumns PlanColumnCaptions(int planKind)
{
    const auto t = [](const char* text, const char* key) {
        return sTranslate(QString::fromUtf8(text), QString::fromLatin1(key));
    };
    switch (planKind) {
    case 1:
        return {t("Plan var.", "ktools_2181"), t("Plan fix", "ktools_2180"), t("Plan ges.", "ktools_2179")};
    case 2:
        return {t("A-Plan var.", "ktools_2184"), t("A-Plan fix", "ktools_2183"), t("A-Plan ges.", "ktools_2182")};
    case 3:
        return {t("Plan ges.", "ktools_2189"), t("Ist ges.", "ktools_2190"), t("Abw.", "ktools_2191")};
    default:
        return {};
    }
}

QString ProgramCodeText(const QString& code)
{
    static const struct {
        const char* code;
        const char* text;
        const char* key;
    } kPrograms[] = {
        {"TESKA", "Anlagenbuchhaltung", "atool_914"}, {"MORVA", "Finanzbuchhaltung", "atool_916"},
        {"VAMO", "Kostenrechnung", "atool_918"},      {"LOMIRA", "Lomira", "atool_920"},
        {"PEXTON", "Pexton", "atool_922"},
    };
    // The code is trimmed and compared without regard to case, so " vamo " finds the VAMO entry;
    // the first match in the five entries wins.
    const QString c = code.trimmed();
    for (const auto& p : kPrograms)
        if (c.compare(QLatin1String(p.code), Qt::CaseInsensitive) == 0)
            return sTranslate(QString::fromUtf8(p.text), QString::fromLatin1(p.key));
    return {};
}

} // namespace vamo::datamodule
