#include "converter/steps/PostingConversion.h"

#include <QWidget> // BasisDefs.h holds a QPointer<QWidget>

#include "admin/logon/ClientFile.h"
#include "converter/data/TDataModule1.h"
#include "converter/steps/OldFields.h"
#include "converter/steps/RerunLedger.h"
#include "converter/steps/ValueStepSupport.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/formats/XmlDataWriter.h"

#include <QSaveFile>
#include <algorithm>

namespace vamo::converter {

namespace {

QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

QString dateText(const QDate& d) { return QString::asprintf("%.2d.%.2d.%.4d", d.day(), d.month(), d.year()); }

// The fiscal year of a folder as "first day - last day" and its two dates as text.
std::pair<QString, QString> yearTexts(const StepContext& c, const QString& folder)
{
    if (const FiscalYearRow* row = yearOfFolder(c, folder))
        return {row->VonGJhr, row->BisGJhr};
    return {dateText(c.run.YearStart), dateText(c.run.YearEnd)};
}

// Postings are records whose booking kind (character 90) is not "A" or whose origin (character 2) is "F"; the
// others are the internal-activity postings.
bool isIlvPosting(const QByteArray& r) { return r.size() >= 90 && r[89] == 'A' && r[1] != 'F'; }

// The re-run bookkeeping of a posting step: what the step converted from the folder's fiscal year in an earlier
// run (the journal numbers its inserts returned then) is deleted before it converts again, so that two runs leave
// what one leaves. Only the numbers of rows the step inserted itself are recorded: a posting typed by another
// operator meanwhile, even one whose journal number lies between two converted ones, is never deleted. The step
// calls `replaceEarlier` once its old file is open and checked, so that a file that cannot be read leaves the
// earlier rows; deleting, writing and recording run in the step's one transaction, so a step that fails or is
// cancelled keeps neither its rows nor a changed ledger.
class JournalLedger {
public:
    JournalLedger(StepContext& c, const QString& folder, QString step, QString table)
        : c_(c), folder_(folder), ledger_(c, fiscalYearOfFolder(c, folder)), step_(std::move(step)),
          table_(std::move(table))
    {
    }
    void replaceEarlier()
    {
        // Many earlier rows take a while to go: the window stays alive and Cancel usable meanwhile.
        ledger_.DeleteRecorded(step_, series, table_, QStringLiteral("JOURNALNR"), {}, {}, [this] { checkCancel(c_); });
        ledger_.Forget(step_);
    }
    // The journal number of a row the step inserted.
    void add(qint64 journalNr) { numbers_.push_back(journalNr); }
    void finish()
    {
        std::sort(numbers_.begin(), numbers_.end());
        const std::vector<LedgerBlock> blocks = numberBlocks(series, numbers_);
        ledger_.RecordAll(step_, blocks);
        const auto [from, to] = yearTexts(c_, folder_);
        JournalBlock summary{table_, from + QStringLiteral(" - ") + to, 0, -1};
        if (!numbers_.empty()) {
            summary.first = numbers_.front();
            summary.last = numbers_.back();
        }
        c_.values.journalBlocks.push_back(summary);
    }

private:
    static inline const QString series = QStringLiteral("JOURNALNR");
    StepContext& c_;
    QString folder_;
    RerunLedger ledger_;
    QString step_, table_;
    std::vector<qint64> numbers_;
};

} // namespace

QString ilvFileName(const QString& firstDay, const QString& lastDay)
{
    return QStringLiteral("ILV Buchungen ") + firstDay + QLatin1Char('-') + lastDay + QStringLiteral(".xml");
}

PostingOrigin postingOriginOf(const QString& documentKind, const QString& importLetter, const QString& oldOrigin,
                              const QString& bookingKind, const QString& statistics)
{
    PostingOrigin o{L("M"), ImportNumberOf(importLetter), false};
    if (!documentKind.isEmpty() || !importLetter.trimmed().isEmpty())
        o.herkunft = L("E");
    else if (oldOrigin == QLatin1String("F") && bookingKind == QLatin1String("A"))
        o = {L("E"), 22, true};
    else if (oldOrigin == QLatin1String("U"))
        o.herkunft = L("MU");
    else if (statistics == QLatin1String("T"))
        o.herkunft = L("MS");
    return o;
}

bool ImportPostings(StepContext& c, const QString& folder)
{
    JournalLedger ledger(c, folder, postingsLedgerStep(), L("K_BUCH"));
    exchange::BT file;
    if (!openOldFile(c, file, folder, QStringLiteral("KBUCH020.DAT"), 110))
        return true;
    ledger.replaceEarlier();
    const OldFields f(QStringLiteral("ALT_BUCH"));
    const FiscalEnd end = fiscalEndOf(c);
    const QString op = operatorOf(c);
    StepStatement insert(c, QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, GKTNR, HERKUNFT, BUDATUM, MONAT, BUTEXT, "
                                           "KZSH, BTRFIXVAR, BETRAG, BELEGNR, BELEGART, GEGENKTO, IMPORTNR, "
                                           "MORVAPERIODE, AENDBED, AENDDATUM) values (:KTNR, :KOARTNR, :GKTNR, "
                                           ":HERKUNFT, :BUDATUM, :MONAT, :BUTEXT, :KZSH, :BTRFIXVAR, :BETRAG, "
                                           ":BELEGNR, :BELEGART, :GEGENKTO, :IMPORTNR, :MORVAPERIODE, :AENDBED, "
                                           ":AENDDATUM) returning JOURNALNR"));
    int converted = 0;
    for (; !file.Eof(); file.Next()) {
        checkCancel(c, file);
        const QByteArray& r = file.Buffer();
        if (file.IsBlank(0, 111) || isIlvPosting(r))
            continue;
        const QString account = f.account(r, L("KTNR"));
        const double costType = f.number(r, L("KOARTNR"));
        if (account.isEmpty() || costType < 0.01)
            continue;
        const QDate date = OldPostingDate(f.text(r, L("BUCHDATUM")));
        const QString lomira = f.text(r, L("KZLOMIRA"));
        const QString documentKind = lomira == QLatin1String("R") ? L("RE") : lomira == QLatin1String("M") ? L("MA") : QString();
        const QString importLetter = f.text(r, L("KZIMPORT"));
        const PostingOrigin origin = postingOriginOf(documentKind, importLetter, f.text(r, L("HERKUNFT")),
                                                     f.text(r, L("BUCHART")), f.text(r, L("STATIST")));
        if (origin.importNr == 21)
            c.values.invoicePostingsFound = true;
        if (origin.external)
            c.values.externalPostingsFound = true;
        if (!c.input.importImportedPostings && origin.herkunft == QLatin1String("E") && date >= c.run.YearStart
            && date <= c.run.YearEnd)
            continue;
        insert.set(L("KTNR"), account);
        insert.set(L("KOARTNR"), costType);
        insert.set(L("GKTNR"), textOrNull(f.account(r, L("GKTNR"))));
        insert.set(L("HERKUNFT"), origin.herkunft);
        insert.set(L("BUDATUM"), date);
        insert.set(L("MONAT"), PostingMonth(end, date, f.integer(r, L("PERIODE"))));
        insert.set(L("BUTEXT"), f.text(r, L("BUTEXT")));
        insert.set(L("KZSH"), f.text(r, L("KZSH")));
        insert.set(L("BTRFIXVAR"), textOrNull(f.text(r, L("KZFIXVAR"))));
        insert.set(L("BETRAG"), f.number(r, L("BETRAG")));
        insert.set(L("BELEGNR"), f.text(r, L("BELEGNR")));
        insert.set(L("BELEGART"), textOrNull(documentKind));
        insert.set(L("GEGENKTO"), f.number(r, L("GKONTO")));
        insert.set(L("IMPORTNR"), origin.importNr);
        insert.set(L("MORVAPERIODE"), f.integer(r, L("PERMORVA")));
        insert.set(L("AENDBED"), op);
        insert.set(L("AENDDATUM"), QDateTime::currentDateTime());
        insert.exec();
        ledger.add(insert.value(0).toLongLong());
        ++converted;
    }
    file.Close();
    ledger.finish();
    logCounts(c, 0, converted);
    return true;
}

