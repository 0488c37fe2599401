#include "converter/wizard/ClientCompany.h"

#include "admin/logon/ClientFile.h"
#include "converter/run/TargetPreparation.h"
#include "framework/core/Paths.h"
#include "framework/db/ConnectionName.h"
#include "framework/db/TsDatabase.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace vamo::converter {

QString ClientCompanyOf(const QString& folder, const QString& user, const QString& password)
{
    // The client's database: the one its client file names (a server's too), else the folder's BRQ.GDB.
    const QString database = ClientDatabaseOf(folder, QFileInfo(folder).absolutePath());
    if (!db::SplitDatabaseName(database).host.isEmpty() || QFileInfo::exists(database)) {
        try {
            TsDatabase db;
            TsConnectParams params;
            params.user = user;
            params.password = password;
            db.Open(database, params);
            const QString company =
                db.SelectRow(QStringLiteral("select trim(F1) from BRQDEF where SATZART = 'FA1'")).value(0).toString();
            db.Close();
            if (!company.trimmed().isEmpty())
                return company.trimmed();
        } catch (const std::exception&) {
            // The client file may still say whose client it is.
        }
    }
    const auto file = logon::MandantFile::Load(paths::join(folder, logon::ClientFileName));
    if (!file)
        return {};
    static const QRegularExpression number(QStringLiteral("^\\s*\\d+_"));
    return file->value(logon::mandant_key::Mandname).remove(number).trimmed();
}

} // namespace vamo::converter
