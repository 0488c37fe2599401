// The attachment list of a master record: its documents live in the document archive of the client (reached
// through the archive plug-in); the list itself is kept in the record's memo ANLAGE as a data-set text.
#include "shell/datamodule/TDM_Vamo.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Errors.h"
#include "framework/core/Paths.h"
#include "framework/core/WaitCursor.h"
#include "framework/data/DataSetText.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/NavBarLayout.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringEncoder>
#include <QWidget>

namespace vamo::datamodule {

namespace {

// Name of the `defs_` list that carries each request to the archive plug-in and, after
// `callArchive`, its reply.
const QString kArchiv = QStringLiteral("Archiv");
const QString kArchivePlugin = QStringLiteral("zqArchiv.dll");

// Reads a `name=value` line found by `indexOfName`. It returns everything after the first '=', so
// "LfdNr=12" gives "12". A missing name gives an empty string.
QString value(const QStringList& lines, const QString& name)
{
    const int i = indexOfName(lines, name);
    return i < 0 ? QString() : lines[i].mid(lines[i].indexOf(u'=') + 1);
}

// An empty value removes the line rather than writing "name=". For example, setting Jahr to ""
// drops any Jahr line, so the plug-in gets no such key.
void setValue(QStringList& lines, const QString& name, const QString& v)
{
    const int i = indexOfName(lines, name);
    if (v.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
    } else if (i >= 0) {
        lines[i] = name + u'=' + v;
    } else {
        lines << name + u'=' + v;
    }
}

void openList(TMemTable& list)
{
    if (!list.Active())
        list.Open();
}

// Appends the entry the archive returned.
void appendEntry(TMemTable& list, const QStringList& reply, const QString& jahr, const QString& vFiliale)
{
    // The numbers go through `sStrToInt`. Jahr and VFiliale are taken from the request the caller
    // sent, not from the reply. ADatum and ABed are not filled here.
    openList(list);
    list.Append();
    list.FieldByName(QStringLiteral("Lfdnr")).SetAsInteger(sStrToInt(value(reply, QStringLiteral("LfdNr"))));
    list.FieldByName(QStringLiteral("Referenz")).SetAsString(value(reply, QStringLiteral("Referenz")));
    list.FieldByName(QStringLiteral("Jahr")).SetAsInteger(sStrToInt(jahr));
    list.FieldByName(QStringLiteral("Betreff")).SetAsString(value(reply, QStringLiteral("Betreff")));
    list.FieldByName(QStringLiteral("Stichwort")).SetAsString(value(reply, QStringLiteral("Stichwort")));
    list.FieldByName(QStringLiteral("VFiliale")).SetAsInteger(sStrToInt(vFiliale));
    list.FieldByName(QStringLiteral("KzArt")).SetAsString(value(reply, QStringLiteral("KzArt")));
    list.FieldByName(QStringLiteral("FileExt")).SetAsString(value(reply, QStringLiteral("FileExt")));
    list.FieldByName(QStringLiteral("FileSize")).SetAsInteger(sStrToInt(value(reply, QStringLiteral("FileSize"))));
    // A date that does not parse to a valid value leaves its field null instead of storing an
    // invalid date.
    for (const char* date : {"CreateDatum", "AendDatum"}) {
        const QDateTime d = sStrToDate(value(reply, QString::fromLatin1(date)));
        if (d.isValid())
            list.FieldByName(QString::fromLatin1(date)).SetAsDateTime(d);
    }
    list.FieldByName(QStringLiteral("CreateBed")).SetAsString(value(reply, QStringLiteral("CreateBed")));
    list.FieldByName(QStringLiteral("AendBed")).SetAsString(value(reply, QStringLiteral("AendBed")));
    list.Post();
}

// Gives the text of a field for requests and for comparisons with a reply. A missing or null field
// gives an empty string, so `setValue` then omits the key. A date at midnight is written as date
// only (dd.MM.yyyy); any other time adds hh:mm:ss.
QString fieldText(TDataSet& ds, const char* name)
{
    TField* f = ds.FindField(QString::fromLatin1(name));
    if (!f || f->IsNull())
        return {};
    if (f->DataType() == ftDateTime || f->DataType() == ftDate) {
        const QDateTime d = f->AsDateTime();
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd.MM.yyyy"))
                                       : d.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    return f->AsString();
}

} // namespace

void TDM_Vamo::DefineAttachmentFields(TFieldDefs& defs)
{
    // Cleared first, so the layout is exactly these fields whatever the definitions held before.
    defs.Clear();
    defs.Add(QStringLiteral("Jahr"), ftSmallint);
    defs.Add(QStringLiteral("Lfdnr"), ftInteger);
    defs.Add(QStringLiteral("Referenz"), ftMemo);
    defs.Add(QStringLiteral("Betreff"), ftString, 100);
    defs.Add(QStringLiteral("Stichwort"), ftMemo);
    defs.Add(QStringLiteral("KzArt"), ftString, 1);
    defs.Add(QStringLiteral("FileExt"), ftString, 8);
    defs.Add(QStringLiteral("FileSize"), ftInteger);
    defs.Add(QStringLiteral("VFiliale"), ftSmallint);
    defs.Add(QStringLiteral("ADatum"), ftDateTime);
    defs.Add(QStringLiteral("ABed"), ftString, 5);
    defs.Add(QStringLiteral("AendDatum"), ftDateTime);
    defs.Add(QStringLiteral("AendBed"), ftString, 5);
    defs.Add(QStringLiteral("CreateDatum"), ftDateTime);
    defs.Add(QStringLiteral("CreateBed"), ftString, 5);
}

// Joins the archive list into CRLF-terminated text and runs plug-in command 1 with it. The reply
// is split on line breaks with empty lines dropped, for example "LfdNr=7\r\nBetreff=X\r\n" becomes
// two lines. The result is stored back into the same list, where callers read it with `value`.
QString TDM_Vamo::callArchive(QObject* owner)
{
    // The plug-in receives the archive list only (the plug-in call adds the client's standard values).
    QString start;
    for (const QString& line : defs_.List(kArchiv))
        start += line + QStringLiteral("\r\n");
    const QString reply = defs_.ExecuteCommand(owner, nullptr, nullptr, 0, kArchivePlugin, 1, start);
    QString t = reply;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(u'\n', Qt::SkipEmptyParts);
    // The request is replaced by the reply, so an empty reply leaves the list empty.
    defs_.List(kArchiv) = lines;
    return reply;
}

// A record without ANLAGE only shows a message; the list is still emptied and left open.
void TDM_Vamo::LoadAttachments(TMemTable& list, TDataSet& record, const QString& tableName)
{
    QString text;
    if (TField* f = record.FindField(QStringLiteral("ANLAGE")))
        text = f->AsString();
    else
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Fehler"),
                    QStringLiteral("Das Feld \"ANLAGE\" ist in der Tabelle \"%s\" nicht vorhanden!"),
                    QStringLiteral("ktool_1149"), {tableName});
    openList(list);
    list.EmptyTable();
    if (!text.isEmpty()) {
        try {
            // Text that cannot be parsed shows a message and leaves whatever the parse had put
            // into the list.
            TextToMemTable(list, text);
        } catch (const std::exception&) {
            sMessageDlg(QStringLiteral("!O"), QStringLiteral("Fehler"),
                        QStringLiteral("Ungültige Daten im Feld \"ANLAGE\"."), QStringLiteral("ktool_1158"), {});
        }
    }
    // Sorted newest first by creation date, and positioned on the first row.
    list.SortOn(QStringLiteral("CreateDatum"), mtcoDescending);
    list.First();
}

void TDM_Vamo::StoreAttachments(TMemTable& list, TDataSet& record)
{
    // A pending edit of the record is posted first, so the following Edit starts from a posted
    // state.
    if (record.State() == dsEdit || record.State() == dsInsert)
        record.Post();
    record.Edit();
    // The whole list is written back as text, so deleted and changed rows are stored in the same
    // way.
    record.FieldByName(QStringLiteral("ANLAGE")).SetAsString(DataSetToText(list));
    record.Post();
}

void TDM_Vamo::AddAttachment(TMemTable& list, QObject* owner, TDataSet& record, const QString& tableName,
                             const QString& keyField)
{
    WaitCursor wait;
    openList(list);
    const QString jahr = defs_.GetValue(QStringLiteral("ArchivJahr"));
    const QString filiale = QString::number(sStrToInt(defs_.GetValue(QStringLiteral("FilialeVertreter"))));
    QStringList& archiv = defs_.List(kArchiv);
    // Cleared so that no key from an earlier call reaches the plug-in.
    archiv.clear();
    setValue(archiv, QStringLiteral("Pfad"), defs_.GetValue(QStringLiteral("ArchivPfad")));
    setValue(archiv, QStringLiteral("Jahr"), jahr);
    setValue(archiv, QStringLiteral("LfdNr"), QStringLiteral("0"));
    // The reference is the table name, a '|' and the key field's text, for example "T|42".
    setValue(archiv, QStringLiteral("Referenz"), tableName + u'|' + record.FieldByName(keyField).AsString());
    setValue(archiv, QStringLiteral("VFiliale"), filiale);
    callArchive(owner);
    const QStringList reply = defs_.List(kArchiv);
    // A positive LfdNr in the reply means the archive stored a document. A cancelled or failed
    // call (no or zero LfdNr) adds nothing. The entry is then stored and the list reloaded, which
    // puts it into the sorted order.
    if (sStrToInt(value(reply, QStringLiteral("LfdNr"))) > 0 && record.FindField(QStringLiteral("Anlage"))) {
        appendEntry(list, reply, jahr, filiale);
        StoreAttachments(list, record);
        LoadAttachments(list, record, tableName);
    }
}

void TDM_Vamo::ShowAttachment(TMemTable& list, QObject* owner, TDataSet* record)
{
    if (!list.Active() || list.IsEmpty())
        return;
    // A new subject or keyword is a change of the entry: only a form whose level allows changes (up to
    // "2 - Ändern") makes it. Below that the archive shows the document read only, and whatever it returns is
    // neither taken into the list nor stored.
    const bool mayChange =
        grid::navActionAllowed(QStringLiteral("SAVE"), forms::formRecht(qobject_cast<QWidget*>(owner)));
    WaitCursor wait;
    QStringList& archiv = defs_.List(kArchiv);
    archiv.clear();
    setValue(archiv, QStringLiteral("Pfad"), defs_.GetValue(QStringLiteral("ArchivPfad")));
    // The current list row is sent; its empty or null fields are left out of the request.
    for (const char* name : {"Jahr", "LfdNr", "Referenz", "VFiliale", "CreateDatum", "CreateBed", "Betreff",
                             "Stichwort"})
        setValue(archiv, QString::fromLatin1(name), fieldText(list, name));
    if (!mayChange)
        setValue(archiv, QStringLiteral("NurLesen"), QStringLiteral("1"));
    callArchive(owner);
    // A read-only call returns right after the archive closes, whatever it replied.
    if (!mayChange)
        return;
    const QStringList reply = defs_.List(kArchiv);
    const QString betreff = value(reply, QStringLiteral("Betreff"));
    const QString stichwort = value(reply, QStringLiteral("Stichwort"));
    const QString size = value(reply, QStringLiteral("FileSize"));
    // The values were read before this check, but a cancelled call empties the list, so they are
    // not used.
    if (reply.isEmpty())
        return; // cancelled: nothing came back
    // The comparison is made as text, so an unchanged subject, keyword and size leave the row and
    // the record untouched.
    if (betreff == fieldText(list, "Betreff") && stichwort == fieldText(list, "Stichwort") &&
        size == fieldText(list, "FileSize"))
        return;
    list.Edit();
    list.FieldByName(QStringLiteral("Betreff")).SetAsString(betreff);
    list.FieldByName(QStringLiteral("Stichwort")).SetAsString(stichwort);
    list.FieldByName(QStringLiteral("FileSize")).SetAsInteger(sStrToInt(size));
    list.FieldByName(QStringLiteral("AendDatum")).SetAsDateTime(QDateTime::currentDateTime());
    list.FieldByName(QStringLiteral("AendBed")).SetAsString(defs_.GetValue(QStringLiteral("BedName")));
    list.Post();
    // Without a record the change stays in the in-memory list only.
    if (record)
        StoreAttachments(list, *record);
}

void TDM_Vamo::DeleteAttachment(TMemTable& list, TDataSet& record)
{
    if (!list.Active() || list.IsEmpty())
        return;
    if (sMessageDlg(QStringLiteral("?J_N"), QStringLiteral("Anlage-Daten Löschen"),
                    QStringLiteral("Anlagedokument wirklich löschen?"), QStringLiteral("ktool_1141"), {}) == mrNo)
        return;
    // Only the current list row is removed and the list stored; the archive plug-in is not called.
    list.Delete();
    StoreAttachments(list, record);
}

void TDM_Vamo::ArchiveText(QObject* owner, TMemTable& list, const QString& reference, const QString& subject,
                           const QString& keywords, const QStringList& lines)
{
    const QString bed = defs_.GetValue(QStringLiteral("BedName"));
    // The operator name is used in the file name only when `paths::isSafeFileName` accepts it,
    // otherwise "X". The timestamp down to milliseconds separates calls by the same operator.
    const QString name = QStringLiteral("Archiv_%1_%2.txt")
                             .arg(paths::isSafeFileName(bed) ? bed : QStringLiteral("X"),
                                  QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yy_hh_mm_ss_zzz")));
    const QString file = QDir(QDir::tempPath()).filePath(name);
    // Its destructor runs on every way out, including the thrown EFileError and exceptions from
    // the plug-in. It removes the temporary file and empties the archive list.
    struct Cleanup {
        QString file;
        TBasisDefs& defs;
        ~Cleanup()
        {
            QFile::remove(file);
            defs.List(kArchiv).clear();
        }
    } cleanup{file, defs_};
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EFileError(QStringLiteral("Datei %1 kann nicht angelegt werden").arg(file));
        // Each line is written in windows-1252 with CRLF endings.
        QStringEncoder enc("windows-1252");
        for (const QString& line : lines)
            out.write(enc.encode(line + QStringLiteral("\r\n")));
    }
    const QString jahr = defs_.GetValue(QStringLiteral("ArchivJahr"));
    QStringList& archiv = defs_.List(kArchiv);
    archiv.clear();
    setValue(archiv, QStringLiteral("Pfad"), defs_.GetValue(QStringLiteral("ArchivPfad")));
    setValue(archiv, QStringLiteral("Jahr"), jahr);
    setValue(archiv, QStringLiteral("LfdNr"), QStringLiteral("0"));
    setValue(archiv, QStringLiteral("Referenz"), reference);
    setValue(archiv, QStringLiteral("FileName"), file);
    setValue(archiv, QStringLiteral("Betreff"), subject);
    setValue(archiv, QStringLiteral("Stichwort"), keywords);
    callArchive(owner);
    const QStringList reply = defs_.List(kArchiv);
    // Only the list gets the new entry; no record is stored here.
    if (sStrToInt(value(reply, QStringLiteral("LfdNr"))) > 0)
        appendEntry(list, reply, jahr, QString::number(sStrToInt(defs_.GetValue(QStringLiteral("FilialeVertreter")))));
}

} // namespace vamo::datamodule