bool ExportIlvPostings(StepContext& c, const QString& folder)
{
    exchange::BT file;
    if (!openOldFile(c, file, folder, QStringLiteral("KBUCH020.DAT"), 110))
        return true;
    const auto [firstDay, lastDay] = yearTexts(c, folder);
    // An earlier fiscal year's postings step has this line from the run already, right before it.
    const FiscalYearRow* year = yearOfFolder(c, folder);
    if (!year || year->Index == c.input.currentIndex)
        c.dm.Log(QStringLiteral("Importiere Buchungen aus Geschäftsjahr ") + firstDay + QStringLiteral(" - ") + lastDay);
    const FiscalEnd end = fiscalEndOf(c);
    const exchange::LayoutSection section = exchange::LayoutSection::load(QStringLiteral("ALT_BUCH"));
    const OldFields f(QStringLiteral("ALT_BUCH"));
    std::vector<exchange::XmlField> fields;
    std::vector<const exchange::LayoutEntry*> entries;
    for (const exchange::LayoutEntry& e : section.entries()) {
        int size = 0;
        const TFieldType type = stagingFieldType(exchange::oldFieldType(e.type), &size);
        exchange::FieldType xmlType = exchange::FieldType::String;
        if (type == ftInteger)
            xmlType = exchange::FieldType::Integer;
        else if (type == ftFloat)
            xmlType = exchange::FieldType::Float;
        else if (type == ftDate)
            xmlType = exchange::FieldType::Date;
        else if (type != ftString)
            continue;
        fields.push_back({e.name, xmlType, xmlType == exchange::FieldType::String ? size : 0});
        entries.push_back(&e);
    }
    // The file is written next to its final name and replaces it only when complete.
    QSaveFile out(sAddPath(c.run.ClientFolder, ilvFileName(firstDay, lastDay)));
    // The postings of the client: readable by their owner only, as the client file.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(logon::ClientFilePermissions))
        throw EFileError(out.fileName() + QStringLiteral(": ") + out.errorString());
    exchange::XmlDataWriter writer(out, BasisDefs().formats());
    writer.writeTableDef(QStringLiteral("ILV"), fields);
    writer.beginTable(QStringLiteral("ILV"));
    for (; !file.Eof(); file.Next()) {
        checkCancel(c, file);
        const QByteArray& r = file.Buffer();
        if (file.IsBlank(0, 111) || !isIlvPosting(r))
            continue;
        const QDate date = OldPostingDate(f.text(r, L("BUCHDATUM")));
        QVariantList values;
        for (const exchange::LayoutEntry* e : entries) {
            if (e->name == QLatin1String("HERKUNFT"))
                values << L("MU");
            else if (e->name == QLatin1String("BUCHDATUM"))
                values << dateText(date);
            else if (e->name == QLatin1String("MONAT"))
                values << PostingMonth(end, date, f.integer(r, L("PERIODE")));
            else if (e->positioned())
                values << exchange::oldFieldStagingValue(r, *e);
            else
                values << QVariant();
        }
        writer.writeRow(fields, values);
    }
    writer.endTable();
    writer.finish();
    file.Close();
    if (!out.commit())
        throw EFileError(out.fileName() + QStringLiteral(": ") + out.errorString());
    return true;
}

