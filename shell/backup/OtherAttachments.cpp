/*
 * Lists who else is attached to a database from the server's MON$ATTACHMENTS table, leaving out
 * system attachments and the caller's own connection, in attachment-number order. Logon rows of
 * LOCKING are read first and keyed by attachment number, so an attachment that has one is shown by
 * operator and computer; any other is described from the server's columns. A failure to read
 * LOCKING only empties that map, while a failure on the server's table reaches the caller.
 */
#include "shell/backup/OtherAttachments.h"

#include "framework/core/Translation.h"

#include <QHash>

namespace vamo::shell::backup {

namespace {

// The operator and computer of each attachment's logon row; none when the rows do not name their attachment.
QHash<qint64, QString> logonRowsByAttachment(TsDatabase& db)
{
    QHash<qint64, QString> out;
    try {
        TsTransaction tr(db);
        TsStatement st(db, QStringLiteral("select VERBINDUNG, BEDIENER, RECHNER from LOCKING "
                                          "where DATEI = :DATEI and VERBINDUNG is not null"));
        st.SetParam(QStringLiteral("DATEI"), QStringLiteral("$BEDIENER$"));
        st.Execute(tr);
        // VERBINDUNG is read as a double and cut to qint64 to match MON$ATTACHMENT_ID; two rows
        // with the same number leave the last one read, since insert replaces.
        while (st.Next())
            out.insert(qint64(st.Value(0).toDouble()), QStringLiteral("%1 an Rechner %2")
                                                           .arg(st.Value(1).toString().trimmed(),
                                                                st.Value(2).toString().trimmed()));
    } catch (const EDatabaseError&) {
        // A database without logon rows of this kind: the server's own description below names them.
    }
    return out;
}

} // namespace

QStringList otherAttachments(TsDatabase& db)
{
    const QHash<qint64, QString> operators = logonRowsByAttachment(db);
    QStringList out;
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral("select MON$ATTACHMENT_ID, MON$USER, MON$REMOTE_HOST, MON$REMOTE_ADDRESS, "
                                      "MON$REMOTE_PROCESS from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                                      "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION order by MON$ATTACHMENT_ID"));
    st.Execute(tr);
    while (st.Next()) {
        const qint64 id = st.Value(0).toLongLong();
        const auto text = [&](int column) { return st.Value(column).toString().trimmed(); };
        if (const auto named = operators.constFind(id); named != operators.constEnd()) {
            out << named.value();
            continue;
        }
        QString computer = text(2);
        if (computer.isEmpty())
            computer = text(3).section(u'/', 0, 0);
        // The database user is always named; computer and program are added only when the server
        // gives them.
        QStringList parts{sTranslate(QStringLiteral("Datenbankbenutzer %1"), QStringLiteral("backup_131")).arg(text(1))};
        if (!computer.isEmpty())
            parts << sTranslate(QStringLiteral("Rechner %1"), QStringLiteral("backup_132")).arg(computer);
        if (!text(4).isEmpty())
            parts << sTranslate(QStringLiteral("Programm %1"), QStringLiteral("backup_133")).arg(text(4));
        out << parts.join(QStringLiteral(", "));
    }
    return out;
}

} // namespace vamo::shell::backup
