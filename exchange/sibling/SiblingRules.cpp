/*
 * Holds the fixed rules of each sibling product used by the reader: the product code and messages,
 * the least accepted version, the column mapping, the SQL texts, and the argument lists built from
 * the definition's settings text. The tables are function-local statics built on first use and
 * returned by reference. Each argument builder must match its statement's placeholders in number
 * and order. foreignHostReason decides whether a sibling database may be opened with the client
 * database's login.
 */
#include "exchange/sibling/SiblingRules.h"

#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/db/ConnectionName.h"
#include "shell/ktools/Periods.h"

namespace vamo::exchange::sibling {

const ProductTexts& productTexts(SiblingProduct product)
{
    // Each entry holds the product code matched by the version query, then the open-failed,
    // no-version and refused texts with their translation keys, then two further keys.
    static const ProductTexts morva{
        QStringLiteral("MORVA"),
        {QStringLiteral("Morva-Datenbank konnte nicht geöffnet werden!"), QStringLiteral("kimpexp_708")},
        {QStringLiteral("Keine Morva-Datenbank!"), QStringLiteral("kimpexp_713")},
        {QStringLiteral("Mit dieser Morvaversion können Sie keinen direkten Abgleich durchführen!"),
         QStringLiteral("kimpexp_713")},
        QStringLiteral("kimpexp790"),
        QStringLiteral("kimpexp793"),
    };
    static const ProductTexts teska{
        QStringLiteral("TESKA"),
        {QStringLiteral("Teska-Datenbank konnte nicht geöffnet werden!"), QStringLiteral("kimpexp_985")},
        {QStringLiteral("Keine Teska-Datenbank!"), QStringLiteral("kimpexp_991")},
        {QStringLiteral("Mit dieser Teskaversion können Sie keinen direkten Abgleich durchführen!"),
         QStringLiteral("kimpexp_998")},
        QStringLiteral("kimpexp790"),
        QStringLiteral("kimpexp793"),
    };
    static const ProductTexts quila{
        QStringLiteral("LOMIRA"),
        {QStringLiteral("QuiLa-Datenbank konnte nicht geöffnet werden!"), QStringLiteral("kimpexp_1115")},
        {QStringLiteral("Keine QuiLa-Datenbank!"), QStringLiteral("kimpexp_1121")},
        {QStringLiteral("Mit dieser QuiLa-Datenbank können Sie keinen direkten Abgleich durchführen!"),
         QStringLiteral("kimpexp_998")},
        QStringLiteral("kimpexp1167"),
        QStringLiteral("kimpexp1170"),
    };
    switch (product) {
    case SiblingProduct::Morva:
        return morva;
    case SiblingProduct::Teska:
        return teska;
    case SiblingProduct::Quila:
        // Quila's texts are also returned for any value outside the enumeration.
        break;
    }
    return quila;
}

bool versionAccepted(SiblingProduct product, const QString& version)
{
    // major is the text before the first "." and minor the number between the first and second
    // ".". Example: "6.4.2" gives "6" and 4, which Morva refuses since 4 < 5, while "6.5.0" is
    // accepted.
    const QString major = sStrBefore(version, QLatin1Char('.'));
    const QString minorText = sStrBefore(sStrAfter(version, QLatin1Char('.')), QLatin1Char('.'));
    const int minor = sStrToInt(minorText.trimmed());
    const auto refused = [&](const QString& least, int leastMinor) {
        // The majors are compared as text, not as numbers.
        if (major < least)
            return true;
        return major == least && minor < leastMinor;
    };
    switch (product) {
    case SiblingProduct::Morva:
        return !refused(QStringLiteral("6"), 5);
    case SiblingProduct::Teska:
        return !refused(QStringLiteral("4"), 3);
    case SiblingProduct::Quila:
        break;
    }
    // Quila checks only the major: a major ordering before "2" is refused, and the minor is
    // ignored.
    return !(major < QStringLiteral("2"));
}

const std::vector<SiblingMappingLine>& siblingMapping(SiblingProduct product)
{
    // Each line holds a source column, a target name and a default width. The line order is the
    // target's field order and the order in which copyRows takes each row's values. copyRows looks
    // each source name up among the statement's columns.
    static const std::vector<SiblingMappingLine> morva{
        {QStringLiteral("Kst"), QStringLiteral("Kst"), 12},
        {QStringLiteral("Ktr"), QStringLiteral("Ktr"), 12},
        {QStringLiteral("GegenKst"), QStringLiteral("GegenKst"), 12},
        {QStringLiteral("GegenKtr"), QStringLiteral("GegenKtr"), 12},
        {QStringLiteral("KontierSL"), QStringLiteral("KontierExt"), 3},
        {QStringLiteral("Kostenart"), QStringLiteral("Koart"), 7},
        {QStringLiteral("Belegnummer"), QStringLiteral("Belegnr"), 20},
        {QStringLiteral("Belegdatum"), QStringLiteral("Buchdatum"), 10},
        {QStringLiteral("Buchungstext"), QStringLiteral("Buchtext"), 20},
        {QStringLiteral("SollHaben"), QStringLiteral("BuchSeite"), 1},
        {QStringLiteral("Betrag"), QStringLiteral("Buchbetrag"), 12},
        {QStringLiteral("GegenKonto"), QStringLiteral("GegenKonto"), 7},
        {QStringLiteral("Buchungsperiode"), QStringLiteral("Periode"), 2},
    };
    static const std::vector<SiblingMappingLine> teska{
        {QStringLiteral("Kst"), QStringLiteral("Kst"), 12},
        {QStringLiteral("Ktr"), QStringLiteral("Ktr"), 12},
        {QStringLiteral("Kostenart"), QStringLiteral("Konto"), 7},
        {QStringLiteral("Belegnummer"), QStringLiteral("Belegnr"), 20},
        {QStringLiteral("Belegdatum"), QStringLiteral("Datum"), 10},
        {QStringLiteral("Buchungstext"), QStringLiteral("Text"), 20},
        // An amount needs the width of the credit amount: one character would hold none.
        {QStringLiteral("SollBetrag"), QStringLiteral("Soll"), 12},
        {QStringLiteral("HabenBetrag"), QStringLiteral("Haben"), 12},
        {QStringLiteral("GegenKonto"), QStringLiteral("GegenKonto"), 7},
    };
    static const std::vector<SiblingMappingLine> quila{
        {QStringLiteral("Kst"), QStringLiteral("RKST"), 12},
        {QStringLiteral("Ktr"), QStringLiteral("RKTR"), 12},
        {QStringLiteral("Kostenart"), QStringLiteral("RKART"), 7},
        {QStringLiteral("Belegtyp"), QStringLiteral("RBELEGTYP"), 1},
        {QStringLiteral("Belegart"), QStringLiteral("RBELEGART"), 5},
        {QStringLiteral("Belegnummer"), QStringLiteral("RBELEGNR"), 7},
        {QStringLiteral("Belegdatum"), QStringLiteral("RBELEGDAT"), 10},
        {QStringLiteral("Buchungstext"), QStringLiteral("RTEXT"), 30},
        {QStringLiteral("Betrag"), QStringLiteral("RGESAMT"), 16},
    };
    switch (product) {
    case SiblingProduct::Morva:
        return morva;
    case SiblingProduct::Teska:
        return teska;
    case SiblingProduct::Quila:
        break;
    }
    return quila;
}

QString settingValue(const QString& settings, const QString& name)
{
    // The comma-separated entries are put one per line so that sTextValue can look up the named
    // entry.
    const QStringList entries = sSplitFields(settings, QLatin1Char(','), true);
    return sTextValue(entries.join(QLatin1Char('\n')), name);
}

namespace {

int flag(const QString& settings, const char* name)
{
    const QString v = settingValue(settings, QString::fromLatin1(name));
    // A value counts as yes when its first character, upper-cased, is J, T, 1, W or a blank. So
    // "ja" and "true" give 1, and "nein" and an empty value give 0.
    return !v.isEmpty() && QStringLiteral("JT1W ").contains(v.at(0).toUpper()) ? 1 : 0;
}

QString settingOr(const QString& settings, const char* name, const QString& fallback)
{
    const QString v = settingValue(settings, QString::fromLatin1(name));
    // An empty value counts as unset and yields the fallback.
    return v.isEmpty() ? fallback : v;
}

} // namespace

QVariantList morvaArguments(int fromMonat, int toMonat, const ktools::FiscalYearSettings& fy, const QString& settings)
{
    QVariantList args;
    // Six values in the order of morvaStatement's placeholders: year, first and last fiscal
    // period, then three flags. When either month is 0, the year and both periods are 0.
    if (fromMonat == 0 || toMonat == 0) {
        args << 0 << 0 << 0;
    } else {
        // The month numbers split as 202403 into year 2024 and month 3, which
        // MonthToFiscalPeriodText turns into the fiscal period. The year comes from the from month
        // only.
        args << fromMonat / 100 << ktools::MonthToFiscalPeriodText(fy, fromMonat % 100).toInt()
             << ktools::MonthToFiscalPeriodText(fy, toMonat % 100).toInt();
    }
    args << flag(settings, "koartaussachk") << flag(settings, "mitsteuerkonten") << flag(settings, "ebwerte");
    return args;
}

QuilaCall quilaArguments(int fromMonat, int toMonat, const ktools::FiscalYearSettings& fy, const QString& settings)
{
    // A month of 0 is replaced by the fiscal year's start or end month.
    if (fromMonat == 0)
        fromMonat = fy.startMonat;
    if (toMonat == 0)
        toMonat = fy.endMonat;
    const auto yes = [&](const char* name) {
        // Unlike flag, only the exact text "JA" counts as yes.
        return settingValue(settings, QString::fromLatin1(name)) == QLatin1String("JA");
    };
    const auto trimmed = [&](const char* name) { return settingValue(settings, QString::fromLatin1(name)).trimmed(); };
    QString kinds;
    QStringList kindWords;
    const struct {
        const char* setting;
        const char* code;
        const char* word;
    } documentKinds[] = {
        {"kzrechnungen", "RE ", "Rechnungen"},
        {"kzgutschriften", "GU ", "Gutschriften"},
        {"kzmaterial", "MA ", "Material"},
    };
    // Each chosen kind appends its three-character code, so kzrechnungen and kzmaterial set give
    // "RE MA ".
    for (const auto& k : documentKinds)
        if (yes(k.setting)) {
            kinds += QString::fromLatin1(k.code);
            kindWords << sTranslate(QString::fromLatin1(k.word), QStringLiteral("kimpexp_754"));
        }
    // The options are "NN" plus one J or N per setting in the listed order, so always five
    // characters, e.g. "NNJNN" when only kzwgralskoart is set.
    QString options = QStringLiteral("NN");
    for (const char* name : {"kzwgralskoart", "kzadressnralskstktr", "kzadressnralskst"})
        options += yes(name) ? QLatin1Char('J') : QLatin1Char('N');
    QuilaCall call;
    // Twelve values for quilaStatement's twelve placeholders: the date texts of the first and last
    // month and the address range (default 1 to 99999). Then the vonkstnr to bisktrnr ranges as
    // trimmed texts, the koart range as numbers (default 1 to 9999.99), the kinds and the options.
    call.arguments << ktools::MonatToDateText(fromMonat, false) << ktools::MonatToDateText(toMonat, true)
                   << sStrToInt(settingOr(settings, "vonadressnr", QStringLiteral("1")))
                   << sStrToInt(settingOr(settings, "bisadressnr", QStringLiteral("99999")))
                   << trimmed("vonkstnr") << trimmed("biskstnr") << trimmed("vonktrnr") << trimmed("bisktrnr")
                   << sStrToFloat(settingOr(settings, "vonkoartnr", QStringLiteral("1")))
                   << sStrToFloat(settingOr(settings, "biskoartnr", QStringLiteral("9999.99"))) << kinds << options;
    const auto line = [&](const char* text, const char* key, const char* from, const char* to) {
        call.logLines << sTranslateFmt(QString::fromUtf8(text), QString::fromLatin1(key),
                                       {settingValue(settings, QString::fromLatin1(from)),
                                        settingValue(settings, QString::fromLatin1(to))});
    };
    // The log shows the settings as written, so an unset range appears empty and not with its
    // default.
    line("Adressnummer: von %s / bis %s ", "kimpexp_818", "vonadressnr", "bisadressnr");
    line("Kostenstellen: von %s / bis %s ", "kimpexp_829", "vonkstnr", "biskstnr");
    line("Kostenträger: von %s / bis %s ", "kimpexp_840", "vonktrnr", "bisktrnr");
    line("Kostenart: von %s / bis %s ", "kimpexp_840", "vonkoartnr", "biskoartnr");
    call.logLines << sTranslate(QStringLiteral("Belegarten: "), QStringLiteral("kimpexp_859")) + QLatin1Char('"')
                         + kindWords.join(QStringLiteral(", ")) + QLatin1Char('"');
    return call;
}

QString versionStatement()
{
    return QStringLiteral("select F1 from BRQDEF where SATZART = \"VI\" and upper(IND1) = ?");
}

QString morvaStatement()
{
    return QStringLiteral("select KST, KTR, GEGENKST, GEGENKTR, KONTIEREXT, KOART, BELEGNR, BUCHDATUM, BUCHTEXT, "
                          "BUCHSEITE, BUCHBETRAG, GEGENKONTO, PERIODE from BRQ_MORVA_VAMOEXPORT(?, ?, ?, ?, ?, ?)");
}

namespace {
// Year times 100 plus month, so a DATUM in March 2024 gives 202403. This is the same form as the
// month arguments, so "between ? and ?" takes them as they are.
const QString kPeriodOfDatum = QStringLiteral("extract(year from DATUM) * 100 + extract(month from DATUM)");
}

QString teskaSelectStatement()
{
    return QStringLiteral("select KST, KTR, KONTO, BELEGNR, DATUM, TEXT, SOLL, HABEN, GEGENKONTO from AVAMOEX where ")
           + kPeriodOfDatum + QStringLiteral(" between ? and ?");
}

QString teskaMarkStatement()
{
    // "KZVAMO is null" is needed because "<>" is not true for a null mark. Rows already marked "A"
    // keep their operator and time.
    return QStringLiteral("update AVAMOEX set KZVAMO = \"A\", VAMOBED = ?, VAMODAT = ? where (KZVAMO is null or "
                          "KZVAMO <> \"A\") and ")
           + kPeriodOfDatum + QStringLiteral(" between ? and ?");
}

QString procedureCountStatement()
{
    // Looks the name up in the engine's procedure catalogue; readQuila treats a count above zero
    // as present.
    return QStringLiteral("select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = ?");
}

QString quilaStatement()
{
    return QStringLiteral("select RKST, RKTR, RKART, RBELEGTYP, RBELEGART, RBELEGNR, RBELEGDAT, RTEXT, RGESAMT from "
                          "BRQ_VAMO_EXPORT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

QString foreignHostReason(const QString& siblingName, const QString& clientName)
{
    const db::SplitName sibling = db::SplitDatabaseName(siblingName);
    // A sibling name without a host is accepted without further checks.
    if (sibling.host.isEmpty())
        return {};
    const db::SplitName client = db::SplitDatabaseName(clientName);
    // A named host is accepted only when the client database names the same host, case ignored,
    // and the same port. A client name without a host refuses every sibling that has one.
    if (!client.host.isEmpty() && sibling.host.compare(client.host, Qt::CaseInsensitive) == 0
        && sibling.port == client.port)
        return {};
    return sTranslateFmt(QStringLiteral("Die Datenbank liegt nicht auf dem Server der Mandantendatenbank (%s)."),
                         QStringLiteral("kimpexp_sibling_host"), {sibling.host});
}

} // namespace vamo::exchange::sibling