bool ImportIdentPostings(StepContext& c, const QString& folder)
{
    JournalLedger ledger(c, folder, identPostingsLedgerStep(), L("K_IDENTBUCH"));
    exchange::BT file;
    if (!openOldFile(c, file, folder, QStringLiteral("KLABU020.DAT"), 110))
        return true;
    ledger.replaceEarlier();
    const OldFields f(QStringLiteral("K_IDENTBUCH"));
    const ActivityMapping activities(c.dm);
    const FiscalEnd end = fiscalEndOf(c);
    const int decimals = quantityDecimals(c);
    const QString op = operatorOf(c);
    StepStatement insert(c, QStringLiteral("insert into K_IDENTBUCH (IDENTNR, KTNR, LEISTNR, EMPFKTNR, HERKUNFT, "
                                           "BUCHDATUM, MONAT, BUCHTEXT, BUCHMENGE, IMPORTNR, AENDBED, AENDDATUM) "
                                           "values (:IDENTNR, :KTNR, :LEISTNR, :EMPFKTNR, :HERKUNFT, :BUCHDATUM, "
                                           ":MONAT, :BUCHTEXT, :BUCHMENGE, :IMPORTNR, :AENDBED, :AENDDATUM) returning JOURNALNR"));
    int converted = 0;
    for (; !file.Eof(); file.Next()) {
        checkCancel(c, file);
        const QByteArray& r = file.Buffer();
        if (file.IsBlank(0, 111))
            continue;
        const QString account = f.account(r, L("KTNR"));
        const QDate date = OldPostingDate(recordText(r, 23, 28));
        QString origin = r[1] == 'U' ? L("MU") : L("M");
        int importNr = 0;
        if (r.size() >= 90 && r[89] != 'M') {
            origin = L("E");
            importNr = ImportNumberOf(recordText(r, 89, 89));
            if (importNr == 21)
                c.values.invoiceIdentPostingsFound = true;
        }
        insert.set(L("IDENTNR"), f.text(r, L("IDENTNR")));
        insert.set(L("KTNR"), account);
        insert.set(L("LEISTNR"), activities.map(account, f.integer(r, L("LEISTNR"))));
        insert.set(L("EMPFKTNR"), f.account(r, L("EMPFKTNR")));
        insert.set(L("HERKUNFT"), origin);
        insert.set(L("BUCHDATUM"), date);
        insert.set(L("MONAT"), PostingMonth(end, date, sStrToInt(recordText(r, 109, 110).trimmed())));
        insert.set(L("BUCHTEXT"), f.text(r, L("BUCHTEXT")));
        insert.set(L("BUCHMENGE"), RoundQuantity(f.number(r, L("BUCHMENGE")), decimals));
        insert.set(L("IMPORTNR"), importNr);
        insert.set(L("AENDBED"), op);
        insert.set(L("AENDDATUM"), QDateTime::currentDateTime());
        try {
            insert.exec();
            ledger.add(insert.value(0).toLongLong());
        } catch (const std::exception& e) {
            // A refused ident posting is logged; the others are still converted.
            c.dm.LogError(QStringLiteral("SQL Insertfehler: ") + stepMessage(e));
            continue;
        }
        ++converted;
    }
    file.Close();
    ledger.finish();
    logCounts(c, 0, converted);
    return true;
}

} // namespace vamo::converter
