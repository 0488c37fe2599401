#include "admin/logon/OperatorSettings.h"

#include "admin/logon/NameValueFile.h"
#include "admin/logon/OperatorFile.h"
#include "admin/logon/PasswordHash.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/db/TsDatabase.h"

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
    const QColor c = sStrToColor(text.trimmed(), QColor());
    if (text.trimmed().isEmpty() || !c.isValid())
        return fallback;
    return sColorToStr(c);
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
        s.sprache = QStringLiteral("DEU");
    s.liveUpdate = LineValue(f, keyLive) == QLatin1String("1");
    bool ok = false;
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
    SetLineValue(f, keySprache, s.sprache);
}

QStringList LanguageCodes(const QStringList& folders, const QString& progName)
{
    QStringList codes;
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(progName) +
                                         QStringLiteral("\\.([^.]{3})\\.txt$"),
                                     QRegularExpression::CaseInsensitiveOption);
    for (const QString& folder : folders) {
        const QDir dir(QDir(folder).filePath(QStringLiteral("Sprachen")));
        for (const QString& name : dir.entryList(QDir::Files)) {
            const auto m = pattern.match(name);
            if (m.hasMatch() && !codes.contains(m.captured(1), Qt::CaseInsensitive))
                codes.append(m.captured(1).toUpper());
        }
    }
    if (!codes.contains(QStringLiteral("DEU")))
        codes.prepend(QStringLiteral("DEU"));
    codes.sort();
    return codes;
}

std::optional<OperatorIdentity> ReadOperatorIdentity(TsDatabase& db, const QString& progName,
                                                     const QString& operatorName)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral("select Bedienernr, Bedienername, Gruppe from Usertable "
                                      "where Programm = :Programm and Upper(Bedienernr) = :Bedname"));
    st.SetParam(QStringLiteral("Programm"), progName);
    st.SetParam(QStringLiteral("Bedname"), operatorName.toUpper());
    st.Execute(tr);
    if (!st.Next())
        return std::nullopt;
    OperatorIdentity id{st.Value(0).toString(), st.Value(1).toString(), st.Value(2).toString()};
    st.Close();
    return id;
}

OperatorSaveResult SaveOperatorSettings(TsDatabase& db, const QString& dataRoot, const QString& progName,
                                        const QString& operatorName, const OperatorSave& save, QObject* owner)
{
    const QString bedname = operatorName.toUpper();
    if (save.newPassword) {
        const QVariantList row = db.SelectRow(
            QStringLiteral("select Passwort from Usertable where Programm = :Programm and Upper(Bedienernr) = :Bedname"),
            {{QStringLiteral("Programm"), progName}, {QStringLiteral("Bedname"), bedname}});
        if (row.isEmpty() || !VerifyOperatorPassword(save.oldPassword, row.value(0).toString()))
            return OperatorSaveResult::WrongOldPassword;
    }
    TBasisDefs& s = BasisDefs();
    const QString languageBefore = s.GetValue(keySprache);
    QStringList& list = s.List(QStringLiteral("Bediener"));
    StoreOperatorSettings(list, save.settings);
    if (!SaveOperatorFile(dataRoot, progName, bedname, list))
        throw EFileError(QStringLiteral("Operator file for %1 cannot be written").arg(bedname));
    s.SetValue(keyHigh, save.settings.highColor);
    s.SetValue(keyTree, save.settings.treeColor);
    s.SetValue(keySprache, save.settings.sprache);

    TsTransaction tr(db);
    TsStatement up(db, save.newPassword
                           ? QStringLiteral("update Usertable set Bedienernr = :Bedname, Bedienername = :Name, "
                                            "Passwort = :Passwort where Programm = :Programm and "
                                            "Upper(Bedienernr) = :Bedname")
                           : QStringLiteral("update Usertable set Bedienernr = :Bedname, Bedienername = :Name "
                                            "where Programm = :Programm and Upper(Bedienernr) = :Bedname"));
    up.SetParam(QStringLiteral("Bedname"), bedname);
    up.SetParam(QStringLiteral("Name"), save.name);
    up.SetParam(QStringLiteral("Programm"), progName);
    if (save.newPassword)
        up.SetParam(QStringLiteral("Passwort"), HashOperatorPassword(*save.newPassword));
    up.Execute(tr);
    tr.Commit();
    if (save.newPassword)
        s.SetValue(QStringLiteral("BedPass"), *save.newPassword);

    if (save.settings.sprache != languageBefore)
        s.ExecuteCommand(owner, nullptr, nullptr, 0, keySprache, 1);
    return OperatorSaveResult::Saved;
}

} // namespace vamo::logon
