/*
 * Translates between the operator file's lines and the OperatorSettings the settings form shows,
 * and builds its language list. Reading counts a flag as on only for "1", normalises both colours
 * through ColorText and fills in defaults. Storing writes each edited key back with SetLineValue,
 * so other keys stay. Language codes come from the file names in the Sprachen folders and get
 * names from TFAddSprachen::knownLanguages.
 */
#include "admin/logon/OperatorSettings.h"

#include "admin/logon/NameValueFile.h"
#include "framework/core/Helpers.h"
#include "framework/forms/AddSprachen.h"

#include <QColor>
#include <QDir>
#include <QRegularExpression>

namespace vamo::logon {

namespace {

const QString keyMain = QStringLiteral("SaveMainWindowSize");
const QString keyWindows = QStringLiteral("SaveWindowSize");
const QString keyHigh = QStringLiteral("StdHighColor");
const QString keyTree = QStringLiteral("StdTreeColor");
const QString keySprache = QStringLiteral("Sprache");
const QString keyLive = QStringLiteral("LiveUpdate");
const QString keyTage = QStringLiteral("LiveTage");

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString ColorText(const QString& text, const QString& fallback)
{
    const QString t = text.trimmed();
    // The invalid QColor default marks a text sStrToColor cannot read.
    const QColor c = sStrToColor(t, QColor());
    if (t.isEmpty() || !c.isValid())
        return fallback;
    // A fixed colour by its identifier; a system colour (clBtnFace, clInfoBk) keeps its name or number, which the
    // colour value alone no longer tells.
    const QString fixed = sColorToStr(c);
    // Traces: "CLRED" gives "clRed", which matches the text ignoring case and is returned. "255"
    // gives "clRed", which does not match; the text does not start with "cl", so the fixed
    // identifier is returned. A number naming no fixed colour keeps its text.
    if (fixed.compare(t, Qt::CaseInsensitive) == 0)
        return fixed;
    if (t.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
        return t;
    return fixed.startsWith(QLatin1String("cl")) ? fixed : t;
}

OperatorSettings ReadOperatorSettings(const QStringList& f)
{
    OperatorSettings s;
    s.saveMainWindowSize = LineValue(f, keyMain) == QLatin1String("1");
    s.saveWindowSize = LineValue(f, keyWindows) == QLatin1String("1");
    s.highColor = ColorText(LineValue(f, keyHigh), QStringLiteral("clLime"));
    s.treeColor = ColorText(LineValue(f, keyTree), QStringLiteral("clInfoBk"));
    s.sprache = LineValue(f, keySprache);
    if (s.sprache.isEmpty())
        s.sprache = kDefaultSprache;
    s.liveUpdate = LineValue(f, keyLive) == QLatin1String("1");
    bool ok = false;
    // The text is trimmed first, so " 14 " gives 14. An empty or non-numeric text gives 7; a
    // negative number is taken as it is.
    const int tage = LineValue(f, keyTage).trimmed().toInt(&ok);
    s.liveTage = ok ? tage : 7;
    return s;
}

void StoreOperatorSettings(QStringList& f, const OperatorSettings& s)
{
    SetLineValue(f, keyMain, flag(s.saveMainWindowSize));
    SetLineValue(f, keyWindows, flag(s.saveWindowSize));
    SetLineValue(f, keyHigh, s.highColor);
    SetLineValue(f, keyTree, s.treeColor);
    SetLineValue(f, keyLive, flag(s.liveUpdate));
    SetLineValue(f, keyTage, QString::number(s.liveTage));
    // Keys missing from the list are appended in this order.
    SetLineValue(f, keySprache, s.sprache);
}

QStringList LanguageCodes(const QStringList& folders, const QString& progName)
{
    QStringList codes;
    // The program name is escaped, so its dots are literal. "Prog.ENG.txt" gives ENG;
    // "Prog.EN.txt" and "Prog.E.N.txt" give nothing.
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(progName) +
                                         QStringLiteral("\\.([^.]{3})\\.txt$"),
                                     QRegularExpression::CaseInsensitiveOption);
    for (const QString& folder : folders) {
        const QDir dir(QDir(folder).filePath(QStringLiteral("Sprachen")));
        for (const QString& name : dir.entryList(QDir::Files)) {
            const auto m = pattern.match(name);
            // A code found in both folders, or in different case, is added once and upper-cased.
            if (m.hasMatch() && !codes.contains(m.captured(1), Qt::CaseInsensitive))
                codes.append(m.captured(1).toUpper());
        }
    }
    if (!codes.contains(kDefaultSprache))
        codes.prepend(kDefaultSprache);
    // After sorting, "DEU" stands at its alphabetical place.
    codes.sort();
    return codes;
}

QStringList LanguageItems(const QStringList& codes)
{
    QStringList items;
    for (const QString& code : codes) {
        QString item = code;
        for (const forms::TFAddSprachen::Language& l : forms::TFAddSprachen::knownLanguages())
            if (l.ext.compare(code, Qt::CaseInsensitive) == 0) {
                item = code + QStringLiteral(" - ") + l.name;
                break;
            }
        items << item;
    }
    // Each item starts with its three-character code, so this sort keeps the codes' order.
    items.sort();
    return items;
}

} // namespace vamo::logon
