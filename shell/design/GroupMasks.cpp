/*
 * Keeps the operator group's form-to-mask lines in the database memo row MENUES/MASKEN of the
 * program and group, and converts mask paths to and from their stored form. GetMaske finds a
 * form's line and turns the stored value back into a path. FormSaveGruppe stores a form's current
 * mask the other way round. Both do nothing under the standard masks or without a connected
 * database, and both swallow std::exception.
 */
#include "shell/design/GroupMasks.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Paths.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/TsForm.h"
#include "shell/design/MemoLines.h"

#include <QDir>
#include <QFileInfo>

namespace vamo::design {

namespace {

// Matched regardless of case when read, written exactly like this.
const QString kExePathPrefix = QStringLiteral("ExePath\\");

// Program and group are read from BasisDefs on every call, so the row follows the current Progname
// and Gruppe settings.
MemoRow maskRow()
{
    TBasisDefs& defs = BasisDefs();
    return {QStringLiteral("MENUES"), QStringLiteral("MASKEN"), QStringLiteral("PROGRAMM"),
            defs.GetValue(QStringLiteral("Progname")), QStringLiteral("GRUPPE"), defs.GetValue(QStringLiteral("Gruppe")),
            false};
}

QString maskFolder(const QString& exePath) { return vamo::paths::join(vamo::paths::fromStored(exePath), QStringLiteral("Masken")); }

} // namespace

QString storedMaskValue(const QString& maskFile, const QString& exePath)
{
    if (maskFile.trimmed().isEmpty())
        return {};
    // Folders are compared as absolute, cleaned paths regardless of case: with exePath /P, the
    // file /p/masken/./a.msk gives ExePath\a.msk, while /x/a.msk keeps only a.msk.
    const QFileInfo file(vamo::paths::fromStored(maskFile));
    const QString folder = QDir::cleanPath(QFileInfo(maskFolder(exePath)).absoluteFilePath());
    if (QDir::cleanPath(file.absolutePath()).compare(folder, Qt::CaseInsensitive) == 0)
        return kExePathPrefix + file.fileName();
    return file.fileName();
}

QString maskOfStoredValue(const QString& value, const QString& exePath)
{
    if (value.startsWith(kExePathPrefix, Qt::CaseInsensitive))
        return vamo::paths::join(maskFolder(exePath), value.mid(kExePathPrefix.size()));
    return value;
}

bool groupUsesStandardMasks()
{
    return BasisDefs().GetListValue(QStringLiteral("GruppeEinstellung"), QStringLiteral("Standardmaske")) == QLatin1String("1");
}

QString GetMaske(TsDatabase* db, const QString& formName)
{
    if (groupUsesStandardMasks() || !db || !db->Connected())
        return {};
    try {
        const auto lines = readMemoLines(*db, maskRow());
        if (!lines)
            return {};
        const int i = indexOfName(*lines, formName);
        if (i < 0)
            return {};
        // The value is everything after the first '=', so a mask value may itself contain '='.
        const QString value = (*lines)[i].mid((*lines)[i].indexOf(QLatin1Char('=')) + 1);
        return maskOfStoredValue(value, BasisDefs().GetValue(QStringLiteral("ExePath")));
    } catch (const std::exception&) {
        return {};
    }
}

void FormSaveGruppe(TsDatabase* db, QWidget* form)
{
    auto* f = qobject_cast<forms::TsForm*>(form);
    if (!f || groupUsesStandardMasks() || !db || !db->Connected())
        return;
    const QString value = storedMaskValue(f->maskFile(), BasisDefs().GetValue(QStringLiteral("ExePath")));
    try {
        // An empty stored value is passed as nullopt, which removes the form's line rather than
        // storing an empty mask.
        writeMemoLine(*db, maskRow(), f->formKey(), value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    } catch (const std::exception&) {
    }
}

} // namespace vamo::design
