/*
 * Runs the allocation rows of a calculation tree for one cost definition. runKind walks the rows,
 * takes each marked row together with its detail rows, looks up its assignment, and checks the
 * account and the cost type through the injected services. A row that passes gets one
 * stored-procedure call, with the run's months narrowed to the row's validity. Everything is
 * appended to protocol, and an exception ends the whole walk through onError.
 */
#include "allocation/ilv/IlvRun.h"

#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "shell/ktools/MonthRange.h"
#include "shell/ktools/ValueTexts.h"

namespace vamo::allocation {

namespace {

QString costTypeText(double koartnr)
{
    // Up to 15 significant digits without trailing zeros: 4000 gives "4000" and 4000.5 gives
    // "4000.5".
    return QString::number(koartnr, 'g', 15);
}

} // namespace

// The letter picks the suffix of the procedure name; any other letter gives empty text, and
// runKind then skips the call.
QString ilvKindWord(const QString& kzverrech)
{
    const QString k = kzverrech.trimmed().toUpper();
    if (k == QLatin1String("A"))
        return QStringLiteral("abgrenzung");
    if (k == QLatin1String("R"))
        return QStringLiteral("verrechnung");
    if (k == QLatin1String("Z"))
        return QStringLiteral("zuschlag");
    if (k == QLatin1String("U"))
        return QStringLiteral("umlage");
    if (k == QLatin1String("V"))
        return QStringLiteral("verteilung");
    return {};
}

QString IlvRowCall::statement() const
{
    // %2 appends two more zero arguments for the kinds that need them; for example, a thirteen
    // call ends with "1, 0, 0, 0)".
    return QStringLiteral("select rnotiz from %1 (:verrechnr,:Art,:ktnr,:koartnr,:kostendef, :vonmonat,:bismonat,"
                          ":kzverarbeit,:bedienernr, 1, 0%2)")
        .arg(procedure, thirteen ? QStringLiteral(", 0, 0") : QString());
}

IlvRun::IlvRun(IlvServices& services, std::vector<IlvRow> rows, IlvRunRange range, bool booking, QString operatorName)
    : services_(services), rows_(std::move(rows)), range_(range), booking_(booking), operator_(std::move(operatorName))
{
}

bool IlvRun::runKind(const QString& kostendef)
{
    bool result = true;
    QString lastKind, lastCalc, definitions;
    const int count = int(rows_.size());
    // Progress runs from 0 to count - 1.
    if (progress)
        progress(0, count - 1);
    protocol << sTranslateFmt(QStringLiteral("Verrechnung von %s-Kosten"), QStringLiteral("ILV_273"), {kostendef});
    std::vector<bool> consumed(rows_.size(), false);
    try {
        // Index 0 is never run; the loop also stops before the next row once cancelled() turns
        // true.
        for (int i = 1; i < count && !cancelled(); ++i) {
            if (progress)
                progress(i, count - 1);
            services_.processEvents();
            const IlvRow& row = rows_[size_t(i)];
            // Rows already taken as detail rows, rows whose kzberech is not "1" and rows without a
            // key are skipped.
            if (consumed[size_t(i)] || row.kzberech != QLatin1String("1") || row.keyval.isEmpty())
                continue;
            const std::optional<int> verrtabnr = verrtabnrOf(row.keyval);
            if (!verrtabnr)
                continue;
            // The row's own detail rows (those below it in the tree) belong to it: they are never run themselves.
            int lastDetail = i;
            // The contiguous descendants that follow become detail rows: with row 3 the parent of
            // rows 4 and 5 and row 6 a sibling, lastDetail is 5, and rows 4 and 5 are consumed.
            while (lastDetail + 1 < count && isDescendantOf(rows_, lastDetail + 1, i))
                consumed[size_t(++lastDetail)] = true;
            const QString calc = services_.calculationName(row.kalknr);
            const std::optional<IlvAssignment> a = services_.assignment(row.kalknr, *verrtabnr);
            if (!a)
                continue;
            const QString kind = a->kzverrech.trimmed().toUpper();
            // Kind "A" runs only for the cost definition "IST".
            if (kind.isEmpty() || (kind == QLatin1String("A") && kostendef != QLatin1String("IST")))
                continue;
            // The account at the run's first and last day, the cost type.
            const QList<int> blocking = booking_ ? QList<int>{2, 3, 4} : QList<int>{3, 4};
            QString hint;
            // An account starting with 'K' in either case is checked as a cost centre, first at
            // the first day and at the last day only when the first check passed; any other
            // account is checked as a cost object at both days, and the first blocking status
            // gives the hint. The prefix letter is cut off in both cases.
            if (a->ktnr.startsWith(QLatin1Char('K'), Qt::CaseInsensitive)) {
                const QString nr = a->ktnr.mid(1);
                int status = services_.costCentreStatus(nr, range_.vonDate);
                if (blocking.contains(status))
                    hint = sTranslateFmt(QStringLiteral("Kostenstelle %s"), QStringLiteral("kilv_369"),
                                         {nr + QLatin1Char(' ') + ktools::MasterStatusText(status)});
                else if (status = services_.costCentreStatus(nr, range_.bisDate); blocking.contains(status))
                    hint = sTranslateFmt(QStringLiteral("Kostenstelle %s"), QStringLiteral("kilv_423"),
                                         {nr + QLatin1Char(' ') + ktools::MasterStatusText(status)});
            } else {
                const QString nr = a->ktnr.mid(1);
                for (const QString& date : {range_.vonDate, range_.bisDate}) {
                    const int status = services_.costObjectStatus(nr, date);
                    if (hint.isEmpty() && blocking.contains(status))
                        hint = sTranslateFmt(QStringLiteral("Kostenträger %s"), QStringLiteral("kilv_380"),
                                             {nr + QLatin1Char(' ') + ktools::MasterStatusText(status)});
                }
            }
            // The cost type is checked only when the account passed, and only status 3 blocks.
            if (hint.isEmpty() && services_.costTypeStatus(a->koartnr) == 3)
                hint = sTranslateFmt(QStringLiteral("Kostenart %s"), QStringLiteral("kilv_396"),
                                     {costTypeText(a->koartnr) + QLatin1Char(' ') + ktools::MasterStatusText(3)});
            // A blocked row is noted in the protocol and makes the result false, but the run goes
            // on.
            if (!hint.isEmpty()) {
                protocol << QStringLiteral("Hinweis: ") + hint;
                result = false;
                continue;
            }
            const QString text = ktools::AllocationKindText(kind);
            // A heading is written only when the kind text changes. The list in definitions names
            // the calculation only when it changed too, so two kinds in one calculation give
            // "calc: first, second".
            if (text != lastKind) {
                protocol << QString() << QStringLiteral("**") + text + QStringLiteral("**");
                if (!definitions.isEmpty())
                    definitions += QStringLiteral(", ");
                if (calc != lastCalc)
                    definitions += calc + QStringLiteral(": ");
                definitions += text;
                lastKind = text;
                lastCalc = calc;
            }
            protocol << QString() << row.funktion + QLatin1Char(' ') + row.nr;
            for (int k = i + 1; k <= lastDetail; ++k)
                protocol << rows_[size_t(k)].funktion + QLatin1Char(' ') + rows_[size_t(k)].nr;
            const QString word = ilvKindWord(kind);
            if (word.isEmpty())
                continue;
            // The run's range narrowed to the row's validity, keys compared in time order (a closing key right
            // after its fiscal year's last month). A row valid wholly outside the range is passed over.
            const auto order = [this](int monat) { return ktools::monthOrder(monat, range_.fiscalStartMonth); };
            int von = range_.vonMonat;
            int bis = range_.bisMonat;
            const int ab = services_.validityMonat(a->abperiode);
            const int validTo = services_.validityMonat(a->bisperiode);
            // A validity of 0 is no bound. For example, with a range from 3 to 8, a start of 5 and
            // an end of 0, the call runs from 5 to 8; the comparison uses monthOrder, so a closing
            // key counts as following its fiscal year's last month.
            if (ab > 0 && order(ab) > order(von))
                von = ab;
            if (validTo > 0 && order(validTo) < order(bis))
                bis = validTo;
            if (order(von) > order(bis)) {
                protocol << QStringLiteral("Gültigkeit %1 - %2 außerhalb des Zeitraums: übergangen")
                                .arg(a->abperiode.trimmed(), a->bisperiode.trimmed());
                continue;
            }
            IlvRowCall call;
            call.procedure = QStringLiteral("brq_vamo_ilv_") + word;
            // Only kinds U and V take the longer argument list.
            call.thirteen = kind == QLatin1String("U") || kind == QLatin1String("V");
            call.verrechnr = QString::number(a->verrechnr);
            // The kind of cost is passed as its first letter: "IST" gives "I".
            call.art = kostendef.left(1);
            call.ktnr = a->ktnr;
            call.koartnr = a->koartnr;
            call.kostendef = kostendef;
            call.vonmonat = von;
            call.bismonat = bis;
            call.kzverarbeit = booking_ ? QStringLiteral("D") : QStringLiteral("R");
            call.bedienernr = operator_;
            // Each U+00A6 in a returned line becomes a tab.
            for (QString line : services_.callRow(call))
                protocol << line.replace(QChar(0xA6), QLatin1Char('\t'));
        }
    } catch (const EVamo& e) {
        result = false;
        if (onError)
            onError(e.text());
    } catch (const std::exception& e) {
        result = false;
        if (onError)
            onError(QString::fromUtf8(e.what()));
    }
    // A cancelled run reports false even when no error occurred.
    if (cancelled())
        result = false;
    // The keyword entry is written only once some row reached a heading, for example "-IST (...)".
    if (!definitions.isEmpty())
        keywordEntries << QStringLiteral("-") + kostendef + QStringLiteral(" (") + definitions + QLatin1Char(')');
    services_.processEvents();
    // A line of 78 underscores closes the section, and progress is set to full.
    protocol << QString(78, QLatin1Char('_'));
    if (progress)
        progress(count - 1, count - 1);
    return result;
}

} // namespace vamo::allocation
